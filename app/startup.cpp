// SPDX-License-Identifier: MIT
// startup.cpp: application title, style, font mapping, the font configuration read ahead, and the
// main window's X11 class.
#include "startup.h"

#include "winsys/identity.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QWidget>

#include <fontconfig/fontconfig.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

// Parsing the system's font configuration takes the better part of 10 ms; Qt's own
// FcInit() then finds it done. fontconfig sets up its configuration atomically, so even a
// concurrent call from Qt is safe.
FontConfigPreload::FontConfigPreload() {
    try {
        reader_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration itself when it first needs it.
    }
}

void FontConfigPreload::wait() {
    if (reader_.joinable()) reader_.join();
}

void prepareApplication() {
    QApplication::setApplicationName(QStringLiteral("Tolvarinsketta"));
    // On Wayland the desktop file name is the windows' app id, which the compositor reports
    // as their class: the backends know the utility's own windows by it.
    const std::string_view appId = winsys::kOwnIdentity.appId;
    QGuiApplication::setDesktopFileName(
        QString::fromLatin1(appId.data(), static_cast<qsizetype>(appId.size())));
    // The form is laid out for captions drawn on the group frames, as this style does.
    QApplication::setStyle(QStringLiteral("Windows"));
    // The form asks for a Windows font; these proportional Japanese gothics have its metrics.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                                QStringLiteral("Noto Sans CJK JP")});
}

void setWindowClass(QWidget& window) {
    // What task bars and icons show for the program: the application title.
    window.setWindowIconText(QApplication::applicationName());
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    // WM_CLASS is the instance and the class, each ended by a NUL.
    std::string wmClass(winsys::kOwnIdentity.instanceName);
    wmClass += '\0';
    wmClass += winsys::kOwnIdentity.className;
    wmClass += '\0';
    xcb_icccm_set_wm_class(x11->connection(), static_cast<xcb_window_t>(window.winId()),
                           static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
}
