// SPDX-License-Identifier: MIT
// refresh_notice.cpp: the notice of a failed enumeration, and the calls it passes on.
#include "app/refresh_notice.h"

#include "ui/components/application.h"

// Takes sole ownership of the backend; every method dereferences backend_, so it must not be null.
RefreshNotice::RefreshNotice(std::unique_ptr<winsys::Backend> backend)
    : backend_(std::move(backend)) {}

// failing_ limits the message to once per run of failures: a success clears it, and the first
// failure after it sets it and shows. Failing, failing, listing, failing shows the message on the
// first and fourth calls only.
bool RefreshNotice::enumerate(winsys::EnumCallback visit, std::intptr_t param) {
    const bool listed = backend_->enumerate(visit, param);
    if (listed) {
        failing_ = false;
    } else if (!failing_) {
        failing_ = true;
        // failure() is read straight after the failed enumerate, so the words given are the reason
        // for this failure.
        ShowMessage(refreshFailedText(backend_->failure()));
    }
    return listed;
}

// A reason of "timeout" gives three lines: the failure, "timeout", and the hint to press リスト更新. An
// empty reason gives two.
std::string refreshFailedText(std::string_view reason) {
    std::string text = "ウィンドウの一覧を取得できませんでした\n";
    if (!reason.empty()) {
        text += reason;
        text += '\n';
    }
    text += "「リスト更新」でもう一度試せます";
    return text;
}

bool RefreshNotice::title(winsys::Handle window, std::string& out) {
    return backend_->title(window, out);
}

bool RefreshNotice::className(winsys::Handle window, std::string& out) {
    return backend_->className(window, out);
}

bool RefreshNotice::iconic(winsys::Handle window) {
    return backend_->iconic(window);
}

bool RefreshNotice::visible(winsys::Handle window) {
    return backend_->visible(window);
}

winsys::Handle RefreshNotice::find(const char* className, const std::string& title) {
    return backend_->find(className, title);
}

bool RefreshNotice::frame(winsys::Handle window, winsys::Rect& out) {
    return backend_->frame(window, out);
}

// Only DesktopWindow has words; None gives empty, which callers take as nothing to show.
std::string refusedText(winsys::Refusal why) {
    switch (why) {
    case winsys::Refusal::DesktopWindow:
        return "デスクトップ自身のウィンドウ（パネル、ドック、デスクトップ）は変更できません";
    case winsys::Refusal::None:
        break;
    }
    return {};
}

bool RefreshNotice::moveResize(winsys::Handle window, int x, int y, int width, int height,
                               bool repaint) {
    const bool moved = backend_->moveResize(window, x, y, width, height, repaint);
    // Cleared on every move, so a window told of by an earlier move cannot silence a later raise
    // of it.
    shownFor_ = 0;
    // refusal() is asked only when the move failed. A failure the backend gives no refusal for
    // yields empty text: nothing is shown and shownFor_ stays 0.
    if (const std::string text = moved ? std::string() : refusedText(backend_->refusal());
        !text.empty()) {
        widgetSet().showErrorDisplay(text);
        shownFor_ = window;
    }
    return moved;
}

bool RefreshNotice::raise(winsys::Handle window) {
    const bool raised = backend_->raise(window);
    // Read before clearing: after a refused move of window w has shown its box, a refused raise of
    // w shows none. A second raise of w finds shownFor_ cleared and shows again.
    const bool told = shownFor_ == window;
    shownFor_ = 0;
    if (const std::string text = raised ? std::string() : refusedText(backend_->refusal());
        !text.empty() && !told)
        widgetSet().showErrorDisplay(text);
    return raised;
}

winsys::Refusal RefreshNotice::refusal() const {
    return backend_->refusal();
}

std::string RefreshNotice::failure() {
    return backend_->failure();
}

int RefreshNotice::displayConnection() const {
    return backend_->displayConnection();
}

std::string RefreshNotice::windowId(winsys::Handle window) {
    return backend_->windowId(window);
}

winsys::Handle RefreshNotice::windowById(const std::string& id) {
    return backend_->windowById(id);
}
