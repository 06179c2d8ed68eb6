// Unit1.h: the main window THauptform, its state, and the module's procedures.
#pragma once

#include "ui_Unit1.h"
#include "winsys/winsys.h"

#include <QWidget>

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

class THauptform : public QWidget, public Ui::THauptform {
    Q_OBJECT

public:
    explicit THauptform(QWidget* parent = nullptr);
    ~THauptform() override;

public slots:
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
