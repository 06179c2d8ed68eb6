// SPDX-License-Identifier: MIT
// minimal_qt.cpp: the smallest Qt Widgets program that shows one empty window, the peer for
// start-up and memory.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QWidget window;
    window.show();
    return application.exec();
}
