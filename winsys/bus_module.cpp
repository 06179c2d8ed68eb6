// SPDX-License-Identifier: MIT
// bus_module.cpp: finds and loads the private module of the D-Bus backends.
#include "winsys/bus_module.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>

namespace winsys::busmodule {

namespace {

// The program's own file, links resolved; empty when the kernel does not say.
std::filesystem::path ownExecutable() {
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

bool isWithin(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto rel = file.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

} // namespace

std::string path() {
    const auto exe = ownExecutable();
    // A program of the build tree takes the module built beside it; the tree's writers are
    // the program's. An installed one only the file installed with it, under a folder as
    // writable as its own: never the working directory, never a path from the environment.
    std::error_code ec;
    const auto buildTree = std::filesystem::canonical(TOLVARINSKETTA_BUILD_TREE, ec);
    if (!ec && !exe.empty() && isWithin(exe, buildTree)) return TOLVARINSKETTA_BUILT_MODULE;
    const auto bin =
        exe.empty() ? std::filesystem::path(TOLVARINSKETTA_INSTALL_BINDIR) : exe.parent_path();
    return (bin / TOLVARINSKETTA_MODULE_FROM_BINDIR).lexically_normal().string();
}

std::unique_ptr<Backend> open(const char* backend, const char* peer, Reason* why) {
    static std::string where;
    static std::string loadError;
    // Loaded once, never unloaded: every backend it made runs its code.
    static const OpenFunction entry = []() -> OpenFunction {
        where = path();
        void* module = ::dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            if (void* symbol = ::dlsym(module, kOpenSymbol))
                return reinterpret_cast<OpenFunction>(symbol);
        const char* error = ::dlerror();
        loadError = error ? error : "no entry point";
        return nullptr;
    }();
    if (!entry) {
        if (why)
            *why = {Reason::Code::notOpened, peer,
                    "the utility's D-Bus module could not be loaded (" + loadError + ")"};
        return nullptr;
    }
    return std::unique_ptr<Backend>(entry(backend, why));
}

} // namespace winsys::busmodule
