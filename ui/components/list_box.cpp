// SPDX-License-Identifier: MIT
// list_box.cpp: the list's rules: silent program changes, which user actions fire OnClick, the
// typed-prefix search, and how a title's bytes are shown.
#include "ui/components/components.h"

#include "text/display.h"
#include "text/utf8.h"

#include <chrono>

namespace {
std::int64_t monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TListBox::TListBox(TForm& owner, std::string_view name)
    : TControl(owner, name), clock_(monotonicMs) {}

std::string TListBox::displayText(std::string_view bytes) {
    return text::forDisplay(bytes);
}

void TListBox::attach(Peer* peer) {
    peer_ = peer;
    if (!peer_) return;
    peer_->clear();
    for (const std::string& s : shown_)
        peer_->add(s);
    peer_->select(index_);
}

void TListBox::clear() {
    entries_.clear();
    shown_.clear();
    index_ = -1;
    prefix_.clear();
    if (peer_) peer_->clear();
}

void TListBox::add(std::string_view bytes) {
    entries_.emplace_back(bytes);
    shown_.push_back(displayText(bytes));
    if (peer_) peer_->add(shown_.back());
}

std::string TListBox::entry(int index) const {
    if (index < 0 || index >= count()) return {};
    return entries_[static_cast<std::size_t>(index)];
}

std::string TListBox::shown(int index) const {
    if (index < 0 || index >= count()) return {};
    return shown_[static_cast<std::size_t>(index)];
}

void TListBox::setItemIndex(int index) {
    index_ = index >= 0 && index < count() ? index : -1;
    if (peer_) peer_->select(index_);
}

void TListBox::selectedByUser(int row) {
    if (row < -1 || row >= count() || row == index_) return;
    index_ = row;
    if (OnClick) OnClick();
}

int TListBox::rowToSelect(Move key, int focusRow) const {
    // With nothing selected, the first move selects: the entry under the focus frame for
    // the arrows and pages, the first or last entry for Home and End. Otherwise a list of
    // one entry could never be picked from the keyboard.
    if (index_ != -1 || count() == 0) return -1;
    switch (key) {
    case Move::Home:
        return 0;
    case Move::End:
        return count() - 1;
    default:
        return focusRow >= 0 && focusRow < count() ? focusRow : 0;
    }
}

bool TListBox::startTyping() {
    const std::int64_t now = clock_();
    if (!typedBefore_ || now - lastKey_ >= kTypingPause) prefix_.clear();
    typedBefore_ = true;
    lastKey_ = now;
    return true;
}

bool TListBox::typed(std::string_view character) {
    if (character.empty()) return false;
    startTyping();
    prefix_ += character;
    selectByPrefix();
    return true;
}

bool TListBox::backspace() {
    startTyping();
    if (prefix_.empty()) return true;
    std::u32string points = text::decode(prefix_);
    points.pop_back();
    prefix_ = text::encode(points);
    selectByPrefix();
    return true;
}

void TListBox::selectByPrefix() {
    if (count() == 0) return;
    const std::u32string prefix = text::decode(prefix_);
    int found = prefix.empty() ? 0 : -1;
    for (int i = 0; found < 0 && i < count(); ++i)
        if (text::startsWithFolded(text::decode(shown_[static_cast<std::size_t>(i)]), prefix))
            found = i;
    if (found < 0) return;
    setItemIndex(found);
    // Fires even when the entry was already selected.
    if (OnClick) OnClick();
}
