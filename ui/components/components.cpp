// SPDX-License-Identifier: MIT
// components.cpp: the simple controls and the form: values kept here, pushed to their peers.
#include "ui/components/components.h"

#include "ui/components/application.h"

#include <stdexcept>

// Each control appends itself to its owner's list while being constructed, so Components() follows
// member declaration order and FindComponent returns the first control when two share a name.
TControl::TControl(TForm& owner, std::string_view name) : name_(name) {
    owner.components_.push_back(this);
}

// A newly attached peer is given the caption kept so far, so values set before the widget set
// built the window still appear; a null peer detaches, and later captions are only kept.
void TLabel::attach(Peer* peer) {
    peer_ = peer;
    if (peer_) peer_->setText(caption_);
}

void TLabel::setCaption(std::string_view text) {
    caption_ = text;
    if (peer_) peer_->setText(caption_);
}

void TButton::Click() {
    if (OnClick) OnClick();
}

void TCheckBox::attach(Peer* peer) {
    peer_ = peer;
    if (peer_) peer_->setChecked(checked_);
}

bool TCheckBox::checked() const {
    // While a peer is attached its state is read, because the user's clicks change it without
    // passing through setChecked, so checked_ may be stale.
    return peer_ ? peer_->checked() : checked_;
}

void TCheckBox::setChecked(bool on) {
    checked_ = on;
    if (peer_) peer_->setChecked(on);
}

void TLabeledEdit::attach(Peer* peer) {
    peer_ = peer;
    if (peer_) peer_->setText(text_);
}

std::string TLabeledEdit::text() const {
    return peer_ ? peer_->text() : text_;
}

void TLabeledEdit::setText(std::string_view text) {
    text_ = text;
    if (peer_) peer_->setText(text);
}

void TLabeledEdit::setFocus() {
    if (peer_) peer_->setFocus();
}

void TRadioGroup::attach(Peer* peer) {
    peer_ = peer;
    if (peer_) peer_->select(index_);
}

void TRadioGroup::setItemIndex(int index) {
    // An index out of range becomes -1: with count_ 3, both 3 and -5 select none. Since count_
    // starts at 0, any index set before setItemCount is dropped.
    index_ = index >= 0 && index < count_ ? index : -1;
    if (peer_) peer_->select(index_);
}

void TRadioGroup::picked(int index) {
    // Out-of-range picks and picks of the item already selected return early, so OnClick fires
    // only on a real change of selection.
    if (index < 0 || index >= count_ || index == index_) return;
    index_ = index;
    if (OnClick) OnClick();
}

TControl* TForm::FindComponent(std::string_view name) const {
    for (TControl* c : components_)
        if (c->Name() == name) return c;
    return nullptr;
}

void TForm::Show() {
    if (peer_) peer_->show();
}

void TForm::loadLayout() {
    // The controls take their first values from the layout, then the widget set draws them.
    for (const layout::Control& entry : layout_.controls) {
        TControl* c = FindComponent(entry.name);
        // Every layout entry must match a member of the same name and kind, or loading stops with
        // logic_error before the widget set builds anything.
        if (!c || c->kind() != entry.kind)
            throw std::logic_error("layout names a control the form does not have: " +
                                   std::string(entry.name));
        switch (entry.kind) {
        case layout::Kind::Label:
            static_cast<TLabel*>(c)->setCaption(entry.text);
            break;
        case layout::Kind::CheckBox:
            static_cast<TCheckBox*>(c)->setChecked(entry.checked);
            break;
        case layout::Kind::RadioGroup:
            // The item count must be set before load, because attach selects index_, and
            // setItemIndex drops any index that is not below the count.
            static_cast<TRadioGroup*>(c)->setItemCount(static_cast<int>(entry.items.size()));
            break;
        default:
            break;
        }
    }
    // This runs last, so that each peer's attach receives the values the layout just set.
    widgetSet().load(*this);
}
