// SPDX-License-Identifier: MIT
// window_id.h: the text form of numeric window ids, and reading it back strictly.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace winsys {

// "0x" and eight or more hexadecimal digits, as X11 tools write window ids.
inline std::string hexId(std::uint64_t id) {
    char digits[17];
    const auto end = std::to_chars(digits, digits + sizeof digits, id, 16).ptr;
    std::string text = "0x";
    text.append(static_cast<std::size_t>(8 - std::min<std::ptrdiff_t>(8, end - digits)), '0');
    text.append(digits, end);
    return text;
}

// A whole decimal number, or "0x" and hexadecimal digits; nullopt for anything else (signs,
// blanks, trailing text, out of range).
inline std::optional<std::uint64_t> idNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace winsys
