// SPDX-License-Identifier: MIT
// utf8.cpp: a strict UTF-8 reader (no overlongs, no surrogates) and what is built on it.
#include "text/utf8.h"

#include "text/utf8_reader.h"

namespace text {

namespace detail {

// Decodes UTF-8 strictly and builds validation, cutting, decoding, repair and encoding on top of
// that. readSequence alone reads a sequence: sequenceAt, isUtf8, decode and toValidUtf8 call it
// with surrogates refused, and utf8Prefix calls it with them accepted so a WTF-8 surrogate is
// never split. Each invalid byte is handled as one unit, so every walk advances by at least one
// byte. append writes one code point and serves encode, toValidUtf8 and fromLatin1.
std::size_t readSequence(std::string_view bytes, std::size_t at, char32_t& point, bool surrogates) {
    if (at >= bytes.size()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char b = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0; // the smallest code point this length may carry
    if (b < 0x80) {
        point = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        // 0x80..0xBF are continuation bytes, and 0xF8..0xFF start no sequence.
        return 0;
    }
    if (bytes.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // Rejects overlong forms and values past the range: C0 AF gives 0x2F, which is under 0x80, and
    // F4 90 80 80 gives 0x110000.
    if (c < least || c > 0x10FFFF) return 0;
    if (!surrogates && c >= 0xD800 && c <= 0xDFFF) return 0;
    point = c;
    return length;
}

} // namespace detail

std::size_t sequenceAt(std::string_view bytes, std::size_t at) {
    char32_t ignored;
    return detail::readSequence(bytes, at, ignored, false);
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = sequenceAt(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t utf8Prefix(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) return bytes.size();
    // Only a sequence starting in the last three bytes before the cut can reach across it;
    // a lead byte is never a continuation, so at most one of them starts one.
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
        const std::size_t start = limit - back;
        char32_t ignored;
        // A result greater than back means the sequence runs past the cut: for "ab" followed by E2
        // 82 AC with limit 3, back 1 reads 3 bytes at index 2, so the prefix is 2.
        if (detail::readSequence(bytes, start, ignored, true) > back) return start;
    }
    return limit;
}

std::u32string decode(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t n = detail::readSequence(bytes, i, c, false);
        // An invalid byte yields one U+FFFD and advances one byte, so E3 81 becomes two of them.
        out.push_back(n ? c : U'\uFFFD');
        i += n ? n : 1;
    }
    return out;
}

// The length follows the value: U+00F6 gives C3 B6, and a surrogate such as 0xD800 falls into the
// three-byte branch as ED A0 80.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encode(std::u32string_view points) {
    std::string out;
    out.reserve(points.size());
    for (char32_t c : points)
        append(out, c);
    return out;
}

std::string toValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t n = sequenceAt(bytes, i)) {
            out.append(bytes, i, n);
            i += n;
        } else {
            // Each bad byte becomes the three bytes EF BF BD, so the output can grow up to
            // threefold.
            append(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

std::string fromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each byte is its own code point, so 0xE9 becomes C3 A9.
    for (unsigned char b : bytes)
        append(out, b);
    return out;
}

} // namespace text
