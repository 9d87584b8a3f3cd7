/*
 * Gives the Qt panel the look its dialog template describes: the template's font, dialog base
 * units measured from that font so template coordinates can become pixels, lamp colours set
 * through a label's palette, and a painted window icon. The window builds the font first and then
 * measures the units from it.
 */
#include "dialog_look_qt.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include "unit_panel.h"

namespace panels {

QFont dialog_font(const DialogTemplate& tmpl) {
  const QString face = QString::fromUtf8(tmpl.font_face);
  // Qt uses IPAPGothic wherever the template's face is not installed.
  QFont::insertSubstitution(face, QStringLiteral("IPAPGothic"));
  QFont font(face);
  font.setPointSize(tmpl.point_size);
  return font;
}

BaseUnits dialog_base_units(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Example: if the 52 letters are 364 px wide, 364 / 26 = 14 and (14 + 1) / 2 = 7. That is the
  // average width, rounded half up.
  return BaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

// Indicator colours: OFF green, ON red, not read yet the dialog's own.
void paint_indicator(QLabel* lamp, int32_t state, const QPalette& dialog) {
  QPalette palette = dialog;
  if (state == kOff) palette.setColor(QPalette::Window, QColor(0, 255, 0));
  if (state == kOn) palette.setColor(QPalette::Window, QColor(255, 0, 0));
  lamp->setPalette(palette);
}

QIcon panel_icon(const QString& letters) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0, 90, 160));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
  painter.setPen(Qt::white);
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(14);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, letters);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace panels
