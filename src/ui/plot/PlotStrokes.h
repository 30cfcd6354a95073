#pragma once
// The ink and the line styles that the plane and the legend share, so that
// a key in the legend looks as its line does over the map.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace plot {

// Ink for the lines drawn over the map: dark with a light halo, so that they
// show on every basin colour and on both desktop palettes.
inline const QColor kInk(20, 20, 20);
inline const QColor kHalo(255, 255, 255, 200);

// f1 solid, f2 dashed, f3 dash-dot, f4 dash-dot-dot: the equations are told
// apart by the line, not by colour.
inline Qt::PenStyle EquationStyle(int index) {
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DashDotLine, Qt::DashDotDotLine};
  return styles[index % 4];
}

inline void StrokeWithHalo(QPainter& painter, const QPainterPath& path, Qt::PenStyle style, double width,
                           const QColor& ink = kInk, const QColor& halo = kHalo) {
  painter.setBrush(Qt::NoBrush);
  QPen haloPen(halo, width + 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(haloPen);
  painter.drawPath(path);
  QPen inkPen(ink, width, style, Qt::FlatCap, Qt::RoundJoin);
  painter.setPen(inkPen);
  painter.drawPath(path);
}

}  // namespace plot
