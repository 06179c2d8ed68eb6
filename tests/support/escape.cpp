// SPDX-License-Identifier: MIT
// escape.cpp: the test helpers' line protocol: escaping, options and answers.
#include "escape.h"

#include <sstream>

namespace testsupport {

namespace {
// Accepts both upper- and lower-case hex digits; any other character gives -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

// At most three output bytes per input byte; for example a space becomes %20 and UTF-8 "é" becomes
// %C3%A9.
std::string escape(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first: byte 0xAB gives 'A' then 'B'.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string unescape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Needs two characters after '%', so "x%4" at the end, or "%G1", is copied unchanged,
        // while "%41" gives 'A'.
        const int high = value[i] == '%' && i + 2 < value.size() ? hexValue(value[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(value[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::map<std::string, std::string> options(std::istream& words) {
    std::map<std::string, std::string> out;
    // Words are split on whitespace, so a value can hold a space only as %20; a key that appears
    // twice keeps its last value.
    for (std::string word; words >> word;) {
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            out[word] = std::string(1, '1'); // assigning "1" trips GCC 12's -Wrestrict
        else
            out[word.substr(0, eq)] = unescape(word.substr(eq + 1));
    }
    return out;
}

std::optional<std::vector<long long>> okNumbers(const std::string& answer) {
    if (answer.compare(0, 2, "ok") != 0) return std::nullopt;
    std::istringstream words(answer.substr(2));
    std::vector<long long> numbers;
    // Reading stops at the first word that is not a number; a bare "ok" gives an empty vector,
    // unlike a non-"ok" answer, which gives nullopt.
    for (long long n; words >> n;)
        numbers.push_back(n);
    return numbers;
}

} // namespace testsupport
