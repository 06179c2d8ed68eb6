// SPDX-License-Identifier: MIT
// resources_tests.cpp: the Windows program's resources take effect: a test program linked with
// them checks, from inside, what its manifest, version information and icon make of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::wstring selfPath() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string embeddedManifest() {
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found) return "";
    const HGLOBAL loaded = LoadResource(nullptr, found);
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(nullptr, found));
}

TEST(Resources, TheManifestGivesTheUtf8CodePage) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST(Resources, TheManifestGivesCommonControlsSix) {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_STANDARD_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    const HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    ASSERT_TRUE(comctl);
    // Version 6 lives in the side-by-side store, apart from system32's version 5 (whose
    // DllGetVersion wine's version 6 also answers, so the place is what tells them apart).
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(comctl, path, MAX_PATH);
    std::wstring place(path, n);
    CharLowerBuffW(place.data(), static_cast<DWORD>(place.size()));
    EXPECT_NE(place.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::wstring::npos)
        << std::string(place.begin(), place.end());
}

TEST(Resources, TheManifestMakesItPerMonitorAwareVersionTwo) {
    if (underWine()) {
        // Wine 8 makes every program per-monitor aware (version 1) and has no version 2, so
        // only the request can be checked here: the manifest the .exe carries asks for it.
        const std::string manifest = embeddedManifest();
        EXPECT_NE(manifest.find("<dpiAwareness"), std::string::npos);
        EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
        EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
        return;
    }
    EXPECT_TRUE(AreDpiAwarenessContextsEqual(GetThreadDpiAwarenessContext(),
                                             DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
}

TEST(Resources, VersionInformationSaysZeroPointTwo) {
    const std::wstring path = selfPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The project's version (CMake's), as the package and the installer name it.
    const DWORD version = MAKELONG(TOLVARINSKETTA_VERSION_MINOR, TOLVARINSKETTA_VERSION_MAJOR);
    EXPECT_EQ(fixed->dwFileVersionMS, version) << TOLVARINSKETTA_VERSION;
    EXPECT_EQ(fixed->dwProductVersionMS, version);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    for (const wchar_t* key : {L"ProductVersion", L"FileVersion"}) {
        wchar_t* value = nullptr;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\041104B0\\") + key;
        ASSERT_TRUE(
            VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_EQ(std::wstring(value), L"" TOLVARINSKETTA_VERSION);
    }
    wchar_t* name = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\041104B0\\ProductName",
                               reinterpret_cast<void**>(&name), &length));
    EXPECT_EQ(std::wstring(name), L"Tolvarinsketta");
}

TEST(Resources, TheIconHasEverySizeWindowsAsksFor) {
    for (int size : {16, 24, 32, 48, 256}) {
        HICON icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_TRUE(icon) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        EXPECT_EQ(bitmap.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    // The icon is the one from data/, not a blank: its middle is not all one colour.
    const HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 48, 48, 0));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 48, 48);
    SelectObject(dc, canvas);
    RECT all{0, 0, 48, 48};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, icon, 48, 48, 0, nullptr, DI_NORMAL);
    std::vector<COLORREF> seen;
    for (int y = 8; y < 40; y += 4)
        for (int x = 8; x < 40; x += 4)
            seen.push_back(GetPixel(dc, x, y));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](COLORREF c) { return c != seen[0]; }));
    DeleteDC(dc);
    DeleteObject(canvas);
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
}

} // namespace
