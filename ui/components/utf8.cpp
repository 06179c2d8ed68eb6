// utf8.cpp: a strict UTF-8 decoder (no overlongs, no surrogates) and a small case folding.
#include "ui/components/utf8.h"

namespace utf8 {

std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = byte(i);
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0;
        // ASCII bytes stand for themselves and take one byte.
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // The lead byte gives the number of continuation bytes, its payload bits and the
            // smallest value that length may encode: C3 A9 gives c = 0x03, then (0x03 << 6) | 0x29
            // = 0xE9.
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The last continuation byte, at i + extra, must lie inside the text.
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = byte(i + k);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, values above U+10FFFF and surrogates are rejected: C0 80 yields 0, below
        // the least 0x80.
        if (ok && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        // Only the lead byte is consumed, so the bytes after it are decoded again on their own: E2
        // 82 yields FFFD, then FFFD for the 82.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The value picks the length: 0xE9 becomes C3 A9.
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

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        append(out, c);
    return out;
}

char32_t fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c < 0xC0) return c;
    // Latin-1 capitals sit 0x20 below their small letters: 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign and has no small form.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20; // À..Þ, but not ×
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capitals and small letters side by side.
        if (c == 0x178) return 0xFF;
        // In these two runs capitals have odd code points, elsewhere even ones: 0x100 folds to
        // 0x101, 0x139 to 0x13A. 0x178 folds to 0xFF, outside the block.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (oddCapitals) return c % 2 == 1 ? c + 1 : c;
        return c % 2 == 0 ? c + 1 : c;
    }
    // 0x3A2 is unassigned, so it is left unchanged.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20; // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;               // Cyrillic А..Я
    // The capitals 0x400..0x40F fold to 0x450..0x45F.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;               // Ѐ..Џ
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;             // full-width Ａ..Ｚ
    return c;
}

} // namespace utf8
