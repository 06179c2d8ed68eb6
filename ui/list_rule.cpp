// SPDX-License-Identifier: MIT
// list_rule.cpp: the rule that decides which windows the list shows.
#include "ui/list_rule.h"

#include <cstring>

namespace {
constexpr int kTitelPuffer = 256;
constexpr int kTitelHoechstzahl = 255;
constexpr int kKlassenHoechstzahl = 31;
} // namespace

std::optional<std::string> listedTitle(winsys::Handle fenster) {
    char titel[kTitelPuffer];
    // Untitled windows give 0 and are left out; with kTitelHoechstzahl as the limit, at most 254
    // title bytes are read, as the header states.
    if (winsys::GetWindowTextA(fenster, titel, kTitelHoechstzahl) == 0) return std::nullopt;
    if (winsys::IsIconic(fenster)) return std::nullopt;
    if (!winsys::IsWindowVisible(fenster)) return std::nullopt;
    // Zero-filled, so strcmp below still finds a terminated string if GetClassNameA writes
    // nothing.
    char klasse[kTitelPuffer] = {};
    winsys::GetClassNameA(fenster, klasse, kKlassenHoechstzahl);
    // A window whose class exactly matches one of these three names is left out.
    for (const char* eigen : {"TApplication", "THauptform", "Progman"})
        if (std::strcmp(klasse, eigen) == 0) return std::nullopt;
    return std::string(titel);
}
