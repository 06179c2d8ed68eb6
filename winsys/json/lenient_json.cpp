// SPDX-License-Identifier: MIT
// lenient_json.cpp: bytes that are not UTF-8 carried through the JSON parser and put back.
#include "lenient_json.h"

#include "text/utf8.h"

#include <string>
#include <utility>
#include <vector>

namespace winsys::json {

namespace {

// The parser takes valid UTF-8 only, so a stray byte b inside a string is carried through it
// as two characters: the mark U+FFFF, then U+0100 + b. A real U+FFFF in the text, raw or
// written as \uFFFF, is doubled on the way in. Afterwards the mark is never alone: it is
// followed either by a second mark (one real U+FFFF) or by a carried byte, so no character of
// the text, in any plane, can be taken for a byte.
constexpr char32_t kMark = 0xFFFF;
constexpr char32_t kByteBase = 0x100;
constexpr char kMarkUtf8[] = "\xEF\xBF\xBF";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether text holds "\uFFFF" (any case) at i.
bool escapedMarkAt(std::string_view text, std::size_t i) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    for (std::size_t k = i + 2; k < i + 6; ++k)
        if (hexDigit(text[k]) != 15) return false;
    return true;
}

std::string carry(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool inString = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (!inString || c == '"') {
            // Outside strings JSON is ASCII: anything else there stays for the parser to refuse.
            if (c == '"') inString = !inString;
            out += c;
            ++i;
        } else if (c == '\\') {
            const std::size_t n = escapedMarkAt(text, i) ? 6 : 2;
            const std::string_view escape = text.substr(i, n);
            out += escape;
            if (n == 6) out += escape;
            i += escape.size();
        } else if (const std::size_t n = text::sequenceAt(text, i)) {
            const std::string_view character = text.substr(i, n);
            out += character;
            if (character == kMarkUtf8) out += character;
            i += n;
        } else {
            text::append(out, kMark);
            text::append(out, kByteBase + static_cast<unsigned char>(c));
            ++i;
        }
    }
    return out;
}

// Whether s holds the mark, and so needs restore().
bool marked(const std::string& s) {
    return s.find(kMarkUtf8) != std::string::npos;
}

// The carried bytes and the doubled marks of a parsed string, back as they were.
std::string restore(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = s.find(kMarkUtf8, i);
        if (at == std::string::npos) break;
        out.append(s, i, at - i);
        i = at + 3;
        const std::size_t n = text::sequenceAt(s, i);
        const std::u32string next = n ? text::decode(std::string_view(s).substr(i, n)) : U"";
        if (next == std::u32string(1, kMark)) {
            out += kMarkUtf8;
            i += n;
        } else if (next.size() == 1 && next[0] >= kByteBase && next[0] < kByteBase + 0x100) {
            out += static_cast<char>(next[0] - kByteBase);
            i += n;
        } else {
            out += kMarkUtf8; // not made by carry(); kept as it came
        }
    }
    out.append(s, i);
    return out;
}

// Every string of the document, keys included, restored; without recursion, so that no
// nesting a peer sends can exhaust the stack.
void restoreAll(Json& root) {
    std::vector<Json*> pending{&root};
    while (!pending.empty()) {
        Json& v = *pending.back();
        pending.pop_back();
        if (v.is_string()) {
            auto& s = v.get_ref<std::string&>();
            if (marked(s)) s = restore(s);
        } else if (v.is_array()) {
            for (Json& item : v)
                pending.push_back(&item);
        } else if (v.is_object()) {
            bool keys = false;
            for (const auto& item : v.items())
                keys = keys || marked(item.key());
            if (keys) {
                Json rebuilt = Json::object();
                for (auto& item : v.items())
                    rebuilt[restore(item.key())] = std::move(item.value());
                v = std::move(rebuilt);
            }
            for (auto& item : v.items())
                pending.push_back(&item.value());
        }
    }
}

} // namespace

std::optional<Json> parseLenient(std::string_view text) {
    if (text::isUtf8(text)) return parse(text);
    auto v = parse(carry(text));
    if (v) restoreAll(*v);
    return v;
}

} // namespace winsys::json
