// SPDX-License-Identifier: MIT
// session_notice.h: the start-up notices in message boxes: the backend the session gave (XWayland
// windows only, the GNOME extension missing), or that none opened.
#pragma once

#include "notice_texts.h"

class QWidget;

// Writes the English text to stderr and shows the Japanese one in a message box beside the
// main window, which does not wait for it; nothing for SessionNotice::none.
void showSessionNotice(QWidget* mainWindow, SessionNotice notice);
// Shows why the program ends at start in a message box and returns once it is closed. The
// English text is on stderr already.
void showStartFailure(const NoticeText& text);
