// SPDX-License-Identifier: MIT
// escape_test.cpp: the helpers' escaping carries any byte through a space-separated line protocol.
#include "tests/support/escape.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::escape;
using testsupport::unescape;

TEST(Escape, LeavesLettersAndDigitsAndEscapesEveryOtherByte) {
    const struct {
        std::string bytes, escaped;
    } cases[] = {
        {"", ""},
        {"Tolvarinsketta09", "Tolvarinsketta09"},
        {"a b", "a%20b"},
        {"\n%=\t", "%0A%25%3D%09"},
        {std::string("\0x", 2), "%00x"},
        {"\xE3\x81\x82", "%E3%81%82"}, // あ
        {"\xFF", "%FF"},
    };
    for (const auto& c : cases) {
        // Each case is checked both ways, so every escaped form here must also unescape back to
        // its bytes; uppercase hex is what escape writes.
        EXPECT_EQ(escape(c.bytes), c.escaped);
        EXPECT_EQ(unescape(c.escaped), c.bytes) << c.escaped;
    }
}

TEST(Escape, EveryByteSurvivesTheRoundTripAndNoSpaceOrLineBreakIsLeft) {
    std::string all;
    // Builds all 256 byte values in order, including zero and 0xFF, so the round trip covers every
    // byte.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string line = escape(all);
    // No space, tab or line break may remain, so the escaped text stays one token on a
    // space-separated line.
    EXPECT_EQ(line.find_first_of(" \n\r\t"), std::string::npos);
    EXPECT_EQ(unescape(line), all);
}

TEST(Unescape, TakesEitherCaseAndLeavesAPercentWithoutTwoHexDigitsAlone) {
    const struct {
        std::string value, bytes;
    } cases[] = {
        {"%e3%81%82", "\xE3\x81\x82"},
        {"%41", "A"}, // at the very end
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz1", "%zz1"},
        {"%%41", "%A"},
    };
    // In "%%41" the first percent lacks two hex digits and stays, then "%41" decodes to A.
    for (const auto& c : cases)
        EXPECT_EQ(unescape(c.value), c.bytes) << c.value;
}
