// SPDX-License-Identifier: MIT
// escape.h: the test helpers' line protocol: the %XX escaping, so that a value may hold spaces,
// line breaks and any byte, and the reading of commands' options and of answers, the same on
// both ends for every helper.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Every byte that is not an ASCII letter or digit becomes %XX (upper-case hex).
std::string escape(const std::string& bytes);

// The bytes an escaped value stands for. A '%' not followed by two hex digits stays as it is.
std::string unescape(const std::string& value);

// A command's KEY=VALUE words to their end, each value unescaped; a word without "=" stands
// for KEY=1.
std::map<std::string, std::string> options(std::istream& words);

// The numbers after "ok" in a helper's answer; nothing when the answer is not "ok".
std::optional<std::vector<long long>> okNumbers(const std::string& answer);

} // namespace testsupport
