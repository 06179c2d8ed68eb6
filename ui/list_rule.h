// SPDX-License-Identifier: MIT
// list_rule.h: which windows the form's list shows, and with which title, for the form and for
// the command line alike.
#pragma once

#include "winsys/winsys.h"

#include <optional>
#include <string>

// The title bytes the list holds for the window (at most 254 of them, cut as the list reads
// them), or nullopt when the list leaves the window out: untitled, minimised, not visible, or
// of the utility's own or the desktop shell's classes.
std::optional<std::string> listedTitle(winsys::Handle window);
