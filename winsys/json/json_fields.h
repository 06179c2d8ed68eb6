// SPDX-License-Identifier: MIT
// json_fields.h: typed reads of the members of a peer's JSON answer that refuse, never throw.
#pragma once

#include "winsys/winsys.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace winsys::json {

using Json = nlohmann::json;

// The text parsed, or nullopt for text that is no JSON. Never throws: a peer's answer is data.
inline std::optional<Json> parse(std::string_view text) {
    Json v = Json::parse(text, nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

// A member of an object, or null when v is no object or has no such member.
inline const Json* member(const Json& v, const char* key) {
    if (!v.is_object()) return nullptr;
    const auto it = v.find(key);
    return it != v.end() ? &*it : nullptr;
}

// Each read below gives the member when it is there and of the kind asked for, else nullopt.
inline std::optional<std::string> text(const Json& v, const char* key) {
    const Json* m = member(v, key);
    if (!m || !m->is_string()) return std::nullopt;
    return m->get_ref<const std::string&>();
}
inline std::optional<bool> flag(const Json& v, const char* key) {
    const Json* m = member(v, key);
    if (!m || !m->is_boolean()) return std::nullopt;
    return m->get<bool>();
}
// Any JSON number, as a double.
inline std::optional<double> number(const Json& v, const char* key) {
    const Json* m = member(v, key);
    if (!m || !m->is_number()) return std::nullopt;
    return m->get<double>();
}
// A whole number that fits 64 signed bits; a fraction or a larger one is refused.
inline std::optional<std::int64_t> integer(const Json& v, const char* key) {
    const Json* m = member(v, key);
    if (!m) return std::nullopt;
    if (m->is_number_unsigned()) {
        const auto u = m->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (!m->is_number_integer()) return std::nullopt;
    return m->get<std::int64_t>();
}
// A process id: a whole number from 1 to 2^31 - 1, what a pid_t holds; nullopt for anything
// else (a window system's -1 or 0 for "unknown" included).
inline std::optional<std::uint32_t> processId(const Json& v, const char* key) {
    const auto n = integer(v, key);
    if (!n || *n <= 0 || *n > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}
// An array or object member, or null.
inline const Json* array(const Json& v, const char* key) {
    const Json* m = member(v, key);
    return m && m->is_array() ? m : nullptr;
}
inline const Json* object(const Json& v, const char* key) {
    const Json* m = member(v, key);
    return m && m->is_object() ? m : nullptr;
}

// A coordinate a peer sent, rounded and saturated to 32 bits; 0 for one that is no number.
inline std::int32_t toInt32(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lround(v));
}
inline std::int32_t toInt32(std::int64_t v) {
    return saturated(v);
}

// The frame of an object with x, y, width and height members, every edge saturated: no sum of
// a peer's numbers overflows. Whole numbers only, as sway, i3 and Wayfire write them: a member
// that is absent, of another kind or a fraction reads as 0.
inline Rect rectOfIntegers(const Json& v) {
    const std::int32_t x = toInt32(integer(v, "x").value_or(0));
    const std::int32_t y = toInt32(integer(v, "y").value_or(0));
    return {x, y, farEdge(x, toInt32(integer(v, "width").value_or(0))),
            farEdge(y, toInt32(integer(v, "height").value_or(0)))};
}
// The same for peers whose geometry may be fractional (KWin's scaled frames): any number,
// rounded.
inline Rect rectOf(const Json& v) {
    const std::int32_t x = toInt32(number(v, "x").value_or(0));
    const std::int32_t y = toInt32(number(v, "y").value_or(0));
    return {x, y, farEdge(x, toInt32(number(v, "width").value_or(0))),
            farEdge(y, toInt32(number(v, "height").value_or(0)))};
}

} // namespace winsys::json
