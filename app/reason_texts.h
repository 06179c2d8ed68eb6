// SPDX-License-Identifier: MIT
// reason_texts.h: the words for why the window system did not do what was asked: Japanese for
// the form and its boxes, English for the command line and standard error.
#pragma once

#include "winsys/reason.h"

#include <string>

// One Japanese sentence without a final stop; empty for Code::none.
std::string reasonText(const winsys::Reason& reason);
// One English line without a final stop: the backend's detail, or the code's own words when it
// gave none; empty for Code::none.
std::string reasonConsole(const winsys::Reason& reason);
