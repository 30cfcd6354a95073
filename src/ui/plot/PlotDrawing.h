#pragma once
// The pieces of drawing that the plane, the legend and the method's own
// marks share: the ink and halo of lines over the map, the equations' line
// styles, the plane's mapping to pixels, badges, markers and arrows.

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <cmath>

#include "plane/Curves.h"
#include "ui/plot/PlotAxes.h"

namespace plot::drawing {

// Ink for the lines drawn over the map: dark with a light halo, so that they
// show on every basin colour and on both desktop palettes.
inline const QColor kInk(20, 20, 20);
inline const QColor kHalo(255, 255, 255, 200);
// Vermillion (Okabe-Ito): a method's own marks in step mode (the full step,
// the line search's tries), apart from the ink of the path and the purple
// of the tangent lines.
inline const QColor kTryColour(213, 94, 0);

// f1 solid, f2 dashed, f3 dash-dot, f4 dash-dot-dot: the equations are told
// apart by the line, not by colour.
inline Qt::PenStyle EquationStyle(int index) {
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DashDotLine, Qt::DashDotDotLine};
  return styles[index % 4];
}

struct Mapper {
  const PlaneView& view;
  QRectF area;
  // Kept within reach of the area, so that the painter gets finite numbers
  // it can rasterise whatever the point (an iterate at 1e300, say).
  QPointF operator()(double u, double v) const {
    const ViewPoint pixel =
        WithinReach({view.ToPixelX(u), view.ToPixelY(v)}, view.WidthPixels(), view.HeightPixels());
    return {area.left() + pixel.x, area.top() + pixel.y};
  }
  QPointF operator()(const ViewPoint& p) const { return (*this)(p.x, p.y); }
};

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

inline QPainterPath PolylinePath(const plane::Polyline& line, const Mapper& map) {
  QPainterPath path;
  if (line.points.empty()) return path;
  path.moveTo(map(line.points[0].u, line.points[0].v));
  for (size_t k = 1; k < line.points.size(); ++k) path.lineTo(map(line.points[k].u, line.points[k].v));
  return path;
}

// A number in a small box, so that meaning never rests on colour alone.
// Roots carry theirs above the point, iterates below, so that a root and
// the iterate next to it keep both numbers readable.
inline void Badge(QPainter& painter, const QPointF& at, const QString& text, const QColor& fill, const QColor& ink,
           bool below = false) {
  const QFontMetricsF metrics(painter.font());
  const QRectF box(at.x() + 5, below ? at.y() + 3 : at.y() - metrics.height() - 3,
                   metrics.horizontalAdvance(text) + 6, metrics.height() + 2);
  painter.setPen(QPen(ink, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 3, 3);
  painter.drawText(box, Qt::AlignCenter, text);
}

inline void Marker(QPainter& painter, const QPointF& at, double radius, const QColor& fill, const QColor& edge) {
  painter.setPen(QPen(edge, 1.5));
  painter.setBrush(fill);
  painter.drawEllipse(at, radius, radius);
}

inline void Diamond(QPainter& painter, const QPointF& at, double r, const QColor& fill) {
  QPolygonF shape;
  shape << QPointF(at.x(), at.y() - r) << QPointF(at.x() + r, at.y()) << QPointF(at.x(), at.y() + r)
        << QPointF(at.x() - r, at.y());
  painter.setPen(QPen(kInk, 1.5));
  painter.setBrush(fill);
  painter.drawPolygon(shape);
}

inline void Arrow(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& colour) {
  painter.setPen(QPen(kHalo, 5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
  painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  if (length < 4) return;
  const QPointF unit = d / length, normal(-unit.y(), unit.x());
  QPolygonF head;
  head << to << to - unit * 10 + normal * 4.5 << to - unit * 10 - normal * 4.5;
  painter.setPen(QPen(colour, 1));
  painter.setBrush(colour);
  painter.drawPolygon(head);
}

}  // namespace plot::drawing
