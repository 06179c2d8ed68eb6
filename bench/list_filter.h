// list_filter.h: a line-for-line copy of FensterAufzaehlen's rule over the winsys operations,
// without Qt.
#pragma once

#include "winsys/winsys.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// Same buffer sizes and the same order of calls as ui/Unit1.cpp, so the backend sees
// exactly the list's requests; titles go to a vector instead of the list box.
inline int listFilter(winsys::Handle fenster, std::intptr_t param) {
    char titel[256];
    if (winsys::GetWindowTextA(fenster, titel, 255) == 0) return 1;
    if (winsys::IsIconic(fenster)) return 1;
    if (!winsys::IsWindowVisible(fenster)) return 1;
    char klasse[256] = {};
    winsys::GetClassNameA(fenster, klasse, 31);
    for (const char* eigen : {"TApplication", "THauptform", "Progman"})
        if (std::strcmp(klasse, eigen) == 0) return 1;
    reinterpret_cast<std::vector<std::string>*>(param)->emplace_back(titel);
    return 1;
}

} // namespace bench
