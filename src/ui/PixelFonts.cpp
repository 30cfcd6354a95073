/*
 * Turns point-sized fonts in a widget tree into pixel-sized ones, and builds fonts given in
 * pixels.
 */
#include "ui/PixelFonts.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <cmath>

namespace {
void ToPixels(QWidget* widget) {
  if (!widget->testAttribute(Qt::WA_SetFont)) return;
  QFont font = widget->font();
  // A font without a size of its own already follows its parent's pixels.
  if (font.pointSizeF() <= 0) return;
  font.setPixelSize(static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0)));
  widget->setFont(font);
}
}  // namespace

void UsePixelFontSizes(QWidget* root) {
  // The root goes first, so a descendant whose font sets no size has already inherited pixels and
  // is skipped.
  ToPixels(root);
  for (QWidget* child : root->findChildren<QWidget*>()) ToPixels(child);
}

QFont LayoutFont(const QString& family, int pixels, bool bold) {
  QFont font;
  font.setFamilies({family, QStringLiteral("Liberation Sans")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}
