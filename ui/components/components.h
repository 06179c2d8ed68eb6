// SPDX-License-Identifier: MIT
// components.h: the controls a form owns, free of any toolkit: state and behaviour rules here,
// drawing in a widget set, which attaches a peer to each and reports the user's actions.
#pragma once

#include "ui/components/layout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TForm;

// What a control fires when the user acts on it.
using TNotifyEvent = std::function<void()>;

// Something on a form, known by the name the layout gives it.
class TControl {
public:
    TControl(TForm& owner, std::string_view name);
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    virtual layout::Kind kind() const = 0;

private:
    std::string name_;
};

// A caption; always plain text.
class TLabel : public TControl {
public:
    struct Peer {
        virtual ~Peer() = default;
        virtual void setText(std::string_view text) = 0;
    };
    using TControl::TControl;
    layout::Kind kind() const override { return layout::Kind::Label; }
    void attach(Peer* peer);

    void setCaption(std::string_view text);
    const std::string& caption() const { return caption_; }

private:
    Peer* peer_ = nullptr;
    std::string caption_;
};

// A frame with a title around other controls; the form asks nothing of it.
class TGroupBox : public TControl {
public:
    using TControl::TControl;
    layout::Kind kind() const override { return layout::Kind::GroupBox; }
};

class TButton : public TControl {
public:
    using TControl::TControl;
    layout::Kind kind() const override { return layout::Kind::Button; }
    // The widget set calls this when the user clicks the button (mouse, Space, or Enter while
    // it has the focus).
    void Click();
    TNotifyEvent OnClick;
};

class TCheckBox : public TControl {
public:
    struct Peer {
        virtual ~Peer() = default;
        virtual bool checked() const = 0;
        virtual void setChecked(bool on) = 0;
    };
    using TControl::TControl;
    layout::Kind kind() const override { return layout::Kind::CheckBox; }
    void attach(Peer* peer);

    // Follows the user's clicks at once.
    bool checked() const;
    void setChecked(bool on);

private:
    Peer* peer_ = nullptr;
    bool checked_ = false;
};

// A one-line edit with its caption standing to its left.
class TLabeledEdit : public TControl {
public:
    struct Peer {
        virtual ~Peer() = default;
        virtual std::string text() const = 0;
        virtual void setText(std::string_view text) = 0;
        virtual void setFocus() = 0;
    };
    using TControl::TControl;
    layout::Kind kind() const override { return layout::Kind::LabeledEdit; }
    void attach(Peer* peer);

    // The whole text, as typed; UTF-8.
    std::string text() const;
    void setText(std::string_view text);
    void clear() { setText({}); }
    void setFocus();

private:
    Peer* peer_ = nullptr;
    std::string text_;
};

// A group of radio buttons with at most one selected item.
class TRadioGroup : public TControl {
public:
    struct Peer {
        virtual ~Peer() = default;
        // Checks the item (-1: none) without reporting a pick.
        virtual void select(int index) = 0;
    };
    using TControl::TControl;
    layout::Kind kind() const override { return layout::Kind::RadioGroup; }
    void attach(Peer* peer);

    // The selected item, -1 for none.
    int itemIndex() const { return index_; }
    // Selects an item (-1 or any index out of range: none); fires nothing.
    void setItemIndex(int index);
    void setItemCount(int count) { count_ = count; }

    // The widget set reports that the user checked this item. OnClick fires when it was
    // not the selected one, with itemIndex() already moved to it.
    void picked(int index);
    TNotifyEvent OnClick;

private:
    Peer* peer_ = nullptr;
    int index_ = -1;
    int count_ = 0;
};

// A single-selection list of entries, each the bytes of a window title.
class TListBox : public TControl {
public:
    struct Peer {
        virtual ~Peer() = default;
        virtual void clear() = 0;
        // Appends a row showing this text (UTF-8, already made safe to show).
        virtual void add(std::string_view shown) = 0;
        // Selects a row (-1: none) without reporting it, and scrolls it into view.
        virtual void select(int row) = 0;
    };
    // Milliseconds on a monotonic clock; tests replace it to control typing pauses.
    using Clock = std::function<std::int64_t()>;
    // A pause this long between typed characters starts a new prefix.
    static constexpr std::int64_t kTypingPause = 500;
    // Keys that move the selection.
    enum class Move { Up, Down, PageUp, PageDown, Home, End };

    TListBox(TForm& owner, std::string_view name);
    layout::Kind kind() const override { return layout::Kind::ListBox; }
    void attach(Peer* peer);

    // Removes every entry; no selection remains and nothing fires.
    void clear();
    // Appends an entry holding exactly these bytes; duplicates stay.
    void add(std::string_view bytes);
    int count() const { return static_cast<int>(entries_.size()); }
    // The bytes of the entry at index, as added; empty for no such entry.
    std::string entry(int index) const;
    // What the row of that entry shows.
    std::string shown(int index) const;
    // The selected entry, -1 for none.
    int itemIndex() const { return index_; }
    // Selects an entry (-1 or out of range: none) without firing OnClick.
    void setItemIndex(int index);

    // What the widget set reports. A click, a drag or a key that moved the selection:
    void selectedByUser(int row);
    // A move key while nothing is selected: the row it selects, or -1 to let the control
    // move as usual. focusRow is the row under the focus frame (-1 for none).
    int rowToSelect(Move key, int focusRow) const;
    // A typed printable character or Backspace: true when the list took it for its typed-prefix
    // search, which selects the first entry whose shown text starts with the prefix (ignoring
    // case) and fires OnClick even when the selection stays.
    bool typed(std::string_view character);
    bool backspace();

    void setClock(Clock clock) { clock_ = std::move(clock); }
    TNotifyEvent OnClick;

    // What a row shows for a title's bytes: invalid UTF-8 replaced, control and
    // direction-changing characters made visible, so that no title can disguise another.
    static std::string displayText(std::string_view bytes);

private:
    bool startTyping();
    void selectByPrefix();

    Peer* peer_ = nullptr;
    std::vector<std::string> entries_;
    std::vector<std::string> shown_;
    int index_ = -1;
    Clock clock_;
    std::string prefix_;
    std::int64_t lastKey_ = 0;
    bool typedBefore_ = false;
};

// A top-level window laid out from data; its controls are its members and register themselves.
class TForm {
public:
    struct Peer {
        virtual ~Peer() = default;
        virtual void show() = 0;
    };
    explicit TForm(const layout::Form& layout) : layout_(layout) {}
    virtual ~TForm() = default;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    const layout::Form& layout() const { return layout_; }
    // The control of that name, or null.
    TControl* FindComponent(std::string_view name) const;
    // In declaration order.
    const std::vector<TControl*>& Components() const { return components_; }

    void Show();
    // The widget set hands over the native window, which the form then owns.
    void attach(std::unique_ptr<Peer> peer) { peer_ = std::move(peer); }
    Peer* peer() const { return peer_.get(); }

protected:
    // Has the installed widget set build the native window and controls.
    void loadLayout();
    // Destroys the native window before the controls it draws go.
    void releaseWindow() { peer_.reset(); }

private:
    friend class TControl;
    const layout::Form& layout_;
    std::vector<TControl*> components_;
    std::unique_ptr<Peer> peer_;
};
