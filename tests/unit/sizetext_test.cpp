// SPDX-License-Identifier: MIT
// sizetext_test.cpp: table-driven tests of the size text conversion in both directions.
#include "ui/sizetext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

using namespace std::literals;

namespace {

// Shows bytes beyond printable ASCII as \xHH, so blanks, NULs and multi-byte characters are
// visible.
std::string visible(std::string_view bytes) {
    std::string out = "\"";
    char buf[8];
    for (const unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F) {
            out += char(b);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(b));
            out += buf;
        }
    }
    return out + '"';
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::optional<std::int32_t> kError;

std::string expectedMessage(std::string_view text) {
    return "'" + std::string(text) + "' は整数ではありません";
}

struct Case {
    std::string_view text;             // UTF-8, or bytes that are not
    std::optional<std::int32_t> value; // kError: the text is not an integer
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << visible(c.text);
}

const Case kCases[] = {
    // Decimal, with leading zeros.
    {"640"sv, 640},
    {"0"sv, 0},
    {"007"sv, 7},
    {"0000000000000000000001"sv, 1},
    {"-0"sv, 0},
    {"+0"sv, 0},
    // Leading blanks only, and only U+0020.
    {"  640"sv, 640},
    {"  -640"sv, -640},
    {"640 "sv, kError},
    {"\t640"sv, kError},
    {"\u00A0640"sv, kError},
    {"\u3000640"sv, kError},
    {""sv, kError},
    {"   "sv, kError},
    // One sign, directly before the number or its prefix.
    {"+640"sv, 640},
    {"-640"sv, -640},
    {"+"sv, kError},
    {" -"sv, kError},
    {"+-5"sv, kError},
    {"--5"sv, kError},
    {"- 5"sv, kError},
    {"5-"sv, kError},
    // Hexadecimal prefixes and digits.
    {"$280"sv, 640},
    {"x280"sv, 640},
    {"X280"sv, 640},
    {"0x280"sv, 640},
    {"0X280"sv, 640},
    {"-$280"sv, -640},
    {" +0x280"sv, 640},
    {"$aBcDeF"sv, 0xABCDEF},
    {"0x0"sv, 0},
    {"$"sv, kError},
    {"x"sv, kError},
    {"0x"sv, kError},
    {"-0x"sv, kError},
    {"$-5"sv, kError},
    {"$ 5"sv, kError},
    {"0x$5"sv, kError},
    {"$0x5"sv, kError},
    {"00x5"sv, kError},
    {"$5g"sv, kError},
    {"0b1"sv, kError},
    // Hex: eight significant digits at most, leading zeros free; the upper half is negative.
    {"$7FFFFFFF"sv, kMax},
    {"$80000000"sv, kMin},
    {"$FFFFFFFF"sv, -1},
    {"-$7FFFFFFF"sv, -kMax},
    {"-$80000000"sv, kMin},
    {"-$FFFFFFFF"sv, 1},
    {"$0000000FF"sv, 255},
    {"0x000000000000FFFFFFFF"sv, -1},
    {"$100000000"sv, kError},
    {"-$100000000"sv, kError},
    {"$1FFFFFFFF"sv, kError},
    // Decimal range: both limits and one past each; values that would wrap in 32 bits.
    {"2147483647"sv, kMax},
    {"+2147483647"sv, kMax},
    {"2147483648"sv, kError},
    {"-2147483648"sv, kMin},
    {"-2147483649"sv, kError},
    {"-002147483648"sv, kMin},
    {"4294967936"sv, kError},
    {"-4294967295"sv, kError},
    {"2147483650"sv, kError},
    {"21474836470"sv, kError},
    // Nothing else belongs to a number.
    {"640.0"sv, kError},
    {"6,400"sv, kError},
    {"1e3"sv, kError},
    {"0a"sv, kError},
    {"abc"sv, kError},
    {"\uFF16\uFF14\uFF10"sv, kError}, // full-width digits
    {"64\uFF10"sv, kError},
    {"\u0666"sv, kError}, // Arabic-Indic six
    {"640\0"sv, kError},
    {"640\xED\xA0\x80"sv, kError}, // an encoded lone surrogate
    // Bytes that are no UTF-8 are no digits either, and the message keeps them as they came.
    {"640\xFF"sv, kError},
    {"\xB6"
     "40"sv,
     kError},
    {"\xEF\xBC\x96"sv, kError}, // full-width six, whose last byte is no '6'
};

class SizeFromText : public testing::TestWithParam<Case> {};

TEST_P(SizeFromText, FollowsTheRules) {
    const Case& c = GetParam();
    const std::string_view text = c.text;
    if (c.value) {
        EXPECT_EQ(sizeFromText(text), *c.value);
        return;
    }
    try {
        const std::int32_t value = sizeFromText(text);
        ADD_FAILURE() << "gave " << value << " instead of raising ConversionError";
    } catch (const ConversionError& e) {
        EXPECT_EQ(visible(e.message()), visible(expectedMessage(text)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeFromText, testing::ValuesIn(kCases));

// Pins the exact characters of the message, independently of the helper the table uses, and
// what(), which as a C string cannot carry text with a NUL and so is left out of the table.
TEST(ConversionError, QuotesTheTypedTextUntrimmed) {
    try {
        sizeFromText(" 64 0 ");
        ADD_FAILURE() << "\" 64 0 \" was accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), "' 64 0 ' は整数ではありません");
        EXPECT_STREQ(e.what(), "' 64 0 ' は整数ではありません");
    }
}

struct TextCase {
    std::int32_t value;
    std::string_view text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.value << " -> \"" << c.text << '"';
}

class SizeToText : public testing::TestWithParam<TextCase> {};

TEST_P(SizeToText, IsPlainDecimalAndReadsBack) {
    const TextCase& c = GetParam();
    const std::string text = sizeToText(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(sizeFromText(text), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeToText,
                         testing::Values(TextCase{0, "0"}, TextCase{7, "7"}, TextCase{-1, "-1"},
                                         TextCase{640, "640"}, TextCase{-640, "-640"},
                                         TextCase{1234567, "1234567"}, TextCase{kMax, "2147483647"},
                                         TextCase{kMin, "-2147483648"}));

} // namespace
