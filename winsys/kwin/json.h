// json.h: the little JSON the KWin scripts answer with, and safe JSON string literals for them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace winsys::kwin::json {

// One parsed JSON value. Numbers are doubles, as in the scripts that produce them.
struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text; // UTF-8
    std::vector<Value> items;
    std::map<std::string, Value> fields;

    // The member of an object, or null when there is none.
    const Value* get(const std::string& key) const;
    // The member's value when it has the kind asked for, else fallback.
    std::string string(const std::string& key, const std::string& fallback = {}) const;
    double num(const std::string& key, double fallback = 0) const;
    bool flag(const std::string& key, bool fallback = false) const;
};

// Parses a whole JSON text; none for anything malformed, nested too deep or followed by
// more than white space.
std::optional<Value> parse(const std::string& text);

// A JSON string literal of text that is plain ASCII whatever text holds, so it reads the
// same in any script engine and any file encoding: quotes, backslashes, control and all
// non-ASCII characters are escaped; bytes that are not UTF-8 become U+FFFD.
std::string quote(const std::string& text);

} // namespace winsys::kwin::json
