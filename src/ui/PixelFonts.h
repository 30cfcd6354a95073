#pragma once
// Layouts are drawn in pixels at 96 dots per inch, and their fonts with
// them: a .ui file can only give point sizes, so these are made the pixel
// sizes they stand for at 96 dpi (10 pt is 13 px, 12 pt is 16 px), and the
// text fits its place on a screen of any resolution.

#include <QFont>

class QString;
class QWidget;

// Converts the point-sized fonts set on `root` and on its descendants.
void UsePixelFontSizes(QWidget* root);

// A font of a layout given in pixels: `family`, or where it is missing
// Liberation Sans, its metric twin.
QFont LayoutFont(const QString& family, int pixels, bool bold);
