// headless_widgets.h: a widget set that draws nothing, so the form's own logic can be measured
// without a toolkit.
#pragma once

#include "ui/components/application.h"
#include "ui/components/components.h"

#include <cstdio>

namespace bench {

// Components without peers keep their state themselves; a dialog is only reported.
class HeadlessWidgets final : public WidgetSet {
public:
    void load(TForm&) override {}
    void showMessage(std::string_view text) override { report(text); }
    void showErrorDisplay(std::string_view text) override { report(text); }

private:
    static void report(std::string_view text) {
        std::fprintf(stderr, "bench: a dialog would show: %.*s\n", static_cast<int>(text.size()),
                     text.data());
    }
};

} // namespace bench
