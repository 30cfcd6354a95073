#pragma once
// The pieces of drawing that the plane, the legend and the method's own
// marks share: the ink and halo of lines over the map, the equations' line
// styles, the plane's mapping to pixels, badges and markers, lines
// cut to a frame and texts wrapped to a width.

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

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

// The part of the segment a-b inside `clip` (Liang and Barsky), or false
// when none is. The SVG generator writes no clip, so the plane's lines are
// cut to its frame before they are drawn, on every device alike.
inline bool ClipSegment(QPointF& a, QPointF& b, const QRectF& clip) {
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - clip.left(), clip.right() - a.x(), a.y() - clip.top(), clip.bottom() - a.y()};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      if (t > t1) return false;
      t0 = t > t0 ? t : t0;
    } else {
      if (t < t0) return false;
      t1 = t < t1 ? t : t1;
    }
  }
  const QPointF from = a;
  a = from + QPointF(dx, dy) * t0;
  b = from + QPointF(dx, dy) * t1;
  return true;
}

// The polyline through `points` cut to `clip`: a new subpath wherever it
// comes back in.
inline QPainterPath ClippedPath(const std::vector<QPointF>& points, const QRectF& clip) {
  QPainterPath path;
  bool open = false;
  for (std::size_t k = 1; k < points.size(); ++k) {
    QPointF a = points[k - 1], b = points[k];
    if (!ClipSegment(a, b, clip)) {
      open = false;
      continue;
    }
    if (!open || a != points[k - 1]) path.moveTo(a);
    path.lineTo(b);
    open = b == points[k];
  }
  return path;
}

// A curve of the plane, cut to the plane's frame.
inline QPainterPath PolylinePath(const plane::Polyline& line, const Mapper& map) {
  std::vector<QPointF> points;
  for (const plane::CurvePoint& p : line.points) points.push_back(map(p.u, p.v));
  return ClippedPath(points, map.area);
}

// The text in lines that fit `width`, broken between words; a word wider
// than the width has a line of its own.
inline QStringList WrappedText(const QString& text, const QFontMetricsF& metrics, double width) {
  if (metrics.horizontalAdvance(text) <= width) return {text};
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  return lines;
}

}  // namespace plot::drawing
