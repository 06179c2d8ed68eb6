// SPDX-License-Identifier: MIT
// escape.h: the %XX escaping of the test helpers' line protocol, so that a value may hold
// spaces, line breaks and any byte.
#pragma once

#include <string>

namespace testsupport {

// Every byte that is not an ASCII letter or digit becomes %XX (upper-case hex).
std::string escape(const std::string& bytes);

// The bytes an escaped value stands for. A '%' not followed by two hex digits stays as it is.
std::string unescape(const std::string& value);

} // namespace testsupport
