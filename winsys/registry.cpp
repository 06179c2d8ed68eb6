// SPDX-License-Identifier: MIT
// registry.cpp: the order in which start-up tries the backends' rows.
#include "winsys/registry.h"

#include "winsys/x11/x11_backend.h"

namespace winsys {

namespace sway {
extern const BackendRow kRow;
}
namespace wayfire {
extern const BackendRow kRow;
}
namespace kwin {
extern const BackendRow kRow;
}
namespace gnome {
extern const BackendRow kRow;
}
namespace i3 {
extern const BackendRow kRow;
}
namespace x11 {
extern const BackendRow kRow;
}

namespace {
// The first that is in the session and opens wins: the compositors' own interfaces before X11,
// which reaches only XWayland's windows under them; i3 before plain X11, which it manages.
const BackendRow* const kRows[] = {&sway::kRow,  &wayfire::kRow, &kwin::kRow,
                                   &gnome::kRow, &i3::kRow,      &x11::kRow};
} // namespace

Opening::Opening() = default;
Opening::~Opening() = default;

std::span<const BackendRow* const> registry() {
    return kRows;
}

const BackendRow* rowNamed(std::string_view name) {
    for (const BackendRow* row : kRows)
        if (name == row->name) return row;
    return nullptr;
}

std::string backendNames(std::string_view separator) {
    std::string names;
    for (const BackendRow* row : kRows) {
        if (!names.empty()) names += separator;
        names += row->name;
    }
    return names;
}

} // namespace winsys
