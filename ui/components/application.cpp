// SPDX-License-Identifier: MIT
// application.cpp: the installed widget set and the dialogs that go through it.
#include "ui/components/application.h"

#include <stdexcept>

namespace {
WidgetSet* installed = nullptr;
} // namespace

void installWidgetSet(WidgetSet* widgets) {
    installed = widgets;
}

WidgetSet& widgetSet() {
    if (!installed) throw std::logic_error("no widget set installed");
    return *installed;
}

void ShowMessage(std::string_view text) {
    widgetSet().showMessage(text);
}

std::string errorDisplayText(std::string_view message) {
    // Every byte of a UTF-8 character beyond ASCII sorts above ".", as the character does.
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}
