// SPDX-License-Identifier: MIT
// session_notice.cpp: the notices' boxes.
#include "session_notice.h"

#include <QMessageBox>
#include <QString>

#include <cstdio>

namespace {

// Builds a plain-text box with one Ok button; with a parent, Qt's parent ownership also keeps it
// beside that window.
QMessageBox* box(QMessageBox::Icon icon, const std::string& text, QWidget* parent) {
    auto* b = new QMessageBox(icon, QStringLiteral("Tolvarinsketta"), QString::fromStdString(text),
                              QMessageBox::Ok, parent);
    // Reasons come from outside (a compositor's words, the environment): never markup.
    b->setTextFormat(Qt::PlainText);
    b->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return b;
}

} // namespace

void showSessionNotice(QWidget* mainWindow, SessionNotice notice) {
    const NoticeText text = sessionNoticeText(notice);
    // An empty box text means there is nothing to tell, so stderr gets nothing either.
    if (text.box.empty()) return;
    std::fprintf(stderr, "tolvarinsketta: %s\n", text.console.c_str());
    std::fflush(stderr);
    QMessageBox* b = box(QMessageBox::Information, text.box, mainWindow);
    // Shown without waiting and held by no one here, so the box deletes itself once closed.
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->setModal(false);
    b->show();
}

void showStartFailure(const NoticeText& text) {
    QMessageBox* b = box(QMessageBox::Critical, text.box, nullptr);
    // exec blocks until closed; with no parent, the box must be deleted here.
    b->exec();
    delete b;
}
