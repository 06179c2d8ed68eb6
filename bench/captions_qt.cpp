// SPDX-License-Identifier: MIT
// captions_qt.cpp: the fair peer for start-up and memory: a minimal Qt Widgets window that draws
// the form's Japanese captions, where the form has them, in the form's font and no more.
#include "app/startup.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <string_view>

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control's top-left corner in the window, its parents' offsets added.
QPoint origin(const layout::Form& form, const layout::Control& c) {
    QPoint at(c.left, c.top);
    for (const layout::Control* p = form.find(c.parent); p; p = form.find(p->parent))
        at += QPoint(p->left, p->top);
    return at;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    // The same font mapping and style as the utility, so the same font is found and drawn.
    prepareApplication();
    const layout::Form& form = THauptformLayout;
    QWidget window;
    window.setFixedSize(form.clientWidth, form.clientHeight);
    window.setWindowTitle(qt(form.caption));
    QFont font(qt(form.fontFamily));
    font.setPixelSize(form.fontPixelHeight);
    window.setFont(font);
    for (const layout::Control& c : form.controls) {
        QPoint at = origin(form, c);
        if (!c.text.empty()) {
            auto* label = new QLabel(qt(c.text), &window);
            label->move(at);
        }
        for (std::string_view item : c.items) {
            at += QPoint(0, form.fontPixelHeight + 8);
            auto* label = new QLabel(qt(item), &window);
            label->move(at);
        }
    }
    window.show();
    return application.exec();
}
