// SPDX-License-Identifier: MIT
// lenient_json.h: a peer's JSON answer read whole, strings holding bytes that are not UTF-8.
#pragma once

#include "winsys/json/json_fields.h"

#include <optional>
#include <string_view>

namespace winsys::json {

// The text parsed, or nullopt for text that is no JSON. Compositors copy titles and classes
// into their answers as programs set them, and an X11 program may set bytes that are not
// UTF-8, which a JSON parser refuses; here each such byte inside a string comes out as that
// same byte, and every character comes out as itself, whichever it is. Text that is UTF-8
// throughout is parsed as parse() does. Never throws.
std::optional<Json> parseLenient(std::string_view text);

} // namespace winsys::json
