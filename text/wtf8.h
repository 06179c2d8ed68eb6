// SPDX-License-Identifier: MIT
// wtf8.h: lossless conversion between UTF-16 texts (Windows titles) and the utility's 8-bit texts.
//
// Windows texts are sequences of 16-bit units that need not be valid UTF-16 (a title may hold
// an unpaired surrogate). WTF-8 encodes such a sequence like UTF-8 and an unpaired surrogate
// as the three bytes its code point would take, so every Windows text has exactly one 8-bit
// form and back: a listed title finds its window again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

// The WTF-8 form of a sequence of UTF-16 units; valid UTF-16 gives plain UTF-8.
std::string wtf8FromUtf16(std::u16string_view units);
// The UTF-16 units a WTF-8 text stands for, or nullopt for bytes that are not WTF-8 (invalid
// or overlong sequences, code points past U+10FFFF, or a surrogate pair written as two
// three-byte sequences): no Windows text has such a form, so none can match it.
std::optional<std::u16string> utf16FromWtf8(std::string_view bytes);

} // namespace text
