// SPDX-License-Identifier: MIT
// form_probe.h: the tests' one reader of the main window's private state (the form befriends it).
#pragma once

#include "ui/Unit1.h"

class THauptformProbe {
public:
    static winsys::Handle Zielfenster(const THauptform& f) { return f.Zielfenster; }
    static winsys::Rect Zielrechteck(const THauptform& f) { return f.Zielrechteck; }
    static const Tbuffer& Puffer(const THauptform& f) { return f.Puffer; }
    static bool Unveraendert(const THauptform& f) { return f.Unveraendert; }
};
