// SPDX-License-Identifier: MIT
// text.cpp: UTF-8 and UTF-16 through the lossless WTF-8 conversion.
#include "ui/win32/text.h"

#include "text/wtf8.h"

#include <windows.h>

namespace win32ui {

std::wstring wide(std::string_view text) {
    if (const auto units = text::utf16FromWtf8(text)) return {units->begin(), units->end()};
    // Not WTF-8: Windows' own decoder replaces what it cannot read.
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

std::string narrow(std::wstring_view text) {
    return text::wtf8FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

} // namespace win32ui
