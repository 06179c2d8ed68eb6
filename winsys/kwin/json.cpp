// json.cpp: a strict recursive-descent JSON reader and an ASCII-only string literal writer.
#include "json.h"

#include "text/utf8.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace winsys::kwin::json {

// Only an Object looks its key up; any other kind, a Null from a bare `null` included, gives null,
// so string(), num() and flag() below need no check of their own.
const Value* Value::get(const std::string& key) const {
    if (kind != Kind::Object) return nullptr;
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
}

// No conversion is tried: a member holding the number 5 read with string() gives fallback, not
// "5".
std::string Value::string(const std::string& key, const std::string& fallback) const {
    const Value* v = get(key);
    return v && v->kind == Kind::String ? v->text : fallback;
}

double Value::num(const std::string& key, double fallback) const {
    const Value* v = get(key);
    return v && v->kind == Kind::Number ? v->number : fallback;
}

bool Value::flag(const std::string& key, bool fallback) const {
    const Value* v = get(key);
    return v && v->kind == Kind::Bool ? v->boolean : fallback;
}

namespace {

// One cursor, at_, walks the text; each reading method starts with at_ on the first character of
// its part and leaves it just past that part, or returns false with at_ anywhere, after which the
// whole parse fails. s_ is a reference, so the text must outlive the Reader.
class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    // A value followed by anything but blanks is refused, so "{} x" gives nullopt.
    std::optional<Value> document() {
        Value v;
        if (!value(v, 0)) return std::nullopt;
        blanks();
        if (at_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    // The outermost value has depth 0 and each member or item one more than its container, so
    // recursion stops after 32 levels instead of letting a deeply nested answer exhaust the stack.
    static constexpr int kMaxDepth = 32;

    void blanks() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    // Only a prefix is matched: in "truex" the x is left for the caller, which refuses it as a
    // separator or as trailing text.
    bool word(const char* w) {
        const std::string_view want(w);
        if (s_.compare(at_, want.size(), want) != 0) return false;
        at_ += want.size();
        return true;
    }

    // The kind is set before reading; a null leaves kind Null, and anything not starting with '-'
    // or a digit falls to number(), which refuses it.
    bool value(Value& v, int depth) {
        if (depth > kMaxDepth) return false;
        blanks();
        if (at_ >= s_.size()) return false;
        switch (s_[at_]) {
        case '{':
            return object(v, depth);
        case '[':
            return array(v, depth);
        case '"':
            v.kind = Value::Kind::String;
            return string(v.text);
        case 't':
            v.kind = Value::Kind::Bool;
            v.boolean = true;
            return word("true");
        case 'f':
            v.kind = Value::Kind::Bool;
            return word("false");
        case 'n':
            return word("null");
        default:
            return number(v);
        }
    }

    // A repeated key keeps its last value, since each member is assigned over the earlier one. A
    // trailing comma, as in {"a":1,}, fails because after ',' a '"' must follow.
    bool object(Value& v, int depth) {
        v.kind = Value::Kind::Object;
        ++at_;
        blanks();
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            blanks();
            std::string key;
            if (at_ >= s_.size() || s_[at_] != '"' || !string(key)) return false;
            blanks();
            if (at_ >= s_.size() || s_[at_++] != ':') return false;
            Value member;
            if (!value(member, depth + 1)) return false;
            v.fields[key] = std::move(member);
            blanks();
            if (at_ >= s_.size()) return false;
            const char c = s_[at_++];
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }

    // A trailing comma, as in [1,], fails because ']' reaches number() as a value.
    bool array(Value& v, int depth) {
        v.kind = Value::Kind::Array;
        ++at_;
        blanks();
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            Value item;
            if (!value(item, depth + 1)) return false;
            v.items.push_back(std::move(item));
            blanks();
            if (at_ >= s_.size()) return false;
            const char c = s_[at_++];
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }

    // Exactly four hex digits of either case, e.g. "00e9" gives 0xE9.
    bool hex4(std::uint32_t& out) {
        if (at_ + 4 > s_.size()) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[at_++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Characters other than escapes are copied byte for byte, so text that is not UTF-8 passes
    // through unchanged; raw control bytes below 0x20 are refused, and text that ends before the
    // closing quote falls out of the loop as a failure.
    bool string(std::string& out) {
        ++at_; // the opening quote
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) return false;
            const char e = s_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp)) return false;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    // A high surrogate pairs with a following low one; alone it stands for
                    // nothing a title can hold.
                    std::uint32_t low = 0;
                    // When no low surrogate follows, at_ goes back so the next escape is read on
                    // its own.
                    const std::size_t back = at_;
                    if (s_.compare(at_, 2, "\\u") == 0 && (at_ += 2, hex4(low)) && low >= 0xDC00 &&
                        low < 0xE000) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        at_ = back;
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    // A low surrogate with no high one before it also becomes U+FFFD.
                    cp = 0xFFFD;
                }
                text::append(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // The number's span is checked by hand against JSON's grammar (a digit is required after '-',
    // after '.' and in an exponent), then from_chars converts exactly that span.
    bool number(Value& v) {
        const std::size_t start = at_;
        if (at_ < s_.size() && s_[at_] == '-') ++at_;
        auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9')
                ++at_;
            return at_ > from;
        };
        if (!digits()) return false;
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (!digits()) return false;
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
            if (!digits()) return false;
        }
        v.kind = Value::Kind::Number;
        // A value beyond double's range, such as 1e999, makes from_chars report an error, so the
        // parse fails instead of storing infinity.
        const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + at_, v.number);
        return ec == std::errc() && end == s_.data() + at_;
    }

    const std::string& s_;
    std::size_t at_ = 0;
};

} // namespace

// The Reader refers to text, which lives until this call returns.
std::optional<Value> parse(const std::string& text) {
    return Reader(text).document();
}

std::string quote(const std::string& text) {
    std::string out = "\"";
    char esc[16];
    for (const char32_t cp : text::decode(text)) {
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(cp));
            out += esc;
        } else {
            // The 20 bits above 0x10000 split into a high and a low half of 10 bits each, one per
            // surrogate.
            const std::uint32_t v = cp - 0x10000;
            std::snprintf(esc, sizeof esc, "\\u%04x\\u%04x",
                          static_cast<unsigned>(0xD800 + (v >> 10)),
                          static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
            out += esc;
        }
    }
    out += '"';
    return out;
}

} // namespace winsys::kwin::json
