// SPDX-License-Identifier: MIT
// Unit1.h: the main window THauptform, its state, and the module's procedures.
#pragma once

#include "ui/components/components.h"
#include "winsys/winsys.h"

#include <cstdint>
#include <string>

// The undo record: what the last resize that changed a size noted.
struct Tbuffer {
    std::string Titel;
    std::int32_t AlteBreite = 0;
    std::int32_t AlteHoehe = 0;
    // Which dimensions that resize changed: only those are given back.
    bool BreiteNotiert = false;
    bool HoeheNotiert = false;
};

// Where and how the main window and its controls are laid out.
extern const layout::Form THauptformLayout;

class THauptform : public TForm {
public:
    // Loads the layout through the installed widget set and runs FormCreate; the window
    // stays hidden until Show().
    THauptform();
    ~THauptform() override;

    TButton anpassen{*this, "anpassen"};
    TGroupBox Ausmass{*this, "Ausmass"};
    TLabeledEdit Breite{*this, "Breite"};
    TLabeledEdit Hoehe{*this, "Hoehe"};
    TButton annullieren{*this, "annullieren"};
    TRadioGroup spezifiziert{*this, "spezifiziert"};
    TListBox Fensterliste{*this, "Fensterliste"};
    TLabel FLName{*this, "FLName"};
    TButton auffrischen{*this, "auffrischen"};
    TGroupBox jetzig{*this, "jetzig"};
    TLabel JBKennsatz{*this, "JBKennsatz"};
    TLabel Jetzigbreite{*this, "Jetzigbreite"};
    TLabel JHKennsatz{*this, "JHKennsatz"};
    TLabel Jetzighoehe{*this, "Jetzighoehe"};
    TGroupBox Alternative{*this, "Alternative"};
    TCheckBox Vorbringen{*this, "Vorbringen"};
    TCheckBox Auffrisch{*this, "Auffrisch"};

    void FormCreate();
    void auffrischenClick();
    void spezifiziertClick();
    void anpassenClick();
    void annullierenClick();
    void FensterlisteClick();

private:
    friend class THauptformProbe; // lets the tests read the private state

    winsys::Handle Zielfenster = 0;
    winsys::Rect Zielrechteck;
    Tbuffer Puffer;
    bool Unveraendert = false;
};

// The one main window; set before its creation handler runs, none when creation failed.
extern THauptform* Hauptform;

// Rebuilds the window list.
void ListeAuffrischen();
// Clears both size edits when Auffrisch is checked.
void WerteLoeschen();
// The enumeration callback: lists one window when the list's rules allow it.
int FensterAufzaehlen(winsys::Handle fenster, std::intptr_t param);
