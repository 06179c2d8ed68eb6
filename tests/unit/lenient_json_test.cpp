// SPDX-License-Identifier: MIT
// lenient_json_test.cpp: a peer's JSON whose strings hold bytes that are not UTF-8 reads back
// byte for byte, beside every kind of character, the carrier's own included; and the typed
// reads of its members.
#include "winsys/json/json_fields.h"
#include "winsys/json/lenient_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using winsys::json::parseLenient;

// The member "s" of the text, or a note saying why there is none.
std::string stringIn(const std::string& json) {
    const auto v = parseLenient(json);
    if (!v) return "<no JSON>";
    const auto s = winsys::json::text(*v, "s");
    return s ? *s : "<no string>";
}

TEST(LenientJson, StringsComeBackByteForByte) {
    struct Case {
        const char* what;
        std::string raw;      // written into the JSON text as it is
        std::string expected; // the string read back
    } cases[] = {
        {"UTF-8 throughout, plane 16 and U+FFFF", "\xF4\x8F\xBC\x80 \xF4\x8F\xBF\xBF \xEF\xBF\xBF",
         "\xF4\x8F\xBC\x80 \xF4\x8F\xBF\xBF \xEF\xBF\xBF"},
        {"a stray byte", "a\xFFz", "a\xFFz"},
        {"plane 16 beside stray bytes", "\xFE\xF4\x8F\xBC\x80\xF4\x8F\xBD\x81\xF4\x8F\xBF\xBF\xFF",
         "\xFE\xF4\x8F\xBC\x80\xF4\x8F\xBD\x81\xF4\x8F\xBF\xBF\xFF"},
        {"U+FFFF and what a carried byte looks like, beside a stray byte",
         "\xEF\xBF\xBF\xC6\x80\xEF\xBF\xBF\xEF\xBF\xBF\xC7\xBF\x80",
         "\xEF\xBF\xBF\xC6\x80\xEF\xBF\xBF\xEF\xBF\xBF\xC7\xBF\x80"},
        {"U+FFFF written as an escape, beside a stray byte", "\\uFFFF\\uffff\\u0180\xFF",
         "\xEF\xBF\xBF\xEF\xBF\xBF\xC6\x80\xFF"},
        {"an escaped backslash before uFFFF", "\\\\uFFFF\xFF", "\\uFFFF\xFF"},
        {"an escaped quote", "\\\"\xC0\\\"", "\"\xC0\""},
        {"a sequence cut short, an encoded surrogate, an overlong form",
         "\xE2\x82|\xED\xA0\x80|\xC0\xAF|\xF5\x80\x80\x80",
         "\xE2\x82|\xED\xA0\x80|\xC0\xAF|\xF5\x80\x80\x80"},
        {"a NUL written as an escape", "\\u0000\xFF", std::string("\0\xFF", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stringIn(R"({"s":")" + c.raw + R"(","other":"\u00e9"})"), c.expected);
    }
}

TEST(LenientJson, KeysNestingAndRefusals) {
    const auto keyed = parseLenient("{\"k\xFF\":[{\"\xEF\xBF\xBF\":\"v\xFE\"}]}");
    ASSERT_TRUE(keyed);
    const auto* list = winsys::json::array(*keyed, "k\xFF");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(winsys::json::text((*list)[0], "\xEF\xBF\xBF"), "v\xFE");

    // Nested far deeper than any compositor's tree: read, and nothing runs out of stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "[";
    deep += "\"\xFF\"";
    for (int i = 0; i < 100000; ++i)
        deep += "]";
    EXPECT_TRUE(parseLenient(deep));

    EXPECT_FALSE(parseLenient("{\"s\":1\xFF}")) << "outside strings JSON is ASCII";
    EXPECT_FALSE(parseLenient("{\"s\":\"\xFF")) << "a string never closed";
    EXPECT_FALSE(parseLenient("\xFF"));
}

// A compositor's process id is believed only as a pid can be: positive, within 32 signed bits.
TEST(JsonFields, AProcessIdIsAPositiveIntegerOf32Bits) {
    struct Case {
        const char* pid;
        std::optional<std::uint32_t> read;
    } cases[] = {
        {"4242", 4242u},
        {"2147483647", 2147483647u},
        {"2147483648", std::nullopt},
        {"4294967297", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"0", std::nullopt},
        {"-7", std::nullopt},
        {"42.5", std::nullopt},
        {"\"42\"", std::nullopt},
        {"null", std::nullopt},
        {"[42]", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = parseLenient(std::string("{\"pid\":") + c.pid + "}");
        ASSERT_TRUE(v) << c.pid;
        EXPECT_EQ(winsys::json::processId(*v, "pid"), c.read) << c.pid;
    }
    EXPECT_EQ(winsys::json::processId(*parseLenient("{}"), "pid"), std::nullopt) << "none at all";
}

} // namespace
