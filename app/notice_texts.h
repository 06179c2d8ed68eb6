// SPDX-License-Identifier: MIT
// notice_texts.h: what start-up tells the user about the backend it got, or did not get: the
// Japanese text of the message box and the English one for standard error.
#pragma once

#include "backend_choice.h"

#include <string>

struct NoticeText {
    std::string box;     // Japanese, for the message box
    std::string console; // English, one or more lines, for standard error
};

// The once-only notice beside the main window; empty texts for SessionNotice::none.
NoticeText sessionNoticeText(SessionNotice notice);
// Why the program ends at start: no backend opened (choice.backend is null).
NoticeText startFailureText(const BackendChoice& choice);
