// SPDX-License-Identifier: MIT
// text_test.cpp: the text library: UTF-8 validity, cutting, decoding and repair, WTF-8 both
// ways, and the list's display rules and case folding.
#include "text/display.h"
#include "text/utf8.h"
#include "text/wtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>

using namespace std::literals;
using text::utf16FromWtf8;
using text::wtf8FromUtf16;

namespace {

// Shows bytes beyond printable ASCII as \xHH, so that replacements and pictures are visible.
std::string visible(std::string_view bytes) {
    // Builds the text in a stream; std::hex stays set after the first escape, but the printable
    // bytes go out as characters, so only the escapes are affected.
    std::ostringstream out;
    for (unsigned char b : bytes) {
        // Only 0x20 to 0x7E print as themselves; NUL, DEL and every byte from 0x80 up become a
        // lowercase escape, so 0x7F shows as \x7f and 0xC3 as \xc3.
        if (b >= 0x20 && b < 0x7F)
            out << b;
        else
            out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << unsigned(b);
    }
    return out.str();
}

// sequenceAt gives the length of the valid UTF-8 sequence that starts at the offset, or 0 when
// none starts there, past the end included; U+D7FF measures 3 while the surrogate one step above
// measures 0.
TEST(Utf8, SequenceAtMeasuresOnlyValidSequences) {
    struct Case {
        std::string_view bytes;
        std::size_t at;
        std::size_t length;
    } cases[] = {
        {"a"sv, 0, 1},
        {"\0"sv, 0, 1},
        {"\xC3\xB6"sv, 0, 2},
        {"\xC3\xB6"sv, 1, 0}, // a continuation starts nothing
        {"\xE6\x9D\xB1"sv, 0, 3},
        {"\xF0\x9F\x98\x80"sv, 0, 4},
        {"\xF4\x8F\xBF\xBF"sv, 0, 4},     // U+10FFFF
        {"\xF4\x90\x80\x80"sv, 0, 0},     // past U+10FFFF
        {"\xC0\xAF"sv, 0, 0},             // overlong
        {"\xE0\x9F\xBF"sv, 0, 0},         // overlong
        {"\xF0\x8F\xBF\xBF"sv, 0, 0},     // overlong
        {"\xED\xA0\x80"sv, 0, 0},         // a surrogate
        {"\xED\x9F\xBF"sv, 0, 3},         // U+D7FF, just below them
        {"\xE3\x81"sv, 0, 0},             // cut short
        {"\xE3\x81x"sv, 0, 0},            // not continued
        {"\xF8\x88\x80\x80\x80"sv, 0, 0}, // five bytes
        {"\xFF"sv, 0, 0},
        {"ab"sv, 2, 0}, // past the end
    };
    // The bytes go through visible in the message so that a failing NUL or stray byte can be read.
    for (const Case& c : cases)
        EXPECT_EQ(text::sequenceAt(c.bytes, c.at), c.length) << visible(c.bytes) << " at " << c.at;
    // isUtf8 asks the same of the whole text: the empty text passes, and one lead without its
    // continuation or one encoded surrogate fails it.
    EXPECT_TRUE(text::isUtf8("K\xC3\xB6ln \xF0\x9F\x98\x80"sv));
    EXPECT_TRUE(text::isUtf8(""sv));
    EXPECT_FALSE(text::isUtf8("K\xC3ln"sv));
    EXPECT_FALSE(text::isUtf8("ok\xED\xA0\x80"sv));
}

// utf8Prefix gives the longest length up to the limit that splits no valid sequence: "a\xC3\xB6"
// cut at 2 keeps 1, because the two-byte character would be halved. Invalid bytes count one by
// one, yet an encoded surrogate stays whole although sequenceAt gives it 0: "ab\xED\xA0\x80" cut
// at 4 keeps 2.
TEST(Utf8, PrefixNeverSplitsAValidSequence) {
    struct Case {
        std::string_view bytes;
        std::size_t limit;
        std::size_t length;
    } cases[] = {
        {"abc"sv, 5, 3},
        {"abc"sv, 3, 3},
        {"abc"sv, 2, 2},
        {"abc"sv, 0, 0},
        {"a\xC3\xB6"sv, 2, 1},
        {"a\xC3\xB6"sv, 3, 3},
        {"\xE6\x9D\xB1\xE4\xBA\xAC"sv, 1, 0},
        {"\xE6\x9D\xB1\xE4\xBA\xAC"sv, 2, 0},
        {"\xE6\x9D\xB1\xE4\xBA\xAC"sv, 3, 3},
        {"\xE6\x9D\xB1\xE4\xBA\xAC"sv, 5, 3},
        {"x\xF0\x9F\x98\x80"sv, 2, 1},
        {"x\xF0\x9F\x98\x80"sv, 3, 1},
        {"x\xF0\x9F\x98\x80"sv, 4, 1},
        {"x\xF0\x9F\x98\x80y"sv, 5, 5},
        // Invalid bytes are characters of their own: a cut may fall between them.
        {"\xE3\x81x"sv, 1, 1},
        {"\xE3\x81x"sv, 2, 2},
        {"\x80\x80\x80\x80"sv, 2, 2},
        {"\xFF\xFE"sv, 1, 1},
        // An unpaired surrogate as WTF-8 writes it stays whole.
        {"ab\xED\xA0\x80"sv, 4, 2},
        {"ab\xED\xA0\x80"sv, 5, 5},
        {"\xC0\xAFz"sv, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::utf8Prefix(c.bytes, c.limit), c.length)
            << visible(c.bytes) << " cut at " << c.limit;
}

// Each byte that starts no valid sequence becomes one U+FFFD, so a three-byte surrogate gives
// three. In "\xE3\x81\xE3\x81\x82" the first two bytes are cut short and give two, while the
// second E3 81 82 is complete and gives U+3042.
TEST(Utf8, EachInvalidByteBecomesOneReplacementCharacter) {
    struct Case {
        std::string_view bytes;
        std::u32string_view points;
        std::string_view valid;
    } cases[] = {
        {""sv, U""sv, ""sv},
        {"K\xC3\xB6ln"sv, U"K\u00F6ln"sv, "K\xC3\xB6ln"sv},
        {"\xF0\x9F\x98\x80!"sv, U"\U0001F600!"sv, "\xF0\x9F\x98\x80!"sv},
        {"bad\xff\xfe utf8"sv, U"bad\uFFFD\uFFFD utf8"sv, "bad\uFFFD\uFFFD utf8"sv},
        {"\xC0\xAF"sv, U"\uFFFD\uFFFD"sv, "\uFFFD\uFFFD"sv},                 // overlong '/'
        {"\xED\xA0\x80"sv, U"\uFFFD\uFFFD\uFFFD"sv, "\uFFFD\uFFFD\uFFFD"sv}, // a surrogate
        {"cut \xE3\x81"sv, U"cut \uFFFD\uFFFD"sv, "cut \uFFFD\uFFFD"sv},     // cut short
        {"\xF4\x90\x80\x80"sv, U"\uFFFD\uFFFD\uFFFD\uFFFD"sv,
         "\uFFFD\uFFFD\uFFFD\uFFFD"sv}, // > U+10FFFF
        {"\xE3\x81\xE3\x81\x82"sv, U"\uFFFD\uFFFD\u3042"sv, "\uFFFD\uFFFD\u3042"sv},
        {"a\0b"sv, U"a\0b"sv, "a\0b"sv},
    };
    // The decoded points, the direct repair and the round trip through encode must agree, and
    // every repair must pass isUtf8; the NUL case shows a NUL is kept, not cut off.
    for (const Case& c : cases) {
        EXPECT_EQ(text::decode(c.bytes), c.points) << visible(c.bytes);
        EXPECT_EQ(visible(text::toValidUtf8(c.bytes)), visible(c.valid));
        EXPECT_EQ(visible(text::encode(text::decode(c.bytes))), visible(c.valid));
        EXPECT_TRUE(text::isUtf8(text::toValidUtf8(c.bytes))) << visible(c.bytes);
    }
}

// Each boundary ends or starts a length: 0x7F is the last one-byte point, 0x80 the first two-byte
// one, 0x800 and 0x10000 the first of three and four bytes, 0x10FFFF the last.
TEST(Utf8, EncodesEveryLengthAtItsBounds) {
    struct Case {
        char32_t point;
        std::string_view bytes;
    } cases[] = {
        {0x00, "\0"sv},
        {0x7F, "\x7F"sv},
        {0x80, "\xC2\x80"sv},
        {0x7FF, "\xDF\xBF"sv},
        {0x800, "\xE0\xA0\x80"sv},
        {0xFFFF, "\xEF\xBF\xBF"sv},
        {0x10000, "\xF0\x90\x80\x80"sv},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"sv},
    };
    for (const Case& c : cases) {
        // The "<" already in the string checks that append adds to it rather than replacing it;
        // substr(1) drops it again before decoding.
        std::string out = "<";
        text::append(out, c.point);
        EXPECT_EQ(visible(out), visible("<"s + std::string(c.bytes)))
            << std::hex << static_cast<std::uint32_t>(c.point);
        EXPECT_EQ(text::decode(out.substr(1)), std::u32string(1, c.point))
            << std::hex << static_cast<std::uint32_t>(c.point);
    }
}

// fromLatin1 takes each byte as the code point of the same number: 0xF6 becomes C3 B6 and 0xA0
// becomes C2 A0, while bytes below 0x80 stay as they are.
TEST(Utf8, Latin1BytesAreTheirOwnCodePoints) {
    EXPECT_EQ(visible(text::fromLatin1("K\xF6ln \xA0\xFF\x7F"sv)),
              visible("K\xC3\xB6ln \xC2\xA0\xC3\xBF\x7F"sv));
    EXPECT_EQ(text::fromLatin1(""sv), "");
}

// A pair of surrogates becomes one four-byte sequence and a lone one its own three-byte ED form.
// In "two leads then a trail" the first D800 is lone and the second pairs with DC00, giving ED A0
// 80 then F0 90 80 80 for U+10000.
TEST(Wtf8, EveryWindowsTextRoundTrips) {
    struct Case {
        const char* what;
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {"empty", u"", ""},
        {"ascii and controls", u"a\t\r\n\x01\x7F", "a\t\r\n\x01\x7F"},
        {"two-byte", u"K\u00F6ln", "K\xC3\xB6ln"},
        {"three-byte", u"\u6771\u4EAC\uFF08\uFF09",
         "\xE6\x9D\xB1\xE4\xBA\xAC\xEF\xBC\x88\xEF\xBC\x89"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"lone lead", std::u16string{u'a', char16_t(0xD800), u'b'},
         "a\xED\xA0\x80"
         "b"},
        {"lone trail", std::u16string{char16_t(0xDFFF)}, "\xED\xBF\xBF"},
        {"lead at the end", std::u16string{u'x', char16_t(0xDBFF)}, "x\xED\xAF\xBF"},
        {"trail then lead (no pair)", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
         "\xED\xB0\x80\xED\xA0\x80"},
        {"two leads then a trail",
         std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
         "\xED\xA0\x80\xF0\x90\x80\x80"},
        {"nul inside", std::u16string{u'a', u'\0', u'b'}, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wtf8FromUtf16(c.units), c.bytes) << c.what;
        // The result is optional; ASSERT ends the test at the first refusal, since *back would
        // then read nothing.
        const auto back = utf16FromWtf8(c.bytes);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(*back, c.units) << c.what;
    }
}

// Besides invalid UTF-8, the six bytes of a lead and a trail encoded one by one are refused:
// encoding those two units gives the four-byte form instead, so accepting them would not read back
// to the same bytes.
TEST(Wtf8, BytesNoWindowsTextHasAreRefused) {
    const char* cases[] = {
        "\xFF",                     // never a lead byte
        "\x80",                     // a continuation alone
        "\xC3",                     // cut short
        "\xE3\x81",                 // cut short
        "\xC0\xAF",                 // overlong '/'
        "\xE0\x80\xAF",             // overlong
        "\xF0\x80\x80\xAF",         // overlong
        "\xF4\x90\x80\x80",         // past U+10FFFF
        "\xF8\x88\x80\x80\x80",     // five bytes
        "\xED\xA0\x80\xED\xB0\x80", // a pair as two three-byte sequences: reads back as four
        "ok\xC3(",                  // a lead followed by no continuation
    };
    // Each case is a C string, read up to its first NUL, and none of them holds one.
    for (const char* bytes : cases)
        EXPECT_FALSE(utf16FromWtf8(bytes)) << "accepted: " << ::testing::PrintToString(bytes);
}

// Every sequence of units (here: all pairs of a set that covers each kind of unit) comes back.
TEST(Wtf8, AllPairsOfUnitKindsRoundTrip) {
    // The kinds sit at each encoding boundary and at both ends of the lead (D800 to DBFF) and
    // trail (DC00 to DFFF) ranges; three nested loops give 14 cubed, 2744 sequences, among them
    // lead, lead, trail and trail, lead.
    const char16_t kinds[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                              0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    for (char16_t a : kinds)
        for (char16_t b : kinds)
            for (char16_t c : kinds) {
                const std::u16string units{a, b, c};
                const auto back = utf16FromWtf8(wtf8FromUtf16(units));
                ASSERT_TRUE(back) << int(a) << " " << int(b) << " " << int(c);
                EXPECT_EQ(*back, units) << int(a) << " " << int(b) << " " << int(c);
            }
}

// One row of the display table: the bytes a title arrives with, and the bytes forDisplay must give
// back.
struct Shown {
    std::string_view bytes;
    std::string_view shown;
};

void PrintTo(const Shown& c, std::ostream* os) {
    *os << '"' << visible(c.bytes) << '"';
}

// C0 controls become their pictures at U+2400 plus the code, so \n (0x0A) shows as U+240A, and DEL
// takes U+2421; C1 and direction controls become U+FFFD. U+2065, U+206A, U+200D and U+2029 stay,
// though U+2066 to U+2069 between them do not.
const Shown kShown[] = {
    {"editor — メモ帳"sv, "editor — メモ帳"sv},
    {"\xF0\x9F\x98\x80 four bytes"sv, "\xF0\x9F\x98\x80 four bytes"sv},
    // Invalid UTF-8: every byte that starts no valid sequence is replaced.
    {"bad\xff\xfe utf8"sv, "bad\uFFFD\uFFFD utf8"sv},
    {"\xC0\xAF"sv, "\uFFFD\uFFFD"sv},                     // overlong '/'
    {"\xED\xA0\x80"sv, "\uFFFD\uFFFD\uFFFD"sv},           // an encoded surrogate
    {"cut \xE3\x81"sv, "cut \uFFFD\uFFFD"sv},             // a sequence cut short
    {"\xF4\x90\x80\x80"sv, "\uFFFD\uFFFD\uFFFD\uFFFD"sv}, // beyond U+10FFFF
    // C0 controls and DEL as their pictures.
    {"line\nbreak\ttab"sv, "line\u240Abreak\u2409tab"sv},
    {"\0\x1b\x1f\x7f"sv, "\u2400\u241B\u241F\u2421"sv},
    // C1 controls and direction controls become U+FFFD; other format characters stay.
    {"\xC2\x85next\xC2\x9F"sv, "\uFFFDnext\uFFFD"sv},
    {"\xC2\xA0no-break"sv, "\xC2\xA0no-break"sv},
    {"\u202Eevil"sv, "\uFFFDevil"sv},
    {"\u200E\u200F\u202A\u202B\u202C\u202D"sv, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"sv},
    {"\u2066\u2067\u2068\u2069\u061C"sv, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"sv},
    {"\u2065\u206A\u200D\u2029"sv, "\u2065\u206A\u200D\u2029"sv},
};

class DisplayText : public testing::TestWithParam<Shown> {};

// Both sides go through visible so a failing row shows its bytes.
TEST_P(DisplayText, MakesEveryTitleSafeToShow) {
    EXPECT_EQ(visible(text::forDisplay(GetParam().bytes)), visible(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Titles, DisplayText, testing::ValuesIn(kShown));

// fold lowers a capital only where it has a small partner: ×, ß, 0x138, 0x149 and ſ stay as they
// are, Ÿ at 0x178 goes to ÿ at 0xFF, and in Latin Extended-A capitals sit on even points up to
// 0x137 (0x100 to 0x101) but on odd points from 0x139 (0x139 to 0x13A).
TEST(Fold, PairsCapitalsWithSmallLettersOnlyWhereTheyPair) {
    struct Case {
        char32_t in;
        char32_t out;
    } cases[] = {
        {U'A', U'a'},     {U'Z', U'z'},     {U'a', U'a'},     {U'@', U'@'},   {U'[', U'['},
        {0xC0, 0xE0},     {0xDE, 0xFE},     {0xD7, 0xD7}, // ×
        {0xDF, 0xDF},     {0x100, 0x101},   {0x101, 0x101},   {0x139, 0x13A}, {0x13A, 0x13A},
        {0x138, 0x138},   {0x149, 0x149},   {0x14A, 0x14B},   {0x178, 0xFF},  {0x179, 0x17A},
        {0x17F, 0x17F},   {0x391, 0x3B1},   {0x3A2, 0x3A2},   {0x3A3, 0x3C3}, {0x3A9, 0x3C9},
        {0x410, 0x430},   {0x42F, 0x44F},   {0x401, 0x451},   {0x40F, 0x45F}, {0xFF21, 0xFF41},
        {0xFF3A, 0xFF5A}, {0xFF41, 0xFF41}, {0x3042, 0x3042},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(text::fold(c.in)), static_cast<std::uint32_t>(c.out))
            << std::hex << static_cast<std::uint32_t>(c.in);
    // Both sides are folded before comparing, so "éT" begins "Étage"; folding removes no accents,
    // so "Et" does not, and a prefix longer than the text never matches.
    EXPECT_TRUE(text::startsWithFolded(U"Étage", U"éT"));
    EXPECT_FALSE(text::startsWithFolded(U"Étage", U"Étages"));
    EXPECT_FALSE(text::startsWithFolded(U"Étage", U"Et"));
}

} // namespace
