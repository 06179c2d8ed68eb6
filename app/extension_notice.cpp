// SPDX-License-Identifier: MIT
// extension_notice.cpp: the notice's texts and its box.
#include "extension_notice.h"

#include "winsys/gnome/shell_bus.h"

#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <string>

// Writes the English notice to stderr first, then builds a box parented to mainWindow that is
// neither modal nor waited on, so the function returns at once and the main window stays usable
// while the notice is up.
void showExtensionNotice(QWidget* mainWindow) {
    const std::string enable =
        std::string("gnome-extensions enable ") + winsys::gnome::kExtensionUuid;
    std::fprintf(stderr,
                 "tolvarinsketta: GNOME Shell's window interface for this utility is not "
                 "running, so only XWayland windows are listed. To list and resize every "
                 "window, run\n  %s\nand log out and in again once (GNOME Shell 43 or later).\n",
                 enable.c_str());
    std::fflush(stderr);
    const QString text =
        QStringLiteral("GNOME Shell の拡張機能が動いていないため、XWayland のウィンドウだけが"
                       "一覧に表示されます。\nすべてのウィンドウを扱うには、次のコマンドで"
                       "拡張機能を有効にし、一度ログアウトしてログインし直してください"
                       "（GNOME Shell 43 以降）。\n\n") +
        QString::fromStdString(enable);
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tolvarinsketta"), text,
                                QMessageBox::Ok, mainWindow);
    // Plain text so the enable command is shown exactly as typed and not read as markup;
    // selectable with the mouse so the user can copy the command out of the box.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The box frees itself when dismissed, so the raw new needs no matching delete here.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
