// SPDX-License-Identifier: MIT
// Unit1.cpp: the main window's handlers and the module's procedures.
#include "ui/Unit1.h"

#include "ui/components/application.h"
#include "ui/list_rule.h"
#include "ui/sizetext.h"

#include <optional>

// Runs the main window, which lists window titles and resizes or restores the chosen window. The
// constructor stores the form in Hauptform, which the free procedures ListeAuffrischen,
// FensterAufzaehlen and WerteLoeschen read, so they may only run while a form exists. The list
// holds titles only, and each handler finds its window again with FindWindowA on the selected
// title. anpassenClick notes the old sizes in Puffer and clears Unveraendert, and annullierenClick
// reads that record to move the window back.
THauptform* Hauptform = nullptr;

namespace {
// The number in a size edit, or none for an empty edit; bad text raises ConversionError.
std::optional<std::int32_t> eingabe(const TLabeledEdit& edit) {
    const std::string text = edit.text();
    if (text.empty()) return std::nullopt;
    return sizeFromText(text);
}

// A size edit's number changes its dimension unless it is 0 or the size it already has.
bool aendert(const std::optional<std::int32_t>& neu, std::int32_t jetzt) {
    // For a window 640 wide, 800 gives true, while 0, 640 or an empty edit give false.
    return neu && *neu != 0 && *neu != jetzt;
}
} // namespace

THauptform::THauptform() : TForm(THauptformLayout) {
    // Set first, because FormCreate reaches the list through Hauptform.
    Hauptform = this;
    try {
        loadLayout();
        auffrischen.OnClick = [this] { guarded([this] { auffrischenClick(); }); };
        anpassen.OnClick = [this] { guarded([this] { anpassenClick(); }); };
        annullieren.OnClick = [this] { guarded([this] { annullierenClick(); }); };
        spezifiziert.OnClick = [this] { guarded([this] { spezifiziertClick(); }); };
        Fensterliste.OnClick = [this] { guarded([this] { FensterlisteClick(); }); };

        FormCreate();
        Breite.setFocus();
    } catch (...) {
        // A failed construction leaves no pointer to the half-built form.
        Hauptform = nullptr;
        throw;
    }
}

THauptform::~THauptform() {
    releaseWindow();
    // Cleared only when it still points here, so a pointer to another form is kept.
    if (Hauptform == this) Hauptform = nullptr;
}

void ListeAuffrischen() {
    Hauptform->Fensterliste.clear();
    Hauptform->Jetzigbreite.setCaption({});
    Hauptform->Jetzighoehe.setCaption({});
    winsys::EnumWindows(FensterAufzaehlen, 0);
    Hauptform->spezifiziert.setItemIndex(-1);
}

int FensterAufzaehlen(winsys::Handle fenster, std::intptr_t) {
    if (const std::optional<std::string> titel = listedTitle(fenster))
        Hauptform->Fensterliste.add(*titel);
    // 1 is returned for every window; only windows that listedTitle gives a title for are added.
    return 1;
}

void WerteLoeschen() {
    if (!Hauptform->Auffrisch.checked()) return;
    Hauptform->Breite.clear();
    Hauptform->Hoehe.clear();
}

void THauptform::FormCreate() {
    ListeAuffrischen();
    Unveraendert = true;
}

void THauptform::auffrischenClick() {
    ListeAuffrischen();
    WerteLoeschen();
}

void THauptform::FensterlisteClick() {
    if (Fensterliste.itemIndex() == -1) return;
    const std::string titel = Fensterliste.entry(Fensterliste.itemIndex());
    Zielfenster = winsys::FindWindowA(nullptr, titel.c_str());
    winsys::GetWindowRect(Zielfenster, &Zielrechteck);
    const std::int32_t breite = winsys::widthOf(Zielrechteck);
    const std::int32_t hoehe = winsys::heightOf(Zielrechteck);
    Jetzigbreite.setCaption(sizeToText(breite));
    Jetzighoehe.setCaption(sizeToText(hoehe));
    // The edits get the current size too, though WerteLoeschen clears them again when Auffrisch is
    // checked.
    Breite.setText(sizeToText(breite));
    Hoehe.setText(sizeToText(hoehe));
    spezifiziert.setItemIndex(-1);
    WerteLoeschen();
}

void THauptform::spezifiziertClick() {
    switch (spezifiziert.itemIndex()) {
    // Index 0 only clears the edits, and only when Auffrisch is checked; -1 and any other index
    // change nothing.
    case 0:
        WerteLoeschen();
        break;
    case 1:
        Breite.setText("640");
        Hoehe.setText("480");
        break;
    case 2:
        Breite.setText("800");
        Hoehe.setText("600");
        break;
    case 3:
        Breite.setText("1024");
        Hoehe.setText("768");
        break;
    default:
        break;
    }
}

void THauptform::anpassenClick() {
    if (Fensterliste.itemIndex() == -1) {
        ShowMessage("ウィンドウを選んでください");
        return;
    }
    const std::string titel = Fensterliste.entry(Fensterliste.itemIndex());
    Zielfenster = winsys::FindWindowA(nullptr, titel.c_str());
    winsys::GetWindowRect(Zielfenster, &Zielrechteck);
    std::int32_t breite = winsys::widthOf(Zielrechteck);
    std::int32_t hoehe = winsys::heightOf(Zielrechteck);

    // Both edits are read before anything is noted, so a typo cannot spoil the record.
    const std::optional<std::int32_t> neueBreite = eingabe(Breite);
    const std::optional<std::int32_t> neueHoehe = eingabe(Hoehe);
    const bool breiteAendern = aendert(neueBreite, breite);
    const bool hoeheAendern = aendert(neueHoehe, hoehe);
    // Puffer is overwritten only when a dimension changes, so a call that changes nothing keeps
    // the previous record but still clears Unveraendert below.
    if (breiteAendern || hoeheAendern) {
        Puffer.Titel = titel;
        Puffer.BreiteNotiert = breiteAendern;
        Puffer.HoeheNotiert = hoeheAendern;
    }
    if (breiteAendern) {
        Puffer.AlteBreite = breite;
        breite = *neueBreite;
    }
    if (hoeheAendern) {
        Puffer.AlteHoehe = hoehe;
        hoehe = *neueHoehe;
    }

    // The window keeps its top-left corner. With a 640 by 480 window and edits of 800 and empty,
    // the width is noted as 640 and the window becomes 800 by 480.
    winsys::MoveWindow(Zielfenster, Zielrechteck.Left, Zielrechteck.Top, breite, hoehe, true);
    if (Vorbringen.checked()) winsys::BringWindowToTop(Zielfenster);

    // A 0 changes nothing, so its label keeps showing the size the window has.
    if (neueBreite) Jetzigbreite.setCaption(*neueBreite == 0 ? sizeToText(breite) : Breite.text());
    if (neueHoehe) Jetzighoehe.setCaption(*neueHoehe == 0 ? sizeToText(hoehe) : Hoehe.text());
    Unveraendert = false;
    WerteLoeschen();
}

void THauptform::annullierenClick() {
    // Before the first finished resize there is nothing to give back.
    const Tbuffer satz = Unveraendert ? Tbuffer{} : Puffer;
    Zielfenster = winsys::FindWindowA(nullptr, satz.Titel.c_str());
    winsys::GetWindowRect(Zielfenster, &Zielrechteck);

    // A dimension the last resize did not change keeps the size the window has now.
    const bool notiert = satz.BreiteNotiert || satz.HoeheNotiert;
    // After a width-only resize from 640, BreiteNotiert gives back 640 while the height is read
    // from the window; a record with no flag set gives back both stored sizes.
    const std::int32_t breite =
        !notiert || satz.BreiteNotiert ? satz.AlteBreite : winsys::widthOf(Zielrechteck);
    const std::int32_t hoehe =
        !notiert || satz.HoeheNotiert ? satz.AlteHoehe : winsys::heightOf(Zielrechteck);

    winsys::MoveWindow(Zielfenster, Zielrechteck.Left, Zielrechteck.Top, breite, hoehe, true);
    Jetzigbreite.setCaption(sizeToText(breite));
    Jetzighoehe.setCaption(sizeToText(hoehe));
    spezifiziert.setItemIndex(-1);
}
