// SPDX-License-Identifier: MIT
// refresh_notice.h: tells the user when the window system could not list its windows, or left a
// window of the desktop's own alone.
#pragma once

#include "winsys/winsys.h"

#include <memory>
#include <string>
#include <string_view>

// Stands between the operations and the backend start-up chose, passing every call on. When
// an enumeration fails (a script refused or unanswered, a compositor that stopped answering),
// it says so through the widget set's message display, as an empty list alone would not. The
// message comes once while the failure lasts, and again only after a refresh has listed
// windows and a later one failed; it gives the backend's own words for why (failure()).
// A move or a raise the backend refused for a reason of its own (refusal()) is shown in the
// error display, once per action: the raise that follows a refused move of the same window
// adds no second box.
class RefreshNotice final : public winsys::Backend {
public:
    explicit RefreshNotice(std::unique_ptr<winsys::Backend> backend);

    // The backend every call goes to.
    winsys::Backend& backend() { return *backend_; }

    bool enumerate(winsys::EnumCallback visit, std::intptr_t param) override;
    bool title(winsys::Handle window, std::string& out) override;
    bool className(winsys::Handle window, std::string& out) override;
    bool iconic(winsys::Handle window) override;
    bool visible(winsys::Handle window) override;
    winsys::Handle find(const char* className, const std::string& title) override;
    bool frame(winsys::Handle window, winsys::Rect& out) override;
    bool moveResize(winsys::Handle window, int x, int y, int width, int height,
                    bool repaint) override;
    bool raise(winsys::Handle window) override;
    winsys::Refusal refusal() const override;
    std::string failure() override;
    int displayConnection() const override;
    std::string windowId(winsys::Handle window) override;
    winsys::Handle windowById(const std::string& id) override;

private:
    std::unique_ptr<winsys::Backend> backend_;
    bool failing_ = false;        // the last enumeration failed and the user has been told
    winsys::Handle shownFor_ = 0; // the window whose refused move the user has just been told of
};

// What the user is shown: that the list could not be had, the reason on a line of its own when
// there is one, and that リスト更新 tries again.
std::string refreshFailedText(std::string_view reason);
// What the error display says when a window was left alone for this reason; empty for none.
std::string refusedText(winsys::Refusal why);
