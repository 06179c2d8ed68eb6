// list_box.cpp: the list's rules: silent program changes, which user actions fire OnClick, the
// typed-prefix search, and how a title's bytes are shown.
#include "ui/components/components.h"

#include "ui/components/utf8.h"

#include <chrono>

namespace {
std::int64_t monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool startsWithFolded(std::u32string_view text, std::u32string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (utf8::fold(text[i]) != utf8::fold(prefix[i])) return false;
    return true;
}
} // namespace

TListBox::TListBox(TForm& owner, std::string_view name)
    : TControl(owner, name), clock_(monotonicMs) {}

std::string TListBox::displayText(std::string_view bytes) {
    std::u32string text = utf8::decode(bytes);
    for (char32_t& c : text) {
        if (c < 0x20)
            c = 0x2400 + c; // the control pictures block
        else if (c == 0x7F)
            c = 0x2421;
        else if ((c >= 0x80 && c < 0xA0) || isDirectionControl(c))
            c = 0xFFFD;
    }
    return utf8::encode(text);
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
    std::u32string points = utf8::decode(prefix_);
    points.pop_back();
    prefix_ = utf8::encode(points);
    selectByPrefix();
    return true;
}

void TListBox::selectByPrefix() {
    if (count() == 0) return;
    const std::u32string prefix = utf8::decode(prefix_);
    int found = prefix.empty() ? 0 : -1;
    for (int i = 0; found < 0 && i < count(); ++i)
        if (startsWithFolded(utf8::decode(shown_[static_cast<std::size_t>(i)]), prefix)) found = i;
    if (found < 0) return;
    setItemIndex(found);
    // Fires even when the entry was already selected.
    if (OnClick) OnClick();
}
