// SPDX-License-Identifier: MIT
// wtf8.cpp: WTF-8 to UTF-16 and back.
#include "text/wtf8.h"

#include "text/utf8.h"
#include "text/utf8_reader.h"

namespace text {

namespace {
bool isLead(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isTrail(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
} // namespace

std::string wtf8FromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (isLead(c) && i + 1 < units.size() && isTrail(units[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        append(out, c);
    }
    return out;
}

std::optional<std::u16string> utf16FromWtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    bool afterLead = false; // the last unit written was an unpaired lead surrogate
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t n = detail::readSequence(bytes, i, c, true);
        if (n == 0) return std::nullopt;
        // A lead followed by a trail would read back as one pair, not as these bytes.
        if (afterLead && isTrail(c)) return std::nullopt;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            afterLead = false;
        } else {
            out += static_cast<char16_t>(c);
            afterLead = isLead(c);
        }
        i += n;
    }
    return out;
}

} // namespace text
