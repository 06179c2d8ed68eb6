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

// The model reads the text token by token into a 128-bit integer and only then applies the
// limits, so it shares neither structure nor overflow guards with the code under test.
std::optional<std::int32_t> referenceValue(std::u16string_view rest) {
    const std::size_t first = rest.find_first_not_of(u' ');
    if (first == rest.npos) return std::nullopt;
    rest.remove_prefix(first);

    __int128 sign = 1;
    if (rest.starts_with(u'-') || rest.starts_with(u'+')) {
        sign = rest.front() == u'-' ? -1 : 1;
        rest.remove_prefix(1);
    }

    unsigned base = 10;
    for (const std::u16string_view prefix : {u"0x"sv, u"0X"sv, u"$"sv, u"x"sv, u"X"sv}) {
        if (rest.starts_with(prefix)) {
            base = 16;
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    if (rest.empty()) return std::nullopt;

    constexpr std::u16string_view digits = u"0123456789abcdef";
    __int128 magnitude = 0;
    int significant = 0;
    for (char16_t c : rest) {
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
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

std::u16string referenceMessage(std::u16string_view text) {
    return u"'"s + std::u16string(text) + u"' は整数ではありません"s;
}

std::u16string_view units(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())};
}

std::string shown(std::u16string_view text) {
    std::string out;
    char buf[8];
    for (const char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04X ", unsigned(c));
        out += buf;
    }
    return out;
}

[[noreturn]] void mismatch(const char* what, std::u16string_view text) {
    std::fprintf(stderr, "sizetext_fuzz: MISMATCH (%s) for code units [ %s]\n", what,
                 shown(text).c_str());
    std::abort();
}

std::uint64_t checkedTexts = 0;
std::uint64_t acceptedTexts = 0;

void checkRoundTrip(std::int32_t value) {
    const QString text = sizeToText(value);
    if (text.toStdString() != std::to_string(value))
        mismatch("sizeToText differs from std::to_string", units(text));
    try {
        if (sizeFromText(text) != value) mismatch("sizeToText does not read back", units(text));
    } catch (const ConversionError&) {
        mismatch("sizeToText output rejected", units(text));
    }
}

void checkText(const QString& text) {
    ++checkedTexts;
    const std::optional<std::int32_t> expected = referenceValue(units(text));
    std::optional<std::int32_t> actual;
    try {
        actual = sizeFromText(text);
    } catch (const ConversionError& e) {
        if (expected) mismatch("rejected a valid integer", units(text));
        if (units(e.message()) != referenceMessage(units(text)))
            mismatch("wrong message", units(text));
        // what() is a C string, so it can only match up to a NUL in the text.
        if (std::strcmp(e.what(), e.message().toStdString().c_str()) != 0)
            mismatch("what() differs from message()", units(text));
        return;
    }
    if (!expected) mismatch("accepted text that is not an integer", units(text));
    if (*actual != *expected) mismatch("wrong value", units(text));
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
QString numberNearLimits(const std::uint8_t* data) {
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
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(printCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As UTF-8, the way typed text usually arrives; invalid sequences become U+FFFD.
    checkText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));

    // As raw little-endian UTF-16 code units, so lone surrogates, NULs and any BMP character
    // reach the parser directly.
    QString raw(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        raw[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    checkText(raw);

    if (size >= 9) checkText(numberNearLimits(data));

    // Any 32-bit pattern must format and read back.
    if (size >= 4) {
        std::int32_t value;
        std::memcpy(&value, data, sizeof value);
        checkRoundTrip(value);
    }
    return 0;
}
