// SPDX-License-Identifier: MIT
// qt_widget_set.h: the Qt 6 Widgets widget set: builds a form's window from its layout, draws its
// controls, and shows the dialogs.
#pragma once

#include "ui/components/application.h"

#include <string_view>

class QWidget;
class TControl;
class TForm;

class QtWidgetSet final : public WidgetSet {
public:
    // Call once the application object exists.
    QtWidgetSet();

    void load(TForm& form) override;
    void showMessage(std::string_view text) override;
    void showErrorDisplay(std::string_view text) override;

    // The form's window, or null before it is loaded.
    static QWidget* window(const TForm& form);
    // The widget that draws a control (for a radio group, its group box; for a labeled edit,
    // the edit), or null.
    static QWidget* widget(const TForm& form, const TControl& control);
};
