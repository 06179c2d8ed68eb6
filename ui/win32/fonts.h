// SPDX-License-Identifier: MIT
// fonts.h: the form's font on Windows: the family the layout asks for, or a Japanese UI font
// where that one is missing, at the window's DPI.
#pragma once

#include <windows.h>

#include <string>

namespace win32ui {

// The family to draw with: wanted when the system has it, else the first installed of the
// Japanese UI fonts, else wanted again (GDI then maps it as it can).
std::wstring chooseFontFamily(const std::wstring& wanted);
// The family at a pixel height given for 96 dpi, scaled to dpi.
HFONT createFont(const std::wstring& family, int pixelHeightAt96, UINT dpi);

} // namespace win32ui
