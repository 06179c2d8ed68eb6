// SPDX-License-Identifier: MIT
// sizetext.cpp: parses the text of size edits into int32 and formats sizes for display.
#include "ui/sizetext.h"

#include <bit>
#include <charconv>
#include <cstdint>

namespace {

std::string messageFor(std::string_view text) {
    // Built by concatenation rather than formatting, so a '%' in the typed text stays as typed.
    std::string message = "'";
    message += text;
    message += "' は整数ではありません";
    return message;
}

// Only ASCII digits count; every byte of a UTF-8 sequence beyond ASCII is no digit, so
// full-width and other scripts' digits are refused.
int decimalDigit(char c) {
    return (c >= '0' && c <= '9') ? c - '0' : -1;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHexMarker(char c) {
    return c == '$' || c == 'x' || c == 'X';
}

} // namespace

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error(messageFor(text)), message_(messageFor(text)) {}

std::int32_t sizeFromText(std::string_view s) {
    const std::size_t n = s.size();
    std::size_t i = 0;

    while (i < n && s[i] == ' ')
        ++i;

    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }

    std::size_t prefixLength = 0;
    if (i < n && isHexMarker(s[i]))
        prefixLength = 1;
    else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
        prefixLength = 2;
    i += prefixLength;
    const std::size_t digitsStart = i;

    // All arithmetic is on the unsigned 32-bit pattern, so nothing can overflow a signed type.
    std::uint32_t magnitude = 0;
    if (prefixLength > 0) {
        int significant = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(s[i]);
            if (d < 0) break;
            if (significant > 0 || d != 0) ++significant;
            if (significant > 8) throw ConversionError(s);
            magnitude = magnitude * 16 + std::uint32_t(d);
        }
    } else {
        // -2147483648 has a magnitude one larger than the largest positive value.
        const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
        for (; i < n; ++i) {
            const int d = decimalDigit(s[i]);
            if (d < 0) break;
            if (magnitude > (limit - std::uint32_t(d)) / 10) throw ConversionError(s);
            magnitude = magnitude * 10 + std::uint32_t(d);
        }
    }

    // No digits at all, or something after them.
    if (i == digitsStart || i != n) throw ConversionError(s);

    // Negating the unsigned pattern wraps modulo 2^32, which is what -$80000000 and -$FFFFFFFF
    // need; for decimals the range check above keeps the result exact.
    const std::uint32_t pattern = negative ? 0u - magnitude : magnitude;
    return std::bit_cast<std::int32_t>(pattern);
}

std::string sizeToText(std::int32_t value) {
    // to_chars never uses a locale: no grouping, no '+', '-' for negatives.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}
