// SPDX-License-Identifier: MIT
// registry_test.cpp: what CMake, the shell scripts and the docs know of the backends by name is
// the registry's table: the tests' labels, tools/deps' groups, the Debian roots' packages, the
// values of TOLVARINSKETTA_BACKEND in the README and the man pages.
#include "winsys/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kSource = SOURCE_DIR;

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> registryNames() {
    std::set<std::string> names;
    for (const winsys::BackendRow* row : winsys::registry())
        names.insert(row->name);
    return names;
}

// Every match's first group in text.
std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1].str());
    return found;
}

// The part of text from the first begin to the next end after it.
std::string between(const std::string& text, const std::string& begin, const std::string& end) {
    const std::size_t from = text.find(begin);
    EXPECT_NE(from, std::string::npos) << begin;
    if (from == std::string::npos) return {};
    const std::size_t to = text.find(end, from);
    EXPECT_NE(to, std::string::npos) << end;
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(Registry, NamesAreUniqueAndEveryRowIsComplete) {
    EXPECT_EQ(registryNames().size(), winsys::registry().size());
    for (const winsys::BackendRow* row : winsys::registry()) {
        SCOPED_TRACE(row->name);
        EXPECT_EQ(winsys::rowNamed(row->name), row);
        EXPECT_TRUE(*row->peer);
        EXPECT_TRUE(row->inSession && row->open);
        EXPECT_TRUE(*row->qtPlatform);
        // Its desktop's packages: a tools/deps group, or the Debian roots alone.
        EXPECT_TRUE(*row->depsGroup || *row->rootPackage);
    }
    EXPECT_EQ(winsys::rowNamed("mir"), nullptr);
}

// Each test's labels: its kind, then the window systems it is about; those are the registry's
// names, besides wayland (every compositor) and win32 (the Windows build's one backend).
TEST(Registry, TheTestsLabelsNameTheRegistrysBackends) {
    const std::set<std::string> kinds = {"unit",   "ui",      "contract", "backend", "e2e",
                                         "robust", "desktop", "wayland",  "win32"};
    const std::regex labels(R"(LABELS\s+\\?"?([a-z0-9_;]+))");
    std::set<std::string> systems;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "tests")) {
        if (entry.path().filename() != "CMakeLists.txt") continue;
        for (const std::string& list : matches(read(entry.path()), labels)) {
            std::istringstream items(list);
            for (std::string item; std::getline(items, item, ';');)
                if (!kinds.count(item)) systems.insert(item);
        }
    }
    EXPECT_EQ(systems, registryNames());
    // And every backend has its contract fixture.
    const std::set<std::string> fixtures = matches(read(kSource / "tests/contract/CMakeLists.txt"),
                                                   std::regex(R"(add_contract_fixture\((\w+))"));
    for (const std::string& name : registryNames())
        EXPECT_TRUE(fixtures.count(name)) << name;
}

TEST(Registry, ToolsKnowEachBackendsPackages) {
    const std::string deps = read(kSource / "tools/deps");
    const std::set<std::string> groups = matches(deps, std::regex(R"(\n\s+([a-z0-9]+)\) echo)"));
    const std::string root = read(kSource / "tools/debian-root");
    for (const winsys::BackendRow* row : winsys::registry()) {
        SCOPED_TRACE(row->name);
        if (*row->depsGroup) {
            EXPECT_TRUE(groups.count(row->depsGroup)) << row->depsGroup;
        }
        if (*row->rootPackage) {
            EXPECT_TRUE(std::regex_search(
                root, std::regex(std::string(R"((^|[\s(]))") + row->rootPackage + R"(([\s)]|$))")))
                << row->rootPackage;
        }
    }
}

TEST(Registry, TheDocsGiveEveryValueOfTheVariable) {
    const std::string readme = read(kSource / "README.md");
    EXPECT_EQ(
        matches(between(readme, "`TOLVARINSKETTA_BACKEND=", "to choose"), std::regex(R"(=(\w+)`)")),
        registryNames());
    for (const char* page : {"data/tolvarinsketta.1.in", "data/tolvarinsketta-cli.1.in"}) {
        SCOPED_TRACE(page);
        const std::string text = read(kSource / page);
        EXPECT_EQ(matches(between(text, ".B TOLVARINSKETTA_BACKEND\n", "talk to that"),
                          std::regex(R"(\n\.BR? (\w+))")),
                  registryNames());
    }
}

} // namespace
