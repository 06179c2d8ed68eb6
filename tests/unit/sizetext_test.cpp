// sizetext_test.cpp: table-driven tests of the size text conversion in both directions.
#include "ui/sizetext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

using namespace std::literals;

// Shows non-ASCII and control code units as \uXXXX so blanks, NULs and surrogates are visible.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"';
    for (const QChar c : s) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            *os << char(c.unicode());
        else
            *os << "\\u" << std::hex << std::setw(4) << std::setfill('0') << unsigned(c.unicode())
                << std::dec;
    }
    *os << '"';
}

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::optional<std::int32_t> kError;

QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

QString expectedMessage(const QString& text) {
    return QStringLiteral("'") + text + QStringLiteral("' は整数ではありません");
}

struct Case {
    std::u16string_view text;
    std::optional<std::int32_t> value; // kError: the text is not an integer
};

void PrintTo(const Case& c, std::ostream* os) {
    PrintTo(toQString(c.text), os);
}

const Case kCases[] = {
    // Decimal, with leading zeros.
    {u"640"sv, 640},
    {u"0"sv, 0},
    {u"007"sv, 7},
    {u"0000000000000000000001"sv, 1},
    {u"-0"sv, 0},
    {u"+0"sv, 0},
    // Leading blanks only, and only U+0020.
    {u"  640"sv, 640},
    {u"  -640"sv, -640},
    {u"640 "sv, kError},
    {u"\t640"sv, kError},
    {u"\u00A0640"sv, kError},
    {u"\u3000640"sv, kError},
    {u""sv, kError},
    {u"   "sv, kError},
    // One sign, directly before the number or its prefix.
    {u"+640"sv, 640},
    {u"-640"sv, -640},
    {u"+"sv, kError},
    {u" -"sv, kError},
    {u"+-5"sv, kError},
    {u"--5"sv, kError},
    {u"- 5"sv, kError},
    {u"5-"sv, kError},
    // Hexadecimal prefixes and digits.
    {u"$280"sv, 640},
    {u"x280"sv, 640},
    {u"X280"sv, 640},
    {u"0x280"sv, 640},
    {u"0X280"sv, 640},
    {u"-$280"sv, -640},
    {u" +0x280"sv, 640},
    {u"$aBcDeF"sv, 0xABCDEF},
    {u"0x0"sv, 0},
    {u"$"sv, kError},
    {u"x"sv, kError},
    {u"0x"sv, kError},
    {u"-0x"sv, kError},
    {u"$-5"sv, kError},
    {u"$ 5"sv, kError},
    {u"0x$5"sv, kError},
    {u"$0x5"sv, kError},
    {u"00x5"sv, kError},
    {u"$5g"sv, kError},
    {u"0b1"sv, kError},
    // Hex: eight significant digits at most, leading zeros free; the upper half is negative.
    {u"$7FFFFFFF"sv, kMax},
    {u"$80000000"sv, kMin},
    {u"$FFFFFFFF"sv, -1},
    {u"-$7FFFFFFF"sv, -kMax},
    {u"-$80000000"sv, kMin},
    {u"-$FFFFFFFF"sv, 1},
    {u"$0000000FF"sv, 255},
    {u"0x000000000000FFFFFFFF"sv, -1},
    {u"$100000000"sv, kError},
    {u"-$100000000"sv, kError},
    {u"$1FFFFFFFF"sv, kError},
    // Decimal range: both limits and one past each; values that would wrap in 32 bits.
    {u"2147483647"sv, kMax},
    {u"+2147483647"sv, kMax},
    {u"2147483648"sv, kError},
    {u"-2147483648"sv, kMin},
    {u"-2147483649"sv, kError},
    {u"-002147483648"sv, kMin},
    {u"4294967936"sv, kError},
    {u"-4294967295"sv, kError},
    {u"2147483650"sv, kError},
    {u"21474836470"sv, kError},
    // Nothing else belongs to a number.
    {u"640.0"sv, kError},
    {u"6,400"sv, kError},
    {u"1e3"sv, kError},
    {u"0a"sv, kError},
    {u"abc"sv, kError},
    {u"\uFF16\uFF14\uFF10"sv, kError}, // full-width digits
    {u"64\uFF10"sv, kError},
    {u"\u0666"sv, kError}, // Arabic-Indic six
    {u"640\0"sv, kError},
    {u"640\xD800"sv, kError}, // lone surrogate
};

class SizeFromText : public testing::TestWithParam<Case> {};

TEST_P(SizeFromText, FollowsTheRules) {
    const Case& c = GetParam();
    const QString text = toQString(c.text);
    if (c.value) {
        EXPECT_EQ(sizeFromText(text), *c.value);
        return;
    }
    try {
        const std::int32_t value = sizeFromText(text);
        ADD_FAILURE() << "gave " << value << " instead of raising ConversionError";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), expectedMessage(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeFromText, testing::ValuesIn(kCases));

// Pins the exact characters of the message, independently of the helper the table uses, and
// what(), which as a C string cannot carry text with a NUL and so is left out of the table.
TEST(ConversionError, QuotesTheTypedTextUntrimmed) {
    try {
        sizeFromText(QStringLiteral(" 64 0 "));
        ADD_FAILURE() << "\" 64 0 \" was accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("' 64 0 ' は整数ではありません"));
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
    const QString text = sizeToText(c.value);
    EXPECT_EQ(text, QLatin1StringView(c.text.data(), qsizetype(c.text.size())));
    EXPECT_EQ(sizeFromText(text), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeToText,
                         testing::Values(TextCase{0, "0"}, TextCase{7, "7"}, TextCase{-1, "-1"},
                                         TextCase{640, "640"}, TextCase{-640, "-640"},
                                         TextCase{1234567, "1234567"}, TextCase{kMax, "2147483647"},
                                         TextCase{kMin, "-2147483648"}));

} // namespace
