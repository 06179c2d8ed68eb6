// SPDX-License-Identifier: MIT
// form_window.cpp: the form's window procedure, its controls made from the layout, and the peers
// through which the components and the controls talk.
#include "ui/win32/form_window.h"

#include "ui/win32/fonts.h"
#include "ui/win32/text.h"

#include <commctrl.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace win32ui {

namespace {

// Fixed size: a caption with system menu, minimise and close; no sizing border, no maximise.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The property under which the top-level window keeps its FormWindow pointer; windowProc and of()
// read it back.
constexpr wchar_t kFormProperty[] = L"Tolvarinsketta.FormWindow";
// The subclass id groupBoxProc is installed with; RemoveWindowSubclass must be given the same id.
constexpr UINT_PTR kGroupBoxSubclass = 1;
// A radio button's own height at 96 dpi: its check circle and one line of the 12-pixel font.
constexpr int kRadioHeight = 17;
// The icon in the program's resources.
constexpr int kIconResource = 1;

// Scales a length given at 96 dpi, with MulDiv's rounding: 12 at 144 dpi gives 18, and 5 gives 8
// (7.5 rounded).
int scaled(int value, UINT dpi) {
    return MulDiv(value, static_cast<int>(dpi), 96);
}

// Each edge is scaled on its own, so a box at left 5 with width 5 becomes edges 8 and 15 at 144
// dpi: width 7, not the 8 that scaling the width would give.
RECT scaled(const RECT& r, UINT dpi) {
    return {scaled(r.left, dpi), scaled(r.top, dpi), scaled(r.right, dpi), scaled(r.bottom, dpi)};
}

// Right and bottom are exclusive, as RECT expects.
RECT rectOf(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

// One extra slot for the terminator GetWindowTextW writes. The string is then cut to the count it
// returns, so a failed read gives an empty string.
std::wstring windowText(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The peers are how components reach native controls. Text arrives as UTF-8 and is converted by
// wide() before it is set.
class LabelPeer final : public TLabel::Peer {
public:
    explicit LabelPeer(HWND label) : label_(label) {}
    void setText(std::string_view text) override { SetWindowTextW(label_, wide(text).c_str()); }

private:
    HWND label_;
};

class CheckBoxPeer final : public TCheckBox::Peer {
public:
    explicit CheckBoxPeer(HWND box) : box_(box) {}
    // Only BST_CHECKED reads as checked; an indeterminate state reads as unchecked.
    bool checked() const override { return SendMessageW(box_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void setChecked(bool on) override {
        SendMessageW(box_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }

private:
    HWND box_;
};

// Edit peer that holds the form as well as the edit, because focus requests go through
// FormWindow::focus.
class EditPeer final : public TLabeledEdit::Peer {
public:
    EditPeer(HWND edit, FormWindow& form) : edit_(edit), form_(form) {}
    std::string text() const override { return narrow(windowText(edit_)); }
    void setText(std::string_view text) override { SetWindowTextW(edit_, wide(text).c_str()); }
    // While the form is hidden this only records the edit; onSetFocus gives it the focus once the
    // window is activated.
    void setFocus() override { form_.focus(edit_); }

private:
    HWND edit_;
    FormWindow& form_;
};

} // namespace

// Auto radio buttons in a group box: BM_SETCHECK sends no notification, so a program's
// selection is never reported as the user's.
class FormWindow::RadioGroupPeer final : public TRadioGroup::Peer {
public:
    // items are the radio buttons in layout order: vector index i is the component's item i.
    RadioGroupPeer(TRadioGroup& component, std::vector<HWND> items)
        : component(component), items(std::move(items)) {}

    // Checks only the button at index and unchecks the rest, so an index outside the range, such
    // as -1, leaves none checked. The tab stop then follows the new check.
    void select(int index) override {
        for (std::size_t i = 0; i < items.size(); ++i)
            SendMessageW(items[i], BM_SETCHECK,
                         static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
        updateTabStop();
    }
    // The first checked button's index, or -1 when none is checked.
    int checkedItem() const {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (SendMessageW(items[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
                return static_cast<int>(i);
        return -1;
    }
    // One tab stop for the group, on the checked item (the first when none is): the arrows
    // move between the items, as in any radio group.
    void updateTabStop() {
        // std::max turns -1 (none checked) into 0, the first item.
        const int stop = std::max(0, checkedItem());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const LONG_PTR style = GetWindowLongPtrW(items[i], GWL_STYLE);
            const LONG_PTR wanted =
                static_cast<int>(i) == stop ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP};
            // The style is written only when the tab stop bit actually changes.
            if (wanted != style) SetWindowLongPtrW(items[i], GWL_STYLE, wanted);
        }
    }

    // The component picks are reported to; onCommand finds the group by comparing this address
    // with a native's component.
    TRadioGroup& component;
    std::vector<HWND> items;
};

FormWindow::FormWindow(TForm& form, HINSTANCE instance) : form_(form) {
    const layout::Form& f = form.layout();
    const std::wstring className = wide(f.className);
    // Registration is per process and per class name: a later FormWindow whose layout has the same
    // class name reuses it, and a failed registration throws before any window exists.
    static std::set<std::wstring> registered;
    if (!registered.count(className)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = windowProc;
        wc.hInstance = instance;
        // Falls back to the stock application icon when the program has no icon resource 1.
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
        if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // COLOR_BTNFACE + 1 is the Win32 way to ask for a system colour as the class background
        // brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = className.c_str();
        if (!RegisterClassExW(&wc)) throw std::runtime_error("RegisterClassExW failed");
        registered.insert(className);
    }
    // The family is fixed before any control is made, since makeChild, textExtentAt96 and every
    // later font use it.
    fontFamily_ = chooseFontFamily(wide(f.fontFamily));

    RECT frame = rectOf(0, 0, f.clientWidth, f.clientHeight);
    // The outer size for the layout's client size at 96 dpi; applyDpi redoes this for the window's
    // real DPI.
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
    // this goes in as the creation parameter, so windowProc stores it at WM_NCCREATE, before
    // CreateWindowExW returns. Without WS_VISIBLE the window stays hidden until show().
    hwnd_ = CreateWindowExW(0, className.c_str(), wide(f.caption).c_str(), kFormStyle, f.left,
                            f.top, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                            nullptr, instance, this);
    if (!hwnd_) throw std::runtime_error("CreateWindowExW failed for the form");
    // The DPI of the monitor the window was placed on. The font is made for it, while the controls
    // are first made at their 96-dpi rectangles.
    dpi_ = GetDpiForWindow(hwnd_);
    font_ = createFont(fontFamily_, f.fontPixelHeight, dpi_);
    // Controls are built in layout order. A control naming a parent must come after that parent,
    // or parentOf throws.
    for (const layout::Control& c : f.controls)
        build(c);
    // orderTabs needs every control made. applyDpi then scales them all and fixes the window size.
    orderTabs();
    applyDpi();
}

FormWindow::~FormWindow() {
    // The peers unhook from their controls before the controls go.
    lists_.clear();
    // DestroyWindow also destroys every child control. If the window is already gone, WM_NCDESTROY
    // has set hwnd_ to null and this is skipped.
    if (hwnd_) DestroyWindow(hwnd_);
    // The font is deleted only after the windows that were drawing with it.
    if (font_) DeleteObject(font_);
}

void FormWindow::show() {
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
}

// GA_ROOT climbs through group boxes to the top-level window, so any control of a form finds that
// form's pointer.
FormWindow* FormWindow::of(HWND hwnd) {
    if (!hwnd) return nullptr;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    return root ? static_cast<FormWindow*>(GetPropW(root, kFormProperty)) : nullptr;
}

// Linear search in creation order; the first native with that name wins.
HWND FormWindow::find(std::string_view name) const {
    for (const Native& n : natives_)
        if (n.name == name) return n.hwnd;
    return nullptr;
}

std::string FormWindow::nameOf(HWND control) const {
    const Native* n = native(control);
    return n ? n->name : std::string();
}

// Linear search over the natives by handle; null for a window this form did not make.
const FormWindow::Native* FormWindow::native(HWND hwnd) const {
    for (const Native& n : natives_)
        if (n.hwnd == hwnd) return &n;
    return nullptr;
}

// The target is recorded either way, so activation can restore it. It takes the focus at once only
// when the form is visible.
void FormWindow::focus(HWND control) {
    focus_ = control;
    if (IsWindowVisible(hwnd_)) SetFocus(control);
}

// ---- building ----

HWND FormWindow::parentOf(const layout::Control& c) const {
    // An empty parent name means the control stands directly on the form.
    if (c.parent.empty()) return hwnd_;
    HWND parent = find(c.parent);
    if (!parent) throw std::logic_error("layout names a parent before it is made");
    return parent;
}

// Creates a visible child at its 96-dpi rectangle and gives it the next control id, counting up
// from 100. The component is looked up by the layout control's name, not by the native's own name,
// so a caption or a radio item is filed under the component of the control it belongs to.
HWND FormWindow::makeChild(const wchar_t* windowClass, std::string_view text, DWORD style,
                           DWORD exStyle, const layout::Control& c, std::string name, int item,
                           RECT at96) {
    const int id = nextId_++;
    HWND hwnd = CreateWindowExW(
        exStyle, windowClass, wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, at96.left,
        at96.top, at96.right - at96.left, at96.bottom - at96.top, parentOf(c),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw std::runtime_error("CreateWindowExW failed for " + name);
    // FALSE: no redraw here; applyDpi moves everything and repaints the form once.
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    natives_.push_back({hwnd, std::move(name), form_.FindComponent(c.name), item, at96});
    return hwnd;
}

// Measures in a memory DC with a font made at 96 dpi, so the extent is in layout units whatever
// the window's DPI. The temporary font and DC are freed before returning.
SIZE FormWindow::textExtentAt96(const std::wstring& text) const {
    HFONT font = createFont(fontFamily_, form_.layout().fontPixelHeight, 96);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The DC's old font is selected back first, so the measuring font is not still selected when
    // it is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return size;
}

void FormWindow::build(const layout::Control& c) {
    const RECT at96 = rectOf(c.left, c.top, c.width, c.height);
    const std::string name(c.name);
    // Dereferenced unchecked: every layout control needs a component of the same name.
    TControl& component = *form_.FindComponent(c.name);
    switch (c.kind) {
    case layout::Kind::Label: {
        // Plain text: no "&" prefix, and a value label on one line at the right.
        const DWORD align =
            c.alignment == layout::Align::Right ? SS_RIGHT | SS_CENTERIMAGE : SS_LEFTNOWORDWRAP;
        HWND label = makeChild(L"STATIC", {}, SS_NOPREFIX | align, 0, c, name, -1, at96);
        labels_.push_back(std::make_unique<LabelPeer>(label));
        static_cast<TLabel&>(component).attach(labels_.back().get());
        return;
    }
    case layout::Kind::GroupBox: {
        HWND box =
            makeChild(L"BUTTON", c.text, BS_GROUPBOX, WS_EX_CONTROLPARENT, c, name, -1, at96);
        // Lets notifications from controls inside the box reach the form.
        SetWindowSubclass(box, groupBoxProc, kGroupBoxSubclass, 0);
        return;
    }
    case layout::Kind::LabeledEdit: {
        // The caption stands to the left, centred on the edit's height, and comes right before
        // the edit in Z order: UI Automation names the edit by it.
        const std::wstring caption = wide(c.text);
        // The caption is as wide as labelSide or its measured text, whichever is larger. It ends
        // labelSpacing left of the edit and is labelSide high, centred on the edit: an edit at top
        // 40, 21 high, with labelSide 17 puts the caption at top 42.
        const int width = std::max<int>(c.labelSide, textExtentAt96(caption).cx);
        HWND label = makeChild(L"STATIC", c.text, SS_NOPREFIX | SS_LEFTNOWORDWRAP, 0, c,
                               name + ".caption", -1,
                               rectOf(c.left - c.labelSpacing - width,
                                      c.top + (c.height - c.labelSide) / 2, width, c.labelSide));
        // WS_GROUP makes the edit a group of its own, so the arrow keys never move the focus out
        // of it.
        HWND edit = makeChild(L"EDIT", {}, WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                              c, name, -1, at96);
        // Recorded so orderTabs places the caption right before its edit in Z order.
        namedBy_.emplace_back(edit, label);
        edits_.push_back(std::make_unique<EditPeer>(edit, *this));
        static_cast<TLabeledEdit&>(component).attach(edits_.back().get());
        return;
    }
    case layout::Kind::Button:
        makeChild(L"BUTTON", c.text, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, c, name, -1, at96);
        return;
    case layout::Kind::RadioGroup: {
        HWND box =
            makeChild(L"BUTTON", c.text, BS_GROUPBOX, WS_EX_CONTROLPARENT, c, name, -1, at96);
        SetWindowSubclass(box, groupBoxProc, kGroupBoxSubclass, 0);
        // The items share the area under the title evenly, each centred in its band.
        const int n = static_cast<int>(c.items.size());
        // Items start one font height plus 2 below the box's top. Example: box height 80, font 12,
        // three items: top 14, band (80-4-14)/3 = 20, item height min(20, 17) = 17, item i at 15 +
        // 20i.
        const int top = form_.layout().fontPixelHeight + 2;
        const int band = n > 0 ? std::max(1, (c.height - 4 - top) / n) : 1;
        const int height = std::min(band, kRadioHeight);
        std::vector<HWND> items;
        // A copy whose parent is the group itself, so parentOf makes the items children of the
        // box.
        layout::Control inside = c;
        inside.parent = c.name;
        for (int i = 0; i < n; ++i) {
            // Only the first item starts a group, so the arrows move among the items and Tab
            // leaves them.
            const DWORD group = i == 0 ? WS_GROUP : 0;
            items.push_back(makeChild(
                L"BUTTON", c.items[static_cast<std::size_t>(i)], BS_AUTORADIOBUTTON | group, 0,
                inside, name + "[" + std::to_string(i) + "]", i,
                rectOf(8, top + i * band + (band - height) / 2, c.width - 16, height)));
        }
        radioGroups_.push_back(
            std::make_unique<RadioGroupPeer>(static_cast<TRadioGroup&>(component), items));
        static_cast<TRadioGroup&>(component).attach(radioGroups_.back().get());
        return;
    }
    case layout::Kind::ListBox: {
        HWND list = makeChild(
            L"LISTBOX", {}, WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
            WS_EX_CLIENTEDGE, c, name, -1, at96);
        // UI Automation names a list by the static right before it in Z order: the label
        // that carries the list's name goes there.
        for (const Native& n : natives_)
            if (n.component && n.component->kind() == layout::Kind::Label &&
                GetParent(n.hwnd) == GetParent(list) &&
                static_cast<TLabel*>(n.component)->caption() == c.accessibleName)
                namedBy_.emplace_back(list, n.hwnd);
        lists_.push_back(std::make_unique<ListBoxPeer>(static_cast<TListBox&>(component), list));
        static_cast<TListBox&>(component).attach(lists_.back().get());
        return;
    }
    case layout::Kind::CheckBox: {
        HWND box = makeChild(L"BUTTON", c.text, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, c, name,
                             -1, at96);
        checkBoxes_.push_back(std::make_unique<CheckBoxPeer>(box));
        static_cast<TCheckBox&>(component).attach(checkBoxes_.back().get());
        return;
    }
    }
    // Reached only for a kind no case above handles.
    throw std::logic_error("unknown control kind");
}

void FormWindow::orderTabs() {
    // placed keeps each window from being moved twice, so a group box keeps the place of its first
    // control.
    std::vector<HWND> placed;
    // Each window goes to the bottom of its siblings' Z order, so placing in tab-chain order
    // leaves them in that order from the top. A control's caption goes first, so it ends up right
    // before it.
    const auto placeLast = [this, &placed](HWND w) {
        if (std::find(placed.begin(), placed.end(), w) != placed.end()) return;
        placed.push_back(w);
        for (const auto& [control, label] : namedBy_)
            if (control == w)
                SetWindowPos(label, HWND_BOTTOM, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    };
    for (const layout::Control* c : layout::tabChain(form_.layout())) {
        // A control inside a group box: the box takes its place among the form's children
        // where its first control comes, as Tab walks into it there.
        std::vector<HWND> chain;
        // The chain runs from the control up to the form's direct child. Walking it in reverse
        // places the group box among the form's children first, then the control among the box's
        // children.
        for (HWND w = find(c->name); w && w != hwnd_; w = GetParent(w))
            chain.push_back(w);
        for (auto w = chain.rbegin(); w != chain.rend(); ++w)
            placeLast(*w);
    }
}

// ---- DPI ----

void FormWindow::applyDpi() {
    const layout::Form& f = form_.layout();
    const int width = scaled(f.clientWidth, dpi_);
    const int height = scaled(f.clientHeight, dpi_);
    RECT frame = rectOf(0, 0, width, height);
    // The frame is computed for the current DPI, since non-client metrics differ between DPIs.
    AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, 0, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame the system really drew may differ from the one computed (a caption of
    // another height): the client area is what has to be exact.
    RECT client, outer;
    GetClientRect(hwnd_, &client);
    if (client.right != width || client.bottom != height) {
        GetWindowRect(hwnd_, &outer);
        // Grows or shrinks the outer size by the shortfall: a client area 2 pixels short of height
        // makes the window 2 pixels taller.
        SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left + width - client.right,
                     outer.bottom - outer.top + height - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Each native's 96-dpi rectangle is relative to its parent, so controls inside a group box
    // scale with the box. Moves are made without repainting; InvalidateRect repaints once at the
    // end.
    for (const Native& n : natives_) {
        const RECT r = scaled(n.at96, dpi_);
        SendMessageW(n.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        MoveWindow(n.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    // A new font resets a list's row height.
    for (const auto& list : lists_) {
        // A list's native name is its layout name, so the layout gives its row height; 0 or less
        // keeps the height the list chose for the font.
        const layout::Control* c = f.find(nameOf(list->hwnd()));
        if (c && c->itemHeight > 0)
            SendMessageW(list->hwnd(), LB_SETITEMHEIGHT, 0, scaled(c->itemHeight, dpi_));
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// ---- messages ----

void FormWindow::onDpiChanged(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    // The old font is deleted only after applyDpi has given every control the new one, so no
    // control is left drawing with a deleted font.
    HFONT old = font_;
    font_ = createFont(fontFamily_, form_.layout().fontPixelHeight, dpi_);
    // Only the suggested position is taken; applyDpi sizes the window so the client area matches
    // the layout exactly.
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    applyDpi();
    if (old) DeleteObject(old);
}

void FormWindow::onCommand(HWND control, UINT code) {
    const Native* n = native(control);
    // Windows not made by this form, and natives without a component, are ignored.
    if (!n || !n->component) return;
    switch (n->component->kind()) {
    case layout::Kind::Button:
        if (code == BN_CLICKED) static_cast<TButton*>(n->component)->Click();
        break;
    case layout::Kind::RadioGroup:
        // Only clicks on items count, not clicks on the group box itself (item -1).
        if (code != BN_CLICKED || n->item < 0) break;
        for (const auto& group : radioGroups_)
            if (&group->component == n->component) {
                // The tab stop moves to the new check first, so Tab comes back to it.
                group->updateTabStop();
                // A pick is reported only when the clicked item is the one checked after the
                // click.
                if (group->checkedItem() == n->item) group->component.picked(n->item);
            }
        break;
    case layout::Kind::ListBox:
        if (code != LBN_SELCHANGE) break;
        for (const auto& list : lists_)
            if (list->hwnd() == control) list->selectionChanged();
        break;
    default:
        break;
    }
}

void FormWindow::onActivate(WPARAM state) {
    // Windows gives the focus to the window itself on activation: note where it was.
    if (LOWORD(state) != WA_INACTIVE) return;
    HWND focused = GetFocus();
    if (focused && IsChild(hwnd_, focused)) focus_ = focused;
}

void FormWindow::onSetFocus() {
    // Uses the remembered control only while it still exists and belongs to this form, else the
    // first tab stop.
    HWND target = focus_ && IsWindow(focus_) && IsChild(hwnd_, focus_)
                      ? focus_
                      : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (target) SetFocus(target);
}

void FormWindow::onNextDialogControl(WPARAM which, LPARAM direct) {
    // IsDialogMessage asks a window that is no dialog for this, too.
    HWND next =
        direct ? reinterpret_cast<HWND>(which) : GetNextDlgTabItem(hwnd_, GetFocus(), which != 0);
    if (next) SetFocus(next);
}

void FormWindow::onClose() {
    // Closing the main form ends the program; the form itself is destroyed by its owner.
    ShowWindow(hwnd_, SW_HIDE);
    PostQuitMessage(0);
}

bool FormWindow::dialogKey(MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) {
        const bool enter = msg.message == WM_CHAR ? msg.wParam == L'\r' : msg.wParam == VK_RETURN;
        const bool escape = msg.message == WM_CHAR ? msg.wParam == 0x1B : msg.wParam == VK_ESCAPE;
        // Enter and Escape are used up in all three message forms, so IsDialogMessageW never sees
        // them and never looks for a default or cancel button. Only WM_KEYDOWN clicks, so one
        // press clicks once.
        if (enter || escape) {
            // No button is the default: Enter clicks the focused button and nothing else,
            // Escape closes nothing.
            const Native* n = native(msg.hwnd);
            if (enter && msg.message == WM_KEYDOWN && n && n->component &&
                n->component->kind() == layout::Kind::Button)
                static_cast<TButton*>(n->component)->Click();
            return true;
        }
    }
    // Tab and the arrows are left to IsDialogMessageW, which walks WS_TABSTOP and WS_GROUP in the
    // Z order set by orderTabs.
    return IsDialogMessageW(hwnd_, &msg);
}

LRESULT CALLBACK FormWindow::windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    // Messages that come before WM_NCCREATE find no pointer yet and only reach DefWindowProcW.
    auto* self = static_cast<FormWindow*>(GetPropW(hwnd, kFormProperty));
    switch (message) {
    case WM_NCCREATE:
        // lpCreateParams is the this the constructor passed to CreateWindowExW.
        SetPropW(hwnd, kFormProperty,
                 static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
        break;
    case WM_COMMAND:
        if (self && l) self->onCommand(reinterpret_cast<HWND>(l), HIWORD(w));
        return 0;
    case WM_ACTIVATE:
        if (self) self->onActivate(w);
        // Goes on to DefWindowProcW, which gives the window the focus on activation; onSetFocus
        // then passes it to a control.
        break;
    case WM_SETFOCUS:
        if (self) self->onSetFocus();
        return 0;
    case WM_NEXTDLGCTL:
        if (self) self->onNextDialogControl(w, l);
        return 0;
    case WM_DPICHANGED:
        // HIWORD(w) is the new DPI; l points to the window rectangle the system suggests.
        if (self) self->onDpiChanged(HIWORD(w), *reinterpret_cast<const RECT*>(l));
        return 0;
    case WM_CLOSE:
        if (self) self->onClose();
        return 0;
    case WM_NCDESTROY:
        RemovePropW(hwnd, kFormProperty);
        // Clearing hwnd_ keeps the destructor from destroying the window a second time, and
        // removing the property means of() no longer finds this form.
        if (self) self->hwnd_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

LRESULT CALLBACK FormWindow::groupBoxProc(HWND hwnd, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                          DWORD_PTR) {
    switch (message) {
    case WM_COMMAND:
        // A group box holds controls of its own but has no use for their notifications.
        return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, w, l);
    case WM_NCDESTROY:
        // The subclass is removed on WM_NCDESTROY, the last message the box receives.
        RemoveWindowSubclass(hwnd, groupBoxProc, kGroupBoxSubclass);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, w, l);
}

} // namespace win32ui
