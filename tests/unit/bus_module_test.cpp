// SPDX-License-Identifier: MIT
// bus_module_test.cpp: the D-Bus backends' private module is found and loaded, and only a
// process that tries one of them maps libsystemd.
#include "winsys/bus_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// What the loader says it opened while the command line ran with that environment.
std::string librariesLoaded(const std::string& environment) {
    const std::string command =
        "env " + environment + " LD_DEBUG=files " CLI_PROGRAM " list 2>&1 >/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

} // namespace

TEST(BusModule, AProgramOfTheBuildTreeLoadsTheModuleBuiltThere) {
    const std::string path = winsys::busmodule::path();
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    // The module's own answer to a name it has no backend for: it loaded, and its entry ran.
    winsys::Reason why;
    EXPECT_FALSE(winsys::busmodule::open("mir", "Mir", &why));
    EXPECT_EQ(why.code, winsys::Reason::Code::notOpened);
    EXPECT_NE(why.detail.find("no such backend"), std::string::npos) << why.detail;
}

TEST(BusModule, OnlyTryingABusBackendMapsLibsystemd) {
    // No X display and no bus: every row fails fast, and the loader's log says what it mapped.
    const std::string none = "-u DISPLAY -u WAYLAND_DISPLAY -u I3SOCK -u SWAYSOCK "
                             "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent";
    const std::string plain = librariesLoaded(none + " TOLVARINSKETTA_BACKEND=x11");
    EXPECT_NE(plain.find("libxcb"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("libsystemd"), std::string::npos) << plain;
    for (const char* backend : {"kwin", "gnome"}) {
        SCOPED_TRACE(backend);
        const std::string tried =
            librariesLoaded(none + " TOLVARINSKETTA_BACKEND=" + std::string(backend));
        EXPECT_NE(tried.find("tolvarinsketta-bus.so"), std::string::npos) << tried;
        EXPECT_NE(tried.find("libsystemd"), std::string::npos) << tried;
    }
}
