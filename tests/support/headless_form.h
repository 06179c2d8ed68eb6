// SPDX-License-Identifier: MIT
// headless_form.h: a widget set that draws nothing, so that the real form's own logic runs (and
// can be measured) without a toolkit.
#pragma once

#include "ui/Unit1.h"
#include "ui/components/application.h"
#include "ui/components/components.h"

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// Components without peers keep their state themselves; a dialog is only reported.
class HeadlessWidgets final : public WidgetSet {
public:
    void load(TForm&) override {}
    void showMessage(std::string_view text) override { report(text); }
    void showErrorDisplay(std::string_view text) override { report(text); }

private:
    static void report(std::string_view text) {
        std::fprintf(stderr, "a dialog would show: %.*s\n", static_cast<int>(text.size()),
                     text.data());
    }
};

// The titles the list shows now: the real form, drawn by no toolkit, refreshed once by its
// creation handler, over the backend installed.
inline std::vector<std::string> listedTitles() {
    static HeadlessWidgets widgets;
    installWidgetSet(&widgets);
    THauptform form;
    std::vector<std::string> titles;
    for (int i = 0; i < form.Fensterliste.count(); ++i)
        titles.push_back(form.Fensterliste.entry(i));
    return titles;
}

} // namespace testsupport
