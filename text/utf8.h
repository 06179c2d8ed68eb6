// SPDX-License-Identifier: MIT
// utf8.h: UTF-8 validity, cutting, decoding and encoding, for every layer that handles titles.
//
// A byte that starts no valid sequence (a stray continuation, a sequence cut short, an overlong
// form, an encoded surrogate, a code point past U+10FFFF) counts as one character of its own
// wherever text is measured, cut or decoded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The length (1 to 4) of the valid UTF-8 sequence that starts at bytes[at], or 0 when none
// starts there (also for at past the end).
std::size_t sequenceAt(std::string_view bytes, std::size_t at);
// True when every byte belongs to a valid sequence.
bool isUtf8(std::string_view bytes);
// The length of the longest prefix of bytes, at most limit bytes long, that does not end
// inside a valid sequence; a surrogate's three-byte form (how WTF-8 writes an unpaired one of
// a Windows title) counts as one character too.
std::size_t utf8Prefix(std::string_view bytes, std::size_t limit);

// The code points of bytes; each byte that starts no valid sequence becomes U+FFFD.
std::u32string decode(std::string_view bytes);
// Appends the UTF-8 form of c, which must be at most U+10FFFF. A surrogate code point gets
// its three-byte form, as WTF-8 writes it.
void append(std::string& out, char32_t c);
// The UTF-8 form of code points.
std::string encode(std::u32string_view points);
// bytes as valid UTF-8: valid sequences as they are, U+FFFD for each other byte.
std::string toValidUtf8(std::string_view bytes);
// ISO 8859-1 bytes (X11's STRING) in UTF-8.
std::string fromLatin1(std::string_view bytes);

} // namespace text
