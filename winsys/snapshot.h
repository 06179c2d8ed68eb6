// SPDX-License-Identifier: MIT
// snapshot.h: the facts one enumeration read, answering the per-window operations while its
// callback runs.
#pragma once

namespace winsys {

// Where a backend keeps the snapshot of the enumeration in progress. Outside an enumeration
// there is none and every operation asks the window system afresh.
template <class Facts> class Snapshot {
public:
    // Makes facts the current snapshot for as long as it lives. On leaving (also by an
    // exception from the callback) the one before comes back, so an enumeration nested in a
    // callback holds its own and the outer one's is current again after it.
    class [[nodiscard]] Hold {
    public:
        Hold(Snapshot& slot, const Facts& facts) : slot_(slot), before_(slot.current_) {
            slot_.current_ = &facts;
        }
        ~Hold() { slot_.current_ = before_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Snapshot& slot_;
        const Facts* before_;
    };

    // Holds facts while the returned guard lives: `const auto held = snapshot_.hold(facts);`
    Hold hold(const Facts& facts) { return Hold(*this, facts); }
    // The snapshot of the enumeration whose callback is running, or null outside one.
    const Facts* current() const { return current_; }

private:
    const Facts* current_ = nullptr;
};

} // namespace winsys
