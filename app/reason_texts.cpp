// SPDX-License-Identifier: MIT
// reason_texts.cpp: the sentences of each reason's code.
#include "reason_texts.h"

using Code = winsys::Reason::Code;

// Maps each code to its own Japanese sentence and never reads r.detail, so the box uses the
// program's words even where the console shows the backend's. A missing peer is named with the
// generic word for window system.
std::string reasonText(const winsys::Reason& r) {
    // A peer's name is its own in either language; the program names it when a backend did not.
    const std::string peer = r.peer.empty() ? std::string("ウィンドウシステム") : r.peer;
    switch (r.code) {
    case Code::none:
        return {};
    case Code::noDisplay:
        // The X display codes name X directly and ignore peer, as do the GNOME extension codes
        // below.
        return "X ディスプレイがありません（環境変数 DISPLAY が設定されていません）";
    case Code::notOpened:
        return peer + " に接続できませんでした";
    case Code::notThisSession:
        return peer + " のセッションではありません（そのソケットを示す設定がありません）";
    case Code::displayUnreachable:
        return "X ディスプレイに接続できませんでした（X サーバーが応答しません）";
    case Code::socketRefused:
        return peer + " のソケットに応答がありませんでした";
    case Code::peerOfAnotherUser:
        return peer + " のソケットは別のユーザーのものなので、使いませんでした";
    case Code::protocolWrong:
        return peer + " の応答が想定と違いました";
    case Code::interfaceMissing:
        return peer +
               " は応答しましたが、ウィンドウを扱う機能がありません（プラグインが読み込まれて"
               "いません）";
    case Code::displayLost:
        return "X サーバーとの接続が切れました";
    case Code::peerLost:
        return peer + " との接続が切れました";
    case Code::titleNotUtf8:
        return peer + " がウィンドウの一覧を返しませんでした（タイトルが UTF-8 でないウィンドウが"
                      "あると返しません）";
    case Code::scriptUnanswered:
        return peer + " がウィンドウの一覧を返しませんでした（スクリプトが拒否されたか、応答が"
                      "ありません）";
    case Code::extensionAbsent:
        return "GNOME Shell の拡張機能が動いていません（無効にされたか、画面がロックされていま"
               "す）";
    case Code::extensionRefused:
        return "GNOME Shell の拡張機能がこのプログラムに答えませんでした（サンドボックスの中の"
               "プログラムには答えません）";
    case Code::extensionUnlisted:
        return "GNOME Shell の拡張機能がウィンドウの一覧を返しませんでした";
    }
    // Reached only for a value outside the listed codes, which gives an empty sentence.
    return {};
}

// Code::none is checked before detail, so a none reason with a detail still gives an empty line.
// For any other code a non-empty detail wins over the code's words: notOpened with detail "socket
// refused" returns "socket refused".
std::string reasonConsole(const winsys::Reason& r) {
    if (r.code == Code::none) return {};
    if (!r.detail.empty()) return r.detail;
    const std::string peer = r.peer.empty() ? std::string("the window system") : r.peer;
    switch (r.code) {
    // Already returned above; listed so the switch names every code.
    case Code::none:
        break;
    case Code::noDisplay:
        return "no X display (DISPLAY is not set)";
    case Code::notOpened:
        return peer + " could not be reached";
    case Code::notThisSession:
        return "this is no " + peer + " session (nothing names its socket)";
    case Code::displayUnreachable:
        return "the X display does not answer";
    case Code::socketRefused:
        return "nothing answers on " + peer + "'s socket";
    case Code::peerOfAnotherUser:
        return peer + "'s socket belongs to another user; it is not believed";
    case Code::protocolWrong:
        return peer + " does not answer as expected";
    case Code::interfaceMissing:
        return peer + " answers, but offers no window interface (a plugin is not loaded)";
    case Code::displayLost:
        return "the connection to the X server was lost";
    case Code::peerLost:
        return "the connection to " + peer + " was lost";
    case Code::titleNotUtf8:
        return peer + " gave no list of windows while a title is not UTF-8";
    case Code::scriptUnanswered:
        return peer + " did not answer the listing script";
    case Code::extensionAbsent:
        return "the GNOME Shell extension does not answer";
    case Code::extensionRefused:
        return "the GNOME Shell extension did not answer this program";
    case Code::extensionUnlisted:
        return "the GNOME Shell extension gave no list of windows";
    }
    // Reached only for a code outside the listed ones.
    return {};
}
