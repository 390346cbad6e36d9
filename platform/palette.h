// Colours that stay readable whatever the desktop's theme: the main window's own light
// palette, and text colours checked against their background.
//
// The main window is made of fixed pictures drawn on white, so it keeps its light look under
// a dark desktop theme, with a complete light palette for everything drawn on it (menu bar,
// its drop-downs, the text buttons). Every window of its own (dialogs, message boxes, the
// history window, About) follows the desktop's palette.
#pragma once

#include <QColor>
#include <QPalette>

namespace korvo {

// Every role in every colour group: nothing of a dark desktop palette is left to show through.
QPalette LightWindowPalette();

// The contrast ratio of two colours, 1 to 21 (WCAG 2: relative luminances, +0.05 each).
double ContrastRatio(const QColor& a, const QColor& b);

// `colour` when it reaches `ratio` against `background`; otherwise the same hue made lighter
// (on a dark background) or darker (on a light one), step by step, until it does.
QColor ReadableOn(const QColor& colour, const QColor& background, double ratio = 4.5);

}  // namespace korvo
