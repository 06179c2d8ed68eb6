// SPDX-License-Identifier: MIT
// value_label.h: lets labels that show a value read as their name followed by that value.
#pragma once

// Installs, once per process, the accessibility factory for labels carrying the
// "accessibleValue" property: a screen reader then speaks "name value" (現在の横 640),
// where a named label would otherwise hide the number it shows.
void installValueLabelAccessibility();
