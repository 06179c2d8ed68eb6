// SPDX-License-Identifier: MIT
// winsys_probe.h: short ways for tests to read the installed backend through winsys's own calls.
#pragma once

#include "winsys/winsys.h"

#include <string>
#include <vector>

namespace testsupport {

// GetWindowTextA into a buffer of maxCount bytes filled with a marker; the bytes it wrote. A
// read that returns a bad count, leaves no terminating NUL or writes past maxCount fails the
// test.
std::string text(winsys::Handle w, int maxCount = 4096);
// GetClassNameA, read and checked the same way.
std::string classOf(winsys::Handle w, int maxCount = 257);
// Every handle EnumWindows hands its callback, in its order; an EnumWindows that fails fails
// the test.
std::vector<winsys::Handle> enumerated();
// Those of mine that EnumWindows lists, in its order.
std::vector<winsys::Handle> enumeratedAmong(const std::vector<winsys::Handle>& mine);
// A rectangle as failure messages print it: "(left,top)-(right,bottom)".
std::string show(const winsys::Rect& r);

} // namespace testsupport
