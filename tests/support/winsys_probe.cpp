// SPDX-License-Identifier: MIT
// winsys_probe.cpp: the installed backend read through winsys's own calls, each read also checking
// that the call kept to its buffer.
#include "winsys_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace testsupport {

using winsys::Handle;

namespace {
// Reads through call (GetWindowTextA or GetClassNameA) into a buffer with a guard byte past
// maxCount, checking the count, the NUL and the guard.
template <typename Call> std::string readBounded(Call call, Handle w, int maxCount) {
    std::vector<char> buffer(static_cast<std::size_t>(std::max(maxCount, 0)) + 8, 'z');
    const int n = call(w, buffer.data(), maxCount);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, std::max(maxCount, 1));
    if (n < 0 || n >= std::max(maxCount, 1)) return {};
    if (maxCount > 0) {
        EXPECT_EQ(buffer[static_cast<std::size_t>(n)], '\0') << "no terminating NUL";
    }
    EXPECT_EQ(buffer[static_cast<std::size_t>(std::max(maxCount, 0))], 'z')
        << "written past maxCount";
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}
} // namespace

std::string text(Handle w, int maxCount) {
    return readBounded(winsys::GetWindowTextA, w, maxCount);
}

std::string classOf(Handle w, int maxCount) {
    return readBounded(winsys::GetClassNameA, w, maxCount);
}

std::vector<Handle> enumerated() {
    std::vector<Handle> out;
    EXPECT_TRUE(winsys::EnumWindows(
        [](Handle w, std::intptr_t p) {
            reinterpret_cast<std::vector<Handle>*>(p)->push_back(w);
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&out)));
    return out;
}

std::vector<Handle> enumeratedAmong(const std::vector<Handle>& mine) {
    std::vector<Handle> out;
    for (Handle w : enumerated())
        if (std::find(mine.begin(), mine.end(), w) != mine.end()) out.push_back(w);
    return out;
}

std::string show(const winsys::Rect& r) {
    std::ostringstream s;
    s << "(" << r.Left << "," << r.Top << ")-(" << r.Right << "," << r.Bottom << ")";
    return s.str();
}

} // namespace testsupport
