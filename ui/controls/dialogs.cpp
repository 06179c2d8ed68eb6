// dialogs.cpp: both boxes are Qt message boxes, shown application-modal and as plain text.
#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {
void showBox(QMessageBox::Icon icon, const QString& text) {
    // No parent: a parentless dialog is centred on the screen and blocks every
    // window of the application while it is open.
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}
} // namespace

void showMessage(const QString& text) {
    showBox(QMessageBox::NoIcon, text);
}

QString errorDisplayText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
    return message;
}

void showErrorDisplay(const QString& message) {
    showBox(QMessageBox::Critical, errorDisplayText(message));
}
