// SPDX-License-Identifier: MIT
// win32_driver.cpp: the behaviour tests' driver over the Win32 widget set under wine: window
// messages in, as keyboard and mouse would deliver them to the focused control or the control
// under the pointer; Windows' own controls read back; and the checks only Win32 has.
#include "tests/ui/fixture.h"
#include "ui/components/application.h"
#include "ui/win32/text.h"
#include "ui/win32/win32_widget_set.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace ui_test {
namespace {

using win32ui::narrow;
using win32ui::wide;

std::wstring windowText(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring classOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

UINT virtualKey(Key key) {
    switch (key) {
    case Key::Tab:
        return VK_TAB;
    case Key::Return:
    case Key::Enter:
        return VK_RETURN;
    case Key::Escape:
        return VK_ESCAPE;
    case Key::Space:
        return VK_SPACE;
    case Key::Backspace:
        return VK_BACK;
    case Key::Up:
        return VK_UP;
    case Key::Down:
        return VK_DOWN;
    case Key::PageUp:
        return VK_PRIOR;
    case Key::PageDown:
        return VK_NEXT;
    case Key::Home:
        return VK_HOME;
    case Key::End:
        return VK_END;
    }
    throw std::logic_error("unknown key");
}

// The keys a keyboard marks as extended: the keypad's Enter, and the arrows and page keys
// outside the number pad.
bool extended(Key key) {
    switch (key) {
    case Key::Enter:
    case Key::Up:
    case Key::Down:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End:
        return true;
    default:
        return false;
    }
}

// A window of this process that tells the driver when the messages posted before its own
// have all been handled, even from inside a modal box's loop.
class Settle {
public:
    Settle() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TolvarinskettaTestSettle";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
    }
    ~Settle() { DestroyWindow(hwnd_); }

    // Pumps the program's message loop until everything posted so far has been handled,
    // then what those messages posted in turn.
    void wait() {
        done_ = false;
        PostMessageW(hwnd_, WM_APP, 0, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        MSG msg;
        while (!done_) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the form did not handle its messages");
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            while (!done_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                dispatch(msg);
        }
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            dispatch(msg);
    }
    // Pumps until the condition holds; false when it did not within the time given.
    template <class Condition> bool until(Condition holds, int milliseconds = 10000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        MSG msg;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                dispatch(msg);
        }
        return true;
    }

private:
    static void dispatch(MSG& msg) {
        // As the program's own loop does.
        if (Win32WidgetSet::dialogKey(msg)) return;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_APP) {
            done_ = true;
            return 0;
        }
        return DefWindowProcW(hwnd, message, w, l);
    }

    HWND hwnd_;
    static inline bool done_ = false;
};

// What the driver reads from an open message box, once, from inside its modal loop.
struct BoxWatch {
    ShownBox seen;
    static inline BoxWatch* current = nullptr;

    static BOOL CALLBACK findBox(HWND hwnd, LPARAM found) {
        if (classOf(hwnd) == L"#32770" && IsWindowVisible(hwnd)) {
            *reinterpret_cast<HWND*>(found) = hwnd;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK readChild(HWND child, LPARAM self) {
        auto& seen = reinterpret_cast<BoxWatch*>(self)->seen;
        if (!IsWindowVisible(child)) return TRUE;
        const std::wstring cls = classOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_wcsicmp(cls.c_str(), L"Button") == 0) {
            ++seen.buttons;
        } else if (_wcsicmp(cls.c_str(), L"Static") == 0) {
            if ((style & SS_TYPEMASK) == SS_ICON) {
                const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                if (icon)
                    seen.icon = icon == LoadIconW(nullptr, IDI_HAND) ? Icon::Stop : Icon::Other;
            } else if (!windowText(child).empty()) {
                seen.text = narrow(windowText(child));
                // A message box's text is a static without "&" prefixes: plain text.
                seen.plainText = (style & SS_NOPREFIX) != 0;
            }
        }
        return TRUE;
    }
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
        BoxWatch* self = current;
        if (!self || self->seen.shown) return;
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&box));
        if (!box) return;
        self->seen.shown = true;
        self->seen.title = narrow(windowText(box));
        EnumChildWindows(box, readChild, reinterpret_cast<LPARAM>(self));
        // Closed as a user would: Return on the box's button.
        HWND focus = GetFocus();
        PostMessageW(focus ? focus : box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageW(focus ? focus : box, WM_KEYUP, VK_RETURN, 0xC01C0001);
    }
};

class Win32Driver final : public Driver {
public:
    THauptform& start() override {
        form_ = std::make_unique<THauptform>();
        form_->Show();
        HWND w = hwnd();
        if (!settle_.until([w] {
                HWND focus = GetFocus();
                return GetActiveWindow() == w && focus && IsChild(w, focus);
            }))
            throw std::runtime_error("the form's window did not become active with its focus");
        return *form_;
    }
    void stop() override {
        form_.reset();
        settle_.wait();
    }

    void clickEntry(int row) override {
        HWND list = control(form_->Fensterliste);
        RECT item{};
        if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item)) == LB_ERR ||
            row >= static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)))
            throw std::out_of_range("no such row");
        clickAt(list, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    }
    void click(const TButton& button) override { clickCentre(control(button)); }
    void click(const TCheckBox& box) override { clickCentre(control(box)); }
    void pick(const TRadioGroup& group, int item) override {
        HWND button = find(group.Name() + "[" + std::to_string(item) + "]");
        if (!button) throw std::out_of_range("no such item");
        clickCentre(button);
    }
    void type(const TLabeledEdit& edit, std::string_view text) override {
        HWND e = control(edit);
        SetWindowTextW(e, L"");
        postText(e, text);
        settle_.wait();
    }
    void press(Key key, int modifiers) override {
        HWND target = focused();
        BYTE keys[256];
        GetKeyboardState(keys);
        const BYTE before[2] = {keys[VK_SHIFT], keys[VK_CONTROL]};
        // Posted keys leave the key state as it was: the modifiers are held in it.
        keys[VK_SHIFT] = modifiers & Shift ? 0x80 : 0;
        keys[VK_CONTROL] = modifiers & Control ? 0x80 : 0;
        SetKeyboardState(keys);
        const UINT vk = virtualKey(key);
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
        const LPARAM ext = extended(key) ? LPARAM{1} << 24 : 0;
        PostMessageW(target, WM_KEYDOWN, vk, 1 | scan | ext);
        PostMessageW(target, WM_KEYUP, vk, 1 | scan | ext | (LPARAM{3} << 30));
        settle_.wait();
        GetKeyboardState(keys);
        keys[VK_SHIFT] = before[0];
        keys[VK_CONTROL] = before[1];
        SetKeyboardState(keys);
    }
    void typeKeys(std::string_view text) override {
        postText(focused(), text);
        settle_.wait();
    }
    void focus(const TControl& c) override {
        HWND target = c.kind() == layout::Kind::RadioGroup ? find(c.Name() + "[0]") : control(c);
        SetFocus(target);
        settle_.wait();
        if (GetFocus() != target) throw std::runtime_error("the control did not take the focus");
    }
    std::string focusedName() const override {
        HWND focus = GetFocus();
        return focus ? Win32WidgetSet::nameOf(*form_, focus) : std::string();
    }
    ShownBox catchBox(const std::function<void()>& action) override {
        BoxWatch watch;
        BoxWatch::current = &watch;
        // A thread timer: its messages reach the box's own modal loop too.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, BoxWatch::onTimer);
        try {
            action();
        } catch (...) {
            KillTimer(nullptr, timer);
            BoxWatch::current = nullptr;
            throw;
        }
        KillTimer(nullptr, timer);
        BoxWatch::current = nullptr;
        return watch.seen;
    }

    int rowCount() const override {
        return static_cast<int>(SendMessageW(control(form_->Fensterliste), LB_GETCOUNT, 0, 0));
    }
    std::string rowText(int row) const override {
        HWND list = control(form_->Fensterliste);
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
        if (length == LB_ERR) return {};
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        return narrow(text);
    }
    int selectedRow() const override {
        return static_cast<int>(SendMessageW(control(form_->Fensterliste), LB_GETCURSEL, 0, 0));
    }
    int checkedItem(const TRadioGroup& group) const override {
        for (int i = 0;; ++i) {
            HWND item = find(group.Name() + "[" + std::to_string(i) + "]");
            if (!item) return -1;
            if (SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
        }
    }
    NativeControl control(std::string_view name) const override {
        NativeControl out;
        HWND c = find(name);
        if (!c) return out;
        out.exists = true;
        HWND parent = GetParent(c);
        out.parent = parent == hwnd() ? std::string(form_->layout().className)
                                      : Win32WidgetSet::nameOf(*form_, parent);
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        const int dpi = static_cast<int>(GetDpiForWindow(c));
        out.geometry = {MulDiv(r.left, 96, dpi), MulDiv(r.top, 96, dpi),
                        MulDiv(r.right - r.left, 96, dpi), MulDiv(r.bottom - r.top, 96, dpi)};
        out.text = narrow(windowText(c));
        out.accessibleName = accessibleName(c);
        out.visible = IsWindowVisible(c);
        out.rightAligned = _wcsicmp(classOf(c).c_str(), L"Static") == 0 &&
                           (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_RIGHT;
        return out;
    }
    NativeWindow window() const override {
        NativeWindow out;
        HWND w = hwnd();
        const LONG style = GetWindowLongW(w, GWL_STYLE);
        out.visible = IsWindowVisible(w);
        out.caption = narrow(windowText(w));
        RECT client, frame;
        GetClientRect(w, &client);
        GetWindowRect(w, &frame);
        out.clientWidth = client.right;
        out.clientHeight = client.bottom;
        out.left = frame.left;
        out.top = frame.top;
        out.fixedSize = !(style & WS_THICKFRAME);
        out.minimiseBox = style & WS_MINIMIZEBOX;
        out.closeBox = style & WS_SYSMENU;
        out.maximiseBox = style & WS_MAXIMIZEBOX;
        // The font the controls draw with, as they were given it.
        LOGFONTW font{};
        const auto hfont =
            reinterpret_cast<HFONT>(SendMessageW(control(form_->Fensterliste), WM_GETFONT, 0, 0));
        GetObjectW(hfont, sizeof font, &font);
        out.fontFamily = narrow(font.lfFaceName);
        out.fontPixelHeight = MulDiv(-font.lfHeight, 96, static_cast<int>(GetDpiForWindow(w)));
        return out;
    }

private:
    HWND hwnd() const {
        HWND w = form_ ? Win32WidgetSet::window(*form_) : nullptr;
        if (!w) throw std::logic_error("no form window");
        return w;
    }
    HWND find(std::string_view name) const {
        return form_ ? Win32WidgetSet::control(*form_, name) : nullptr;
    }
    HWND control(const TControl& c) const {
        HWND w = find(c.Name());
        if (!w) throw std::logic_error("no window for " + c.Name());
        return w;
    }
    HWND focused() const {
        HWND w = GetFocus();
        if (!w) throw std::runtime_error("no control has the focus");
        return w;
    }
    // How UI Automation names a control from its window: buttons, statics and group boxes by
    // their text; an edit or a list by the static right before it in Z order.
    static std::string accessibleName(HWND c) {
        const std::wstring cls = classOf(c);
        if (_wcsicmp(cls.c_str(), L"Edit") == 0 || _wcsicmp(cls.c_str(), L"ListBox") == 0) {
            HWND before = GetWindow(c, GW_HWNDPREV);
            return before && _wcsicmp(classOf(before).c_str(), L"Static") == 0
                       ? narrow(windowText(before))
                       : std::string();
        }
        return narrow(windowText(c));
    }
    void postText(HWND target, std::string_view text) {
        for (wchar_t unit : wide(text))
            PostMessageW(target, WM_CHAR, unit, 1);
    }
    // The button goes down and up at the point, in the control's client coordinates, as the
    // mouse delivers it to the control under the pointer.
    void clickAt(HWND target, int x, int y) {
        const LPARAM at = MAKELPARAM(x, y);
        PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(target, WM_LBUTTONUP, 0, at);
        settle_.wait();
    }
    void clickCentre(HWND target) {
        RECT r;
        GetClientRect(target, &r);
        clickAt(target, r.right / 2, r.bottom / 2);
    }

    std::unique_ptr<THauptform> form_;
    Settle settle_;
};

// What only Win32 has: the styles that keep texts plain and no button the default.
TEST_F(FormTest, Win32TextsArePlainAndNoButtonIsTheDefault) {
    THauptform& f = start();
    for (const TButton* b : {&f.anpassen, &f.annullieren, &f.auffrischen}) {
        HWND button = Win32WidgetSet::control(f, b->Name());
        ASSERT_NE(button, nullptr) << b->Name();
        EXPECT_EQ(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON) << b->Name();
    }
    int statics = 0;
    EnumChildWindows(
        Win32WidgetSet::window(f),
        [](HWND child, LPARAM count) {
            if (_wcsicmp(classOf(child).c_str(), L"Static") == 0) {
                ++*reinterpret_cast<int*>(count);
                EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & SS_NOPREFIX);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&statics));
    EXPECT_EQ(statics, 7); // five labels and the two edit captions
    EXPECT_EQ(classOf(Win32WidgetSet::window(f)), L"THauptform");
}

// A move to a monitor of another DPI: Windows sends WM_DPICHANGED with the new DPI and a
// suggested frame; the form lays itself out again at that scale, with a font to match.
TEST_F(FormTest, Win32ANewDpiLaysTheFormOutAgain) {
    THauptform& f = start();
    HWND form = Win32WidgetSet::window(f);
    const RECT suggested{300, 200, 800, 760};
    SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT client, frame;
    GetClientRect(form, &client);
    GetWindowRect(form, &frame);
    EXPECT_EQ(client.right, 471); // 314 and 329 at 150 %
    EXPECT_EQ(client.bottom, 494);
    EXPECT_EQ(frame.left, 300);
    EXPECT_EQ(frame.top, 200);
    const auto placed = [&](const char* name) {
        HWND c = Win32WidgetSet::control(f, name);
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, GetParent(c), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT button = placed("anpassen"); // 232,64 73×25 at 96 dpi
    EXPECT_EQ(button.left, 348);
    EXPECT_EQ(button.top, 96);
    EXPECT_EQ(button.right, 458);
    EXPECT_EQ(button.bottom, 134);
    const RECT edit = placed("Hoehe"); // inside its group box: 120,16 41×20
    EXPECT_EQ(edit.left, 180);
    EXPECT_EQ(edit.top, 24);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(
                   SendMessageW(Win32WidgetSet::control(f, "Fensterliste"), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -18);
    EXPECT_EQ(SendMessageW(Win32WidgetSet::control(f, "Fensterliste"), LB_GETITEMHEIGHT, 0, 0), 18);
}

} // namespace

std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<Win32Driver>();
}

} // namespace ui_test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Win32WidgetSet widgets(L"Tolvarinsketta");
    installWidgetSet(&widgets);
    const int status = RUN_ALL_TESTS();
    installWidgetSet(nullptr);
    return status;
}
