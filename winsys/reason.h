// SPDX-License-Identifier: MIT
// reason.h: why the window system did not do what was asked, as a code and its detail; the
// sentences a person reads are the program's own (app/), in the form's and the console's words.
#pragma once

#include <cstddef>
#include <string>

namespace winsys {

struct Reason {
    enum class Code {
        none,
        // Opening a backend: an X display is needed and DISPLAY is not set.
        noDisplay,
        // Opening a backend: what it needs does not answer here or cannot be used (detail).
        notOpened,
        // Opening a backend: nothing names its peer's socket here (no such session).
        notThisSession,
        // Opening a backend: the X display that is named does not answer.
        displayUnreachable,
        // Opening a backend: nothing answers on the socket named.
        socketRefused,
        // Opening a backend: the socket belongs to another user, or does not say whose it is.
        peerOfAnotherUser,
        // Opening a backend: the peer answers, but not in the protocol expected.
        protocolWrong,
        // Opening a backend: the peer answers, but without the part that handles windows (a
        // plugin not loaded).
        interfaceMissing,
        // An enumeration that listed nothing: the X server's connection broke.
        displayLost,
        // An enumeration that listed nothing: the compositor or shell (peer) went away.
        peerLost,
        // The peer lists no window while one of their titles is not UTF-8 (Wayfire).
        titleNotUtf8,
        // KWin: the listing script was refused or not answered.
        scriptUnanswered,
        // GNOME: the utility's extension does not answer (disabled, or the screen is locked).
        extensionAbsent,
        // GNOME: the extension refused this program (it answers none in a sandbox).
        extensionRefused,
        // GNOME: the extension answered, but with no list of windows.
        extensionUnlisted,
    };
    Code code = Code::none;
    // Who was asked, by its own name ("sway", "KWin", "GNOME Shell"), for the words around it.
    std::string peer;
    // English, for the command line and standard error: what was tried and what answered.
    std::string detail;

    explicit operator bool() const { return code != Code::none; }
};

// Where an opening step says why it did not open: into a reason (the code and its detail, for
// start-up), into the detail alone (for a caller that only shows it), or nowhere.
class WhyNot {
public:
    WhyNot(std::nullptr_t = nullptr) {}
    WhyNot(std::string* detail) : detail_(detail) {}
    WhyNot(Reason* reason) : reason_(reason) {}

    void say(Reason::Code code, std::string detail) const {
        if (reason_) {
            reason_->code = code;
            reason_->detail = std::move(detail);
        } else if (detail_) {
            *detail_ = std::move(detail);
        }
    }

private:
    std::string* detail_ = nullptr;
    Reason* reason_ = nullptr;
};

} // namespace winsys
