// SPDX-License-Identifier: MIT
// refresh_notice.h: tells the user when the window system could not list its windows, or left a
// window of the desktop's own alone.
#pragma once

#include "winsys/forwarding_backend.h"

#include <memory>
#include <string>

// Stands between the operations and the backend start-up chose, passing every call on. When
// an enumeration fails (a script refused or unanswered, a compositor that stopped answering),
// it says so through the widget set's message display, as an empty list alone would not. The
// message comes once while the failure lasts, and again only after a refresh has listed
// windows and a later one failed; it gives the backend's reason (failure()) in the form's words.
// A move or a raise the backend refused for a reason of its own (refusal()) is shown in the
// error display, once per action: the raise that follows a refused move of the same window
// adds no second box.
class RefreshNotice final : public winsys::ForwardingBackend {
public:
    explicit RefreshNotice(std::unique_ptr<winsys::Backend> backend);

    // The backend every call goes to.
    winsys::Backend& backend() { return target(); }

    bool enumerate(winsys::EnumCallback visit, std::intptr_t param) override;
    bool moveResize(winsys::Handle window, int x, int y, int width, int height,
                    bool repaint) override;
    bool raise(winsys::Handle window) override;

private:
    bool failing_ = false;        // the last enumeration failed and the user has been told
    winsys::Handle shownFor_ = 0; // the window whose refused move the user has just been told of
};

// What the user is shown: that the list could not be had, the reason on a line of its own when
// there is one, and that リスト更新 tries again.
std::string refreshFailedText(const winsys::Reason& reason);
// What the user is shown for a refused move or raise; empty for Refusal::None.
std::string refusedText(winsys::Refusal why);
