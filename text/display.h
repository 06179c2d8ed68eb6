// SPDX-License-Identifier: MIT
// display.h: how a window title is shown in the list and on a terminal, and the case folding of
// typed prefixes.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Title bytes as the list shows them, safe to draw and unable to reorder the text around it:
// invalid bytes become U+FFFD each, C0 controls and DEL their pictures (U+2400..U+2421), C1
// controls and the bidirectional controls U+FFFD.
std::string forDisplay(std::string_view bytes);
// Outside text (a title, a backend's message) as the command line prints it: on one line and
// reversibly, backslash, tab, line feed and carriage return as \\, \t, \n and \r, the other C0
// controls, DEL and bytes that are no UTF-8 as \xHH, and C1 controls and the line and paragraph
// separators as \uHHHH. A terminal finds no control character in it.
std::string escapedTitle(std::string_view bytes);
// The lower-case form used to compare typed prefixes: Latin, Greek, Cyrillic and full-width
// Latin letters; every other character is its own.
char32_t fold(char32_t c);
// True when whole starts with prefix, compared character by character after fold().
bool startsWithFolded(std::u32string_view whole, std::u32string_view prefix);

} // namespace text
