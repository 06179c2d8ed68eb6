// SPDX-License-Identifier: MIT
// text.h: the form's UTF-8 texts and Windows' UTF-16 ones, converted at the boundary.
#pragma once

#include <string>
#include <string_view>

namespace win32ui {

// UTF-16 for a text of the form. WTF-8 (a title's unpaired surrogates) comes back as it went
// out; any other byte that starts no character shows as U+FFFD.
std::wstring wide(std::string_view text);
// The WTF-8 form of a Windows text: UTF-8 for valid UTF-16, lossless for any other.
std::string narrow(std::wstring_view text);

} // namespace win32ui
