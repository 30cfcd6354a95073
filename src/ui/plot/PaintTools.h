#pragma once
// The pens and mappings the parts of the picture share: the ink and halo of
// lines over the map, the equations' line styles and the plane-to-pixel
// mapping of an area. Only the painters include it.

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>
#include <QStringList>

#include "ui/plot/PlotAxes.h"

namespace plot::paint {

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

}  // namespace plot::paint
