// Unit1.cpp: the main window's handlers and the module's procedures.
#include "Unit1.h"

#include "ui/controls/dialogs.h"
#include "ui/controls/enter_clicks.h"
#include "ui/controls/value_label.h"
#include "ui/sizetext.h"

#include <cstring>
#include <optional>

THauptform* Hauptform = nullptr;

namespace {
constexpr int kTitelPuffer = 256;
constexpr int kTitelHoechstzahl = 255;
constexpr int kKlassenHoechstzahl = 31;

// The number in a size edit, or none for an empty edit; bad text raises ConversionError.
std::optional<std::int32_t> eingabe(const QLineEdit* edit) {
    if (edit->text().isEmpty()) return std::nullopt;
    return sizeFromText(edit->text());
}

// A size edit's number changes its dimension unless it is 0 or the size it already has.
bool aendert(const std::optional<std::int32_t>& neu, std::int32_t jetzt) {
    return neu && *neu != 0 && *neu != jetzt;
}
} // namespace

THauptform::THauptform(QWidget* parent) : QWidget(parent) {
    Hauptform = this;
    try {
        installValueLabelAccessibility();
        setupUi(this);
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(size());
        move(191, 106);
        for (QPushButton* button : {auffrischen, anpassen, annullieren})
            clickOnEnter(button);

        connect(auffrischen, &QPushButton::clicked, this,
                [this] { guarded([this] { auffrischenClick(); }); });
        connect(anpassen, &QPushButton::clicked, this,
                [this] { guarded([this] { anpassenClick(); }); });
        connect(annullieren, &QPushButton::clicked, this,
                [this] { guarded([this] { annullierenClick(); }); });
        connect(spezifiziert, &RadioGroup::picked, this,
                [this] { guarded([this] { spezifiziertClick(); }); });
        connect(Fensterliste, &ListBox::userSelected, this,
                [this] { guarded([this] { FensterlisteClick(); }); });

        FormCreate();
        Breite->setFocus();
    } catch (...) {
        Hauptform = nullptr;
        throw;
    }
}

THauptform::~THauptform() {
    if (Hauptform == this) Hauptform = nullptr;
}

void ListeAuffrischen() {
    Hauptform->Fensterliste->clearEntries();
    Hauptform->Jetzigbreite->setText(QString());
    Hauptform->Jetzighoehe->setText(QString());
    winsys::EnumWindows(FensterAufzaehlen, 0);
    Hauptform->spezifiziert->setItemIndex(-1);
}

int FensterAufzaehlen(winsys::Handle fenster, std::intptr_t) {
    char titel[kTitelPuffer];
    if (winsys::GetWindowTextA(fenster, titel, kTitelHoechstzahl) == 0) return 1;
    if (winsys::IsIconic(fenster)) return 1;
    if (!winsys::IsWindowVisible(fenster)) return 1;
    char klasse[kTitelPuffer] = {};
    winsys::GetClassNameA(fenster, klasse, kKlassenHoechstzahl);
    for (const char* eigen : {"TApplication", "THauptform", "Progman"})
        if (std::strcmp(klasse, eigen) == 0) return 1;
    Hauptform->Fensterliste->addEntry(titel);
    return 1;
}

void WerteLoeschen() {
    if (!Hauptform->Auffrisch->isChecked()) return;
    Hauptform->Breite->clear();
    Hauptform->Hoehe->clear();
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
    if (Fensterliste->itemIndex() == -1) return;
    const std::string titel = Fensterliste->entry(Fensterliste->itemIndex());
    Zielfenster = winsys::FindWindowA(nullptr, titel.c_str());
    winsys::GetWindowRect(Zielfenster, &Zielrechteck);
    const std::int32_t breite = winsys::widthOf(Zielrechteck);
    const std::int32_t hoehe = winsys::heightOf(Zielrechteck);
    Jetzigbreite->setText(sizeToText(breite));
    Jetzighoehe->setText(sizeToText(hoehe));
    Breite->setText(sizeToText(breite));
    Hoehe->setText(sizeToText(hoehe));
    spezifiziert->setItemIndex(-1);
    WerteLoeschen();
}

void THauptform::spezifiziertClick() {
    switch (spezifiziert->itemIndex()) {
    case 0:
        WerteLoeschen();
        break;
    case 1:
        Breite->setText(QStringLiteral("640"));
        Hoehe->setText(QStringLiteral("480"));
        break;
    case 2:
        Breite->setText(QStringLiteral("800"));
        Hoehe->setText(QStringLiteral("600"));
        break;
    case 3:
        Breite->setText(QStringLiteral("1024"));
        Hoehe->setText(QStringLiteral("768"));
        break;
    default:
        break;
    }
}

void THauptform::anpassenClick() {
    if (Fensterliste->itemIndex() == -1) {
        showMessage(QStringLiteral("ウィンドウを選んでください"));
        return;
    }
    const std::string titel = Fensterliste->entry(Fensterliste->itemIndex());
    Zielfenster = winsys::FindWindowA(nullptr, titel.c_str());
    winsys::GetWindowRect(Zielfenster, &Zielrechteck);
    std::int32_t breite = winsys::widthOf(Zielrechteck);
    std::int32_t hoehe = winsys::heightOf(Zielrechteck);

    // Both edits are read before anything is noted, so a typo cannot spoil the record.
    const std::optional<std::int32_t> neueBreite = eingabe(Breite);
    const std::optional<std::int32_t> neueHoehe = eingabe(Hoehe);
    const bool breiteAendern = aendert(neueBreite, breite);
    const bool hoeheAendern = aendert(neueHoehe, hoehe);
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

    winsys::MoveWindow(Zielfenster, Zielrechteck.Left, Zielrechteck.Top, breite, hoehe, true);
    if (Vorbringen->isChecked()) winsys::BringWindowToTop(Zielfenster);

    // A 0 changes nothing, so its label keeps showing the size the window has.
    if (neueBreite) Jetzigbreite->setText(*neueBreite == 0 ? sizeToText(breite) : Breite->text());
    if (neueHoehe) Jetzighoehe->setText(*neueHoehe == 0 ? sizeToText(hoehe) : Hoehe->text());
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
    const std::int32_t breite =
        !notiert || satz.BreiteNotiert ? satz.AlteBreite : winsys::widthOf(Zielrechteck);
    const std::int32_t hoehe =
        !notiert || satz.HoeheNotiert ? satz.AlteHoehe : winsys::heightOf(Zielrechteck);

    winsys::MoveWindow(Zielfenster, Zielrechteck.Left, Zielrechteck.Top, breite, hoehe, true);
    Jetzigbreite->setText(sizeToText(breite));
    Jetzighoehe->setText(sizeToText(hoehe));
    spezifiziert->setItemIndex(-1);
}
