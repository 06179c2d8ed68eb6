// SPDX-License-Identifier: MIT
// extension_notice.h: tells a GNOME user without the utility's shell extension how to enable it.
#pragma once

class QWidget;

// Writes the English text to stderr and shows the Japanese one in a message box beside the
// main window, which does not wait for it.
void showExtensionNotice(QWidget* mainWindow);
