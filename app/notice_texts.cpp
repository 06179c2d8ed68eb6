// SPDX-License-Identifier: MIT
// notice_texts.cpp: the start-up notices' words.
#include "notice_texts.h"

#include "winsys/gnome/shell_bus.h"

// Each case fills both texts; SessionNotice::none leaves both empty, and callers take an empty
// text to mean there is nothing to say.
NoticeText sessionNoticeText(SessionNotice notice) {
    NoticeText t;
    switch (notice) {
    case SessionNotice::none:
        break;
    case SessionNotice::gnomeExtensionMissing: {
        // The command is built once from the extension's UUID and put into both languages, so the
        // console and the box always name the same command.
        const std::string enable =
            std::string("gnome-extensions enable ") + winsys::gnome::kExtensionUuid;
        t.console = "GNOME Shell's window interface for this utility is not running, so only "
                    "XWayland windows are listed. To list and resize every window, run\n  " +
                    enable + "\nand log out and in again once (GNOME Shell 43 or later).";
        t.box = "GNOME Shell の拡張機能が動いていないため、XWayland のウィンドウだけが一覧に表示"
                "されます。\nすべてのウィンドウを扱うには、次のコマンドで拡張機能を有効にし、一度"
                "ログアウトしてログインし直してください（GNOME Shell 43 以降）。\n\n" +
                enable;
        break;
    }
    case SessionNotice::wayfireIpcMissing: {
        // Wayfire reads its ini again when it changes, and loads the plugins then.
        const std::string line = "plugins = ... ipc ipc-rules";
        t.console = "Wayfire's ipc and ipc-rules plugins are not loaded, so only XWayland windows "
                    "are listed. To list and resize every window, add both to the plugins line "
                    "of the [core] section in ~/.config/wayfire.ini:\n  " +
                    line + "\nand start the utility again.";
        t.box = "Wayfire の ipc と ipc-rules のプラグインが読み込まれていないため、XWayland の"
                "ウィンドウだけが一覧に表示されます。\nすべてのウィンドウを扱うには、"
                "~/.config/wayfire.ini の [core] セクションにある plugins の行に両方を加え、"
                "このユーティリティを起動し直してください。\n\n" +
                line;
        break;
    }
    case SessionNotice::xwaylandOnly:
        t.console = "this Wayland session offers no window interface the utility knows (KWin's, "
                    "sway's, Wayfire's or its GNOME Shell extension's), so only X11 programs' "
                    "windows, through XWayland, are listed and resized.";
        t.box =
            "この Wayland デスクトップには、ほかのプログラムのウィンドウを一覧にしたり大きさ"
            "を変えたりするための、このユーティリティが使えるしくみがありません。そのため、"
            "XWayland で動いている X11 のプログラムのウィンドウだけが一覧に表示されます。\n"
            "（すべてのウィンドウを扱えるのは KDE Plasma、GNOME（拡張機能）、sway、Wayfire です）";
        break;
    }
    return t;
}

// The console text is the choice's error unchanged. The box opens one of three ways: a value was
// wanted but no backend was tried (e.g. wanted "foo", failed empty: the value names no window
// system), a wanted backend was tried and failed, or nothing was wanted.
NoticeText startFailureText(const BackendChoice& choice) {
    NoticeText t;
    t.console = choice.error;
    if (!choice.wanted.empty() && choice.failed.empty())
        t.box = "環境変数 TOLVARINSKETTA_BACKEND の値「" + choice.wanted +
                "」はどのウィンドウシステムも指していません。";
    else if (!choice.wanted.empty())
        t.box = "環境変数 TOLVARINSKETTA_BACKEND で指定された「" + choice.wanted +
                "」に接続できませんでした。";
    else
        t.box = "このデスクトップでウィンドウを扱う方法が見つかりませんでした。";
    t.box += "\nTolvarinsketta を終了します。";
    // Each tried backend gets its own line with its name and reason. With none tried, the box
    // falls back to the error text, so the box always carries a reason.
    if (!choice.failed.empty()) {
        t.box += "\n\n試したもの：";
        for (const FailedBackend& f : choice.failed)
            t.box += "\n・" + f.name + "：" + f.reason;
    } else {
        t.box += "\n\n" + choice.error;
    }
    return t;
}
