// SPDX-License-Identifier: MIT
// hostile_titles_test.cpp: real windows with markup, huge, invalid, NUL-holding, control and
// direction-changing titles, listed, shown, selected and resized through the main window.
#include "desktop_form.h"
#include "tests/support/escape.h"
#include "tests/support/x11_client.h"

#include <QSize>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

using namespace std::string_literals;
using x11test::Client;

namespace {

std::string times(int n, const std::string& piece) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

struct Case {
    const char* what;
    const char* property; // name: _NET_WM_NAME (UTF-8); wmname: WM_NAME as STRING (Latin-1)
    std::string title;    // the bytes the window carries
    std::string listed;   // the entry's bytes: up to the first NUL, at most 254, whole characters
    bool finds;           // whether selecting the entry finds the window
};

// Control, C1 and direction-changing characters never reach the screen as themselves.
bool plain(const QString& shown) {
    for (char32_t c : shown.toUcs4())
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return false;
    return true;
}

} // namespace

class HostileTitlesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(desktop_.open()); }
    void cleanupTestCase() { desktop_.close(); }

    void hostileTitlesAreShownPlainCutAndFound() {
        const std::string mib = "M" + times(349525, "あ"); // 1 MiB exactly
        QCOMPARE(mib.size(), std::size_t{1} << 20);
        const std::vector<Case> cases = {
            {"markup", "name", "<b>Bold</b> &amp; <i>it</i> <a href='x'>link</a>",
             "<b>Bold</b> &amp; <i>it</i> <a href='x'>link</a>", true},
            {"1 MiB, cut after 84 whole characters", "name", mib, "M" + times(84, "あ"), false},
            {"254 bytes, whole", "name", times(254, "a"), times(254, "a"), true},
            {"255 bytes, cut at 254", "name", times(255, "b"), times(254, "b"), false},
            {"2-byte character across the cut", "name", times(253, "c") + "é", times(253, "c"),
             false},
            {"3-byte character across the cut", "name", times(252, "d") + "€", times(252, "d"),
             false},
            {"4-byte character across the cut", "name", times(251, "e") + "😀", times(251, "e"),
             false},
            {"invalid UTF-8", "name", "bad \xFF\xFE \xC3( \xED\xA0\x80 \xF8\x88 end",
             "bad \xFF\xFE \xC3( \xED\xA0\x80 \xF8\x88 end", true},
            // A sequence cut short is no character: each of its bytes is one of its own, so
            // the cut keeps the lead byte, as it keeps a stray continuation byte.
            {"incomplete sequence at the cut", "name", times(253, "f") + "\xE3\x81",
             times(253, "f") + "\xE3", false},
            {"stray continuation bytes at the cut", "name", times(253, "g") + "\x80\x80",
             times(253, "g") + "\x80", false},
            {"embedded NUL", "name", "before\0after"s, "before", true},
            {"NUL after a short start of a long title", "name", "short one\0"s + times(400, "z"),
             "short one", true},
            {"control characters", "name",
             "tab\there\nline\rcr\x1b[31mred\x7f"
             "del",
             "tab\there\nline\rcr\x1b[31mred\x7f"
             "del",
             true},
            {"C1 controls", "name", "c1 \xC2\x85 \xC2\x9B end", "c1 \xC2\x85 \xC2\x9B end", true},
            {"direction overrides", "name",
             "\u202Egnp.exe\u202C and \u2066iso\u2069 \u200F\u061C end",
             "\u202Egnp.exe\u202C and \u2066iso\u2069 \u200F\u061C end", true},
            {"Latin-1 WM_NAME", "wmname", "caf\xE9 \xA0 \xFF", "café \u00A0 ÿ", true},
            {"WM_NAME with an embedded NUL", "wmname", "old\0client"s, "old", true},
        };

        Client client;
        std::vector<winsys::Handle> windows;
        for (const Case& c : cases) {
            const std::string answer = client.send("create "s + c.property + "=" +
                                                   testsupport::escape(c.title) + " w=300 h=200");
            QVERIFY2(answer.rfind("ok ", 0) == 0, c.what);
            windows.push_back(static_cast<winsys::Handle>(std::stoul(answer.substr(3))));
        }
        // A title that starts with NUL is empty, and a window without a title is not listed.
        QVERIFY(client.send("create name=%00hidden%20after%20NUL w=300 h=200").rfind("ok", 0) == 0);
        QCOMPARE(client.send("settle"), "ok"s);

        desktop_.refresh();
        TListBox& list = desktop_.list();
        for (int i = 0; i < list.count(); ++i) {
            const std::string bytes = list.entry(i);
            QVERIFY(!bytes.empty());
            QVERIFY2(bytes.find("hidden after") == std::string::npos, bytes.c_str());
            QVERIFY(bytes.find('\0') == std::string::npos);
            QVERIFY(bytes.size() <= 254);
            QCOMPARE(desktop_.shownRow(i), QString::fromStdString(TListBox::displayText(bytes)));
            QVERIFY2(plain(desktop_.shownRow(i)), qPrintable(desktop_.shownRow(i)));
        }
        QCOMPARE(list.count(), static_cast<int>(cases.size()));

        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            int at = -1;
            for (int i = 0; i < list.count(); ++i)
                if (list.entry(i) == c.listed) {
                    QVERIFY2(at == -1, c.what); // listed once
                    at = i;
                }
            QVERIFY2(at != -1, c.what);
            desktop_.clickEntry(at);
            QCOMPARE(list.itemIndex(), at);
            QCOMPARE(desktop_.target(), c.finds ? windows[k] : winsys::Handle{0});
            if (!c.finds) continue;
            // Found like any other window: resized through the form to what was typed.
            const int width = 320 + static_cast<int>(k);
            desktop_.resize(QString::number(width), QStringLiteral("240"));
            // The window manager may still be busy drawing the 1 MiB title, which can outlast
            // the resize's own wait; hence a bounded wait here too.
            auto outer = [&] {
                winsys::Rect frame;
                if (!winsys::GetWindowRect(windows[k], &frame)) return QSize();
                return QSize(winsys::widthOf(frame), winsys::heightOf(frame));
            };
            QTRY_COMPARE_WITH_TIMEOUT(outer(), QSize(width, 240), 10000);
        }
        // What the screen shows for the control characters: their pictures, not themselves.
        QCOMPARE(TListBox::displayText("tab\there\nline\rcr\x1b[31mred\x7f"
                                       "del"),
                 std::string("tab␉here␊line␍cr␛[31mred␡del"));
        QCOMPARE(desktop_.boxes(), 0);
        QVERIFY(!desktop_.backend->broken());
    }

private:
    DesktopForm desktop_;
};

QTEST_MAIN(HostileTitlesTest)
#include "hostile_titles_test.moc"
