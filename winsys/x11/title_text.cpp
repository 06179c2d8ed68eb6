// SPDX-License-Identifier: MIT
// title_text.cpp: title properties' bytes (UTF8_STRING, STRING, COMPOUND_TEXT) as UTF-8.
#include "title_text.h"

#include "text/utf8.h"

namespace winsys::x11 {

namespace {

// Text in character sets other than Latin-1 and UTF-8 shows as U+FFFD per byte, which is
// readable enough for a list and never produces invalid UTF-8.
std::string fromCompoundText(std::string_view in) {
    enum class Set { Latin1, Utf8, Other } set = Set::Latin1;
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        const auto ch = static_cast<unsigned char>(in[i]);
        if (ch == 0x1B) {
            std::size_t j = i + 1;
            while (j < in.size() && (static_cast<unsigned char>(in[j]) & 0xF0) == 0x20)
                ++j;
            const std::string_view seq = in.substr(i + 1, j - i); // intermediates and final
            if (seq == "%G")
                set = Set::Utf8;
            else if (seq == "%@" || seq == "(B" || seq == "-A")
                set = Set::Latin1;
            else
                set = Set::Other;
            i = j + 1;
            continue;
        }
        if (set == Set::Utf8 || ch < 0x80)
            out += static_cast<char>(ch);
        else if (set == Set::Latin1)
            text::append(out, ch);
        else
            text::append(out, U'\uFFFD');
        ++i;
    }
    return out;
}

} // namespace

std::string titleFrom(std::string_view bytes, TitleEncoding encoding) {
    const std::string_view title = bytes.substr(0, bytes.find('\0'));
    switch (encoding) {
    case TitleEncoding::Utf8:
        return std::string(title);
    case TitleEncoding::CompoundText:
        return fromCompoundText(title);
    case TitleEncoding::Latin1:
        break;
    }
    return text::fromLatin1(title);
}

} // namespace winsys::x11
