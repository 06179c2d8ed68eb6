// SPDX-License-Identifier: MIT
// desktop_test.h: a test over a fixture's desktop: its backend installed once, as the program
// does, and the windows each test made destroyed after it.
#pragma once

#include "tests/contract/contract.h"
#include "tests/support/winsys_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace contract {

// The desktop of the fixture file linked with the test binary, made on first use.
inline ContractDesktop& desktop() {
    static const auto made = makeContractDesktop();
    return *made;
}

class DesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool installed = [] {
            winsys::install(desktop().install());
            return true;
        }();
        (void)installed;
    }
    void TearDown() override {
        for (winsys::Handle w : alive_)
            desktop().destroy(w);
        alive_.clear();
    }

    winsys::Handle make(const std::string& title, const winsys::Rect& frame,
                        const std::string& className, const WindowWanted::Shadows& shadows = {}) {
        const winsys::Handle w = desktop().make({title, className, frame, shadows});
        EXPECT_NE(w, 0u) << "the fixture made no window";
        alive_.push_back(w);
        return w;
    }
    void destroy(winsys::Handle w) {
        desktop().destroy(w);
        std::erase(alive_, w);
    }
    // The desktop's monitor left of the first; nullopt where the session made one, which fails
    // the test where the session was asked for two (TOLVARINSKETTA_MONITORS).
    static std::optional<winsys::Rect> leftMonitor() {
        const auto left = desktop().leftMonitor();
        const char* asked = std::getenv("TOLVARINSKETTA_MONITORS");
        if (!left && asked && std::string(asked) != "1")
            ADD_FAILURE() << "the session was asked for " << asked << " monitors and reports one";
        return left;
    }
    // The windows this test made, in enumeration order.
    std::vector<winsys::Handle> mineInOrder() const {
        std::vector<winsys::Handle> out;
        for (winsys::Handle w : testsupport::enumerated())
            if (std::find(alive_.begin(), alive_.end(), w) != alive_.end()) out.push_back(w);
        return out;
    }

    std::vector<winsys::Handle> alive_;
};

} // namespace contract
