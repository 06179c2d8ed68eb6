// wtf8.cpp: WTF-8 to UTF-16 and back.
#include "wtf8.h"

#include <cstdint>

namespace winsys::win32 {

namespace {
// Lead (high) surrogates are D800 to DBFF and trail (low) surrogates DC00 to DFFF; only a lead
// directly followed by a trail forms a pair.
bool isLead(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isTrail(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
} // namespace

// Paired surrogates are joined into one code point and written as four bytes. A lone surrogate is
// written as its own three-byte sequence instead of being rejected, so any UTF-16 text,
// well-formed or not, gets bytes that read back to the same units. Three bytes per unit is the
// worst case, since a pair of two units takes four.
std::string wtf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (isLead(c) && i + 1 < text.size() && isTrail(text[i + 1])) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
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
    return out;
}

// Returns nullopt for a byte that cannot start a sequence, a sequence cut short, a bad
// continuation byte, an overlong form, a value above 0x10FFFF, or an encoded lead surrogate
// directly followed by an encoded trail. A lone encoded surrogate is accepted.
std::optional<std::u16string> utf16FromWtf8(std::string_view text) {
    std::u16string out;
    // Each byte yields at most one unit (four bytes yield two), so the input size bounds the
    // output.
    out.reserve(text.size());
    bool afterLead = false; // the last unit written was an unpaired lead surrogate
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t c;
        char32_t least; // the smallest code point this length may carry (no overlongs)
        if (b < 0x80) {
            length = 1, c = b, least = 0;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, c = b & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (t & 0x3F);
        }
        // For example, C0 80 decodes to 0, which is below the 0x80 a two-byte form must carry, so
        // it is rejected as overlong.
        if (c < least || c > 0x10FFFF) return std::nullopt;
        // A lead followed by a trail would read back as one pair, not as these bytes.
        if (afterLead && isTrail(c)) return std::nullopt;
        if (c >= 0x10000) {
            // For example, 0x1F600 becomes 0xF600, then D800 + 0x3D and DC00 + 0x200, which is
            // D83D DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            afterLead = false;
        } else {
            out += static_cast<char16_t>(c);
            afterLead = isLead(c);
        }
        i += length;
    }
    return out;
}

} // namespace winsys::win32
