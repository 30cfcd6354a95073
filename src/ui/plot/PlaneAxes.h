#pragma once
// The plane's axes as the painter draws them: the ticks, their labels at
// the room they have, the axis names (with the base the labels count from
// when zoomed in far from zero) and the slice's heading above the plane.
// Only the painters include it.

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <QString>

#include "ui/plot/PlotAxes.h"
#include "ui/plot/PlotScene.h"

namespace plot::drawing {

// The axes' ticks, labels and names, and where the names go: the Y name
// above the plane at its left; X's, when its labels count from a base, on
// the same line if there is room, else in a box inside the plane at its
// lower right, which the plane's labels keep clear of.
struct AxisLayout {
  Ticks xt, yt;
  TickTexts xl, yl;
  QString yName, xName;  // xName only when X has a base
  QRectF top;            // the line above the plane
  double headingLeft = 0;  // where the line above is free, right of the names
  QString heading;         // the slice's, when it has room, or empty
  QRectF headingBox;       // its place at the line's right
  QRectF xInside;        // the X name's box inside the plane, or empty
};

// `titleRoom`: the width a title over the plane keeps on the line above
// (Compare's method names), which the slice's heading leaves it: then in
// its short form when the long one has no room, or not at all.
AxisLayout AxisLayoutOf(const QRectF& target, const QRectF& area, const PlaneView& view, const PlotScene& scene,
                        const QFont& font, double titleRoom = 0);

// The ticks, labels, names and heading around `area`, and its frame; the
// grid lines across it when `grid`.
void PaintAxes(QPainter& painter, const QRectF& target, const QRectF& area, const PlaneView& view,
               const PlotScene& scene, const QPalette& palette, bool grid, double titleRoom = 0);

}  // namespace plot::drawing
