// SPDX-License-Identifier: MIT
// win32_main.cpp: start-up on Windows: the Win32 backend, the Win32 widget set, the main window,
// the message loop.
#include "app/refresh_notice.h"
#include "ui/Unit1.h"
#include "ui/win32/text.h"
#include "ui/win32/win32_widget_set.h"
#include "winsys/win32/win32_backend.h"

#include <windows.h>

#include <exception>
#include <memory>

namespace {
// The application title: message boxes carry it, as the task bar shows the form's caption.
constexpr wchar_t kTitle[] = L"Tolvarinsketta";
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        winsys::install(
            std::make_unique<RefreshNotice>(std::make_unique<winsys::win32::Win32Backend>()));
        Win32WidgetSet widgets(kTitle);
        installWidgetSet(&widgets);
        THauptform form;
        form.Show();
        const int status = Win32WidgetSet::run();
        installWidgetSet(nullptr);
        return status;
    } catch (const std::exception& error) {
        // No console on a GUI program: the reason is shown, then the program ends.
        MessageBoxW(nullptr, win32ui::wide(error.what()).c_str(), kTitle, MB_OK | MB_ICONSTOP);
        return 1;
    }
}
