// How the Qt dialog looks: its font and dialog units, the indicator
// colours, the application icon.
#pragma once

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QString>

#include <cstdint>

#include "dialog_template.h"

namespace panels {

// Dialog base units of a font, as a dialog template's units are derived:
// average width of the 52 Latin letters, rounded, and the font's height.
struct BaseUnits {
  int cx, cy;
  int x(int dlu) const { return (dlu * cx + 2) / 4; }
  int y(int dlu) const { return (dlu * cy + 4) / 8; }
};
QFont dialog_font(const DialogTemplate& tmpl);  // "ＭＳ Ｐゴシック" falls back to IPAPGothic
BaseUnits dialog_base_units(const QFont& font);

// The application icon: the unit's letters on a plate.
QIcon panel_icon(const QString& letters);

// Indicator colours: OFF green, ON red, not read yet the dialog's own.
void paint_indicator(QLabel* lamp, int32_t state, const QPalette& dialog);

}  // namespace panels
