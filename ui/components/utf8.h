// utf8.h: decoding, encoding and case folding of UTF-8 text, for the rules the controls share.
#pragma once

#include <string>
#include <string_view>

namespace utf8 {

// The code points of text; each byte that starts no valid sequence becomes U+FFFD.
std::u32string decode(std::string_view text);
void append(std::string& out, char32_t c);
std::string encode(std::u32string_view text);
// The lower-case form used to compare typed prefixes: Latin, Greek, Cyrillic and full-width
// Latin letters; every other character is its own.
char32_t fold(char32_t c);

} // namespace utf8
