// SPDX-License-Identifier: MIT
// fixture.h: the main window over a fresh simulated desktop, driven through the widget set's
// driver; shared by every widget set's run of the behaviour tests.
#pragma once

#include "tests/support/form_probe.h"
#include "tests/support/winsys_probe.h"
#include "tests/ui/driver.h"
#include "ui/Unit1.h"
#include "winsys/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace winsys {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << testsupport::show(r);
}
} // namespace winsys

namespace ui_test {

inline void PrintTo(const Geometry& g, std::ostream* os) {
    *os << g.left << "," << g.top << " " << g.width << "×" << g.height;
}

inline winsys::sim::SimWindow window(const char* title, winsys::Rect rect = {10, 20, 110, 220},
                                     const char* cls = "XTerm") {
    winsys::sim::SimWindow w;
    w.title = title;
    w.className = cls;
    w.rect = rect;
    return w;
}

// Installs a new simulated desktop; the form is made by start() once windows are added.
class FormTest : public testing::Test {
protected:
    FormTest() : ui(makeDriver()) {
        auto owned = std::make_unique<winsys::sim::SimDesktop>();
        sim = owned.get();
        winsys::install(std::move(owned));
    }
    ~FormTest() override {
        ui->stop();
        winsys::install(nullptr);
    }

    THauptform& start() { return ui->start(); }

    // Selects the entry as a user would, by clicking it.
    void pickEntry(THauptform& f, int row) {
        ui->clickEntry(row);
        EXPECT_EQ(f.Fensterliste.itemIndex(), row);
    }
    void resize(THauptform& f, std::string_view width, std::string_view height) {
        ui->type(f.Breite, width);
        ui->type(f.Hoehe, height);
        ui->click(f.anpassen);
    }
    void undo(THauptform& f) { ui->click(f.annullieren); }

    winsys::sim::SimDesktop* sim = nullptr;
    std::unique_ptr<Driver> ui;
};

// The same, for tables of cases.
template <class Param>
class FormTableTest : public FormTest, public testing::WithParamInterface<Param> {};

} // namespace ui_test
