// SPDX-License-Identifier: MIT
// display.cpp: the list's replacement rules, the command line's escapes and a small case folding.
#include "text/display.h"

#include "text/utf8.h"

namespace text {

namespace {
// Turns title bytes into the list's drawable form and the command line's escaped form, and folds
// letters for prefix matching. Both title functions walk the text per UTF-8 sequence through
// utf8.h. forDisplay decodes the whole text and swaps unsafe code points for others. escapedTitle
// keeps valid sequences as their bytes and writes an escape for each control or invalid byte. fold
// maps one code point at a time, and startsWithFolded applies it pair by pair.
bool isDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Writes the low digits hex digits of value, most significant first with zeros in front, so 0x1B
// with 2 gives "1b" and 0x85 with 4 gives "0085"; higher bits are dropped.
void appendHex(std::string& out, unsigned value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}
} // namespace

std::string forDisplay(std::string_view bytes) {
    std::u32string points = decode(bytes);
    for (char32_t& c : points) {
        if (c < 0x20)
            c = 0x2400 + c; // the control pictures block
        else if (c == 0x7F)
            c = 0x2421;
        else if ((c >= 0x80 && c < 0xA0) || isDirectionControl(c))
            c = 0xFFFD;
    }
    return encode(points);
}

std::string escapedTitle(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = sequenceAt(bytes, at);
        const auto byte = static_cast<unsigned char>(bytes[at]);
        // A byte that starts no valid sequence is escaped alone and the walk resumes at the next
        // byte, so 0xC3 before '(' gives \xc3 and then '('.
        if (n == 0) {
            out += "\\x";
            appendHex(out, byte, 2);
            ++at;
            continue;
        }
        const std::u32string point = decode(bytes.substr(at, n));
        const char32_t c = point.empty() ? 0 : point.front();
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            appendHex(out, static_cast<unsigned>(c), 2);
        } else if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
            out += "\\u";
            appendHex(out, static_cast<unsigned>(c), 4);
        } else {
            out.append(bytes.substr(at, n));
        }
        at += n;
    }
    return out;
}

char32_t fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c < 0xC0) return c;
    // 0xC0..0xDE move up by 0x20 (0xC9 to 0xE9); 0xD7 has no small form, and 0xDF..0xFF fall
    // through and stay as they are.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20; // À..Þ, but not ×
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capitals and small letters side by side.
        if (c == 0x178) return 0xFF;
        // In these two ranges capitals are odd, so 0x141 gives 0x142; elsewhere in the block they
        // are even, so 0x100 gives 0x101, and a small letter keeps its value.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (oddCapitals) return c % 2 == 1 ? c + 1 : c;
        return c % 2 == 0 ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20; // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;               // Cyrillic А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;               // Ѐ..Џ
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;             // full-width Ａ..Ｚ
    return c;
}

// An empty prefix always matches; the comparison goes index by index, so a prefix longer than
// whole cannot match.
bool startsWithFolded(std::u32string_view whole, std::u32string_view prefix) {
    if (prefix.size() > whole.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (fold(whole[i]) != fold(prefix[i])) return false;
    return true;
}

} // namespace text
