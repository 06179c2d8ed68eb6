// SPDX-License-Identifier: MIT
// enter_clicks.h: makes Enter click a push button that has the focus, as on the form's home
// platform.
#pragma once

class QPushButton;

// Enter and Return then click the button while it has the focus; no button becomes the
// form's default, so Enter elsewhere clicks nothing.
void clickOnEnter(QPushButton* button);
