// SPDX-License-Identifier: MIT
// desktops_own.h: the test client's create line for a desktop's own window (a dock, the desktop).
#pragma once

#include "tests/contract/contract.h"
#include "tests/support/escape.h"

#include <string>

namespace contract {

// Typed before it is mapped, as panels and desktop programs do, with the title, class and size
// wanted; where it goes is the desktop's to say, unless the caller adds a position.
inline std::string desktopsOwnLine(DesktopPart part, const WindowWanted& wanted) {
    return "name=" + testsupport::escape(wanted.title) +
           " instance=contract class=" + testsupport::escape(wanted.className) +
           " type=" + (part == DesktopPart::Dock ? "dock" : "desktop") +
           " w=" + std::to_string(winsys::widthOf(wanted.frame)) +
           " h=" + std::to_string(winsys::heightOf(wanted.frame));
}

} // namespace contract
