// SPDX-License-Identifier: MIT
// sizetext_fuzz.cpp: libFuzzer target checking the size text conversion against a separate model.
#include "ui/sizetext.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

using namespace std::literals;

namespace {

// The model reads the text's bytes token by token into a 128-bit integer and only then applies
// the limits, so it shares neither structure nor overflow guards with the code under test.
std::optional<std::int32_t> referenceValue(std::string_view rest) {
    const std::size_t first = rest.find_first_not_of(' ');
    if (first == rest.npos) return std::nullopt;
    rest.remove_prefix(first);

    __int128 sign = 1;
    if (rest.starts_with('-') || rest.starts_with('+')) {
        sign = rest.front() == '-' ? -1 : 1;
        rest.remove_prefix(1);
    }

    unsigned base = 10;
    for (const std::string_view prefix : {"0x"sv, "0X"sv, "$"sv, "x"sv, "X"sv}) {
        if (rest.starts_with(prefix)) {
            base = 16;
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    if (rest.empty()) return std::nullopt;

    constexpr std::string_view digits = "0123456789abcdef";
    __int128 magnitude = 0;
    int significant = 0;
    for (char c : rest) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const std::size_t d = digits.substr(0, base).find(c);
        if (d == digits.npos) return std::nullopt;
        if (magnitude != 0 || d != 0) ++significant;
        // Thirty significant digits are out of range in either base; stopping keeps it exact.
        if (significant > 30) return std::nullopt;
        magnitude = magnitude * base + d;
    }

    const __int128 value = sign * magnitude;
    constexpr __int128 two32 = __int128(1) << 32;
    if (base == 16) {
        if (significant > 8) return std::nullopt;
        __int128 wrapped = ((value % two32) + two32) % two32;
        if (wrapped >= two32 / 2) wrapped -= two32;
        return std::int32_t(wrapped);
    }
    if (value < -(two32 / 2) || value >= two32 / 2) return std::nullopt;
    return std::int32_t(value);
}

std::string referenceMessage(std::string_view text) {
    return "'"s + std::string(text) + "' は整数ではありません"s;
}

std::string shown(std::string_view text) {
    std::string out;
    char buf[8];
    for (const unsigned char c : text) {
        std::snprintf(buf, sizeof buf, "%02X ", unsigned(c));
        out += buf;
    }
    return out;
}

[[noreturn]] void mismatch(const char* what, std::string_view text) {
    std::fprintf(stderr, "sizetext_fuzz: MISMATCH (%s) for bytes [ %s]\n", what,
                 shown(text).c_str());
    std::abort();
}

std::uint64_t checkedTexts = 0;
std::uint64_t acceptedTexts = 0;

void checkRoundTrip(std::int32_t value) {
    const std::string text = sizeToText(value);
    if (text != std::to_string(value)) mismatch("sizeToText differs from std::to_string", text);
    try {
        if (sizeFromText(text) != value) mismatch("sizeToText does not read back", text);
    } catch (const ConversionError&) {
        mismatch("sizeToText output rejected", text);
    }
}

void checkText(std::string_view text) {
    ++checkedTexts;
    const std::optional<std::int32_t> expected = referenceValue(text);
    std::optional<std::int32_t> actual;
    try {
        actual = sizeFromText(text);
    } catch (const ConversionError& e) {
        if (expected) mismatch("rejected a valid integer", text);
        if (e.message() != referenceMessage(text)) mismatch("wrong message", text);
        // what() is a C string, so it can only match up to a NUL in the text.
        if (std::strcmp(e.what(), e.message().c_str()) != 0)
            mismatch("what() differs from message()", text);
        return;
    }
    if (!expected) mismatch("accepted text that is not an integer", text);
    if (*actual != *expected) mismatch("wrong value", text);
    ++acceptedTexts;
    checkRoundTrip(*actual);
}

void printCounts() {
    std::fprintf(stderr, "sizetext_fuzz: %llu texts checked, %llu accepted, %llu rejected\n",
                 static_cast<unsigned long long>(checkedTexts),
                 static_cast<unsigned long long>(acceptedTexts),
                 static_cast<unsigned long long>(checkedTexts - acceptedTexts));
}

// Random bytes rarely spell a number a few steps past a limit, so build such texts directly:
// a magnitude near 2^31 or 2^32 (or a wide random one), written in a form the bytes choose.
std::string numberNearLimits(const std::uint8_t* data) {
    std::uint64_t raw;
    std::memcpy(&raw, data, sizeof raw);
    const std::uint8_t form = data[8];

    constexpr std::uint64_t anchors[] = {0, 1u << 31, 1ull << 32, 100000000, 1000000000};
    const std::uint64_t pick = raw & 7;
    const std::int64_t delta = std::int8_t(raw >> 8);
    std::uint64_t magnitude = raw >> 16; // up to 48 bits
    if (pick < std::size(anchors)) {
        const std::uint64_t anchor = anchors[pick];
        magnitude = delta < 0 && anchor < std::uint64_t(-delta) ? 0 : anchor + delta;
    }

    std::string text(form >> 6, ' ');
    if (form & 1) text += (form & 2) ? '-' : '+';
    const bool hex = form & 4;
    if (hex) text += std::array{"$", "x", "0x", "0X"}[(form >> 3) & 3];
    text += std::string((form >> 5) & 1 ? 3 : 0, '0');
    char digits[32];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), magnitude, hex ? 16 : 10);
    text.append(digits, end.ptr);
    return text;
}

// UTF-16 code units as UTF-8, each unit alone: a lone surrogate becomes its own three bytes,
// as a lossless conversion from the platform's wide text writes it.
std::string unitsAsUtf8(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const unsigned c = data[i] | (data[i + 1] << 8);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(printCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes as they are: UTF-8 as typed text arrives, or bytes that are no UTF-8 at all.
    checkText({reinterpret_cast<const char*>(data), size});

    // As little-endian UTF-16 code units written as UTF-8, so that any BMP character (full-width
    // and other scripts' digits, blanks other than U+0020) and lone surrogates reach the parser
    // in the form the edits hand over.
    checkText(unitsAsUtf8(data, size));

    if (size >= 9) checkText(numberNearLimits(data));

    // Any 32-bit pattern must format and read back.
    if (size >= 4) {
        std::int32_t value;
        std::memcpy(&value, data, sizeof value);
        checkRoundTrip(value);
    }
    return 0;
}
