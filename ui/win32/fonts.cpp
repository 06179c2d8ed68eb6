// SPDX-License-Identifier: MIT
// fonts.cpp: asks GDI which families exist, and makes the form's font for a DPI.
#include "ui/win32/fonts.h"

#include <cwchar>

namespace win32ui {

namespace {

int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one is enough
}

bool installed(const std::wstring& family) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(query.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &query, noteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

} // namespace

std::wstring chooseFontFamily(const std::wstring& wanted) {
    if (installed(wanted)) return wanted;
    for (const wchar_t* family : {L"Yu Gothic UI", L"Meiryo UI", L"MS UI Gothic"})
        if (installed(family)) return family;
    return wanted;
}

HFONT createFont(const std::wstring& family, int pixelHeightAt96, UINT dpi) {
    LOGFONTW font{};
    // Negative: the characters' own height, without the internal leading, as a pixel size is.
    font.lfHeight = -MulDiv(pixelHeightAt96, static_cast<int>(dpi), 96);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    wcsncpy(font.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

} // namespace win32ui
