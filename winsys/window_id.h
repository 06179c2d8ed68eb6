// SPDX-License-Identifier: MIT
// window_id.h: the text form of numeric window ids, and reading it back strictly.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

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

// A window system's own id as scripts see it: text as it is, numbers in decimal.
inline std::string idText(const std::string& id) {
    return id;
}
inline std::string idText(std::uint64_t id) {
    return std::to_string(id);
}
inline std::string idText(std::int64_t id) {
    return std::to_string(id);
}

// The id a text names, as idText wrote it (numbers also in hexadecimal); nullopt for a text
// that names no such id (empty, malformed, out of the id's range, not positive).
template <class Id> std::optional<Id> idFromText(std::string_view text) {
    if constexpr (std::is_same_v<Id, std::string>) {
        if (text.empty()) return std::nullopt;
        return std::string(text);
    } else {
        static_assert(std::is_integral_v<Id>, "a window id is text or a number");
        const auto number = idNumber(text);
        if (!number || *number == 0 ||
            *number > static_cast<std::uint64_t>(std::numeric_limits<Id>::max()))
            return std::nullopt;
        return static_cast<Id>(*number);
    }
}

} // namespace winsys
