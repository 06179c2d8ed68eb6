// SPDX-License-Identifier: MIT
// utf8_reader.h: the one sequence reader behind UTF-8 and WTF-8 decoding (internal to text/).
#pragma once

#include <cstddef>
#include <string_view>

namespace text::detail {

// Reads the sequence at bytes[at]: its length and code point, or 0 when the bytes there are
// no shortest-form sequence of a code point up to U+10FFFF. Surrogate code points count as
// valid only when surrogates is set (WTF-8).
std::size_t readSequence(std::string_view bytes, std::size_t at, char32_t& point, bool surrogates);

} // namespace text::detail
