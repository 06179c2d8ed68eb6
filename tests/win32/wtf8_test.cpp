// wtf8_test.cpp: Windows texts to the utility's 8-bit texts and back, losslessly.
#include "winsys/win32/wtf8.h"

#include <gtest/gtest.h>

#include <string>

using winsys::win32::utf16FromWtf8;
using winsys::win32::wtf8FromUtf16;

namespace {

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
        const auto back = utf16FromWtf8(c.bytes);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(*back, c.units) << c.what;
    }
}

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
    for (const char* bytes : cases)
        EXPECT_FALSE(utf16FromWtf8(bytes)) << "accepted: " << ::testing::PrintToString(bytes);
}

// Every sequence of units (here: all pairs of a set that covers each kind of unit) comes back.
TEST(Wtf8, AllPairsOfUnitKindsRoundTrip) {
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

} // namespace
