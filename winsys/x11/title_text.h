// SPDX-License-Identifier: MIT
// title_text.h: title properties' bytes (UTF8_STRING, STRING, COMPOUND_TEXT) as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace winsys::x11 {

// How a title property's bytes are encoded, by the property's type.
enum class TitleEncoding {
    Utf8,         // UTF8_STRING: taken as it is
    Latin1,       // STRING, and any type a client made up
    CompoundText, // COMPOUND_TEXT as clients write it: Latin-1, and UTF-8 between ESC % G / ESC % @
};

// The title a property holds: its bytes before the first NUL, in UTF-8. C strings carry
// titles everywhere after the backend (the list, FindWindowA's argument), so a listed
// title must find its window.
std::string titleFrom(std::string_view bytes, TitleEncoding encoding);

} // namespace winsys::x11
