#include "ui/plot/PlotPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/plot/ComparePainter.h"
#include "ui/plot/MethodPainter.h"
#include "ui/plot/PlotDrawing.h"
#include "ui/plot/PlotPalette.h"

namespace plot {

using namespace drawing;

namespace {

// A path of many points numbers only its first points and its last.
constexpr int kNumberedPoints = 12;

void PaintAxes(QPainter& painter, const QRectF& area, const PlaneView& view, const PlotScene& scene,
               const QPalette& palette, bool grid) {
  const QFontMetricsF metrics(painter.font());
  const Ticks xt = NiceTicks(view.Rect().xmin, view.Rect().xmax, TickBudget(area.width(), kPlaneTickSpacingX));
  const Ticks yt = NiceTicks(view.Rect().ymin, view.Rect().ymax, TickBudget(area.height(), kPlaneTickSpacingY));
  const Mapper map{view, area};
  QColor gridColour = palette.color(QPalette::Text);
  gridColour.setAlpha(45);
  painter.setBrush(Qt::NoBrush);
  for (const double x : xt.values) {
    const double px = map(x, 0).x();
    if (grid) {
      painter.setPen(QPen(gridColour, 1));
      painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
    }
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 4));
    const QString label = QString::fromStdString(TickLabel(x, xt.decimals));
    painter.drawText(QRectF(px - 40, area.bottom() + 5, 80, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     label);
  }
  for (const double y : yt.values) {
    const double py = map(0, y).y();
    if (grid) {
      painter.setPen(QPen(gridColour, 1));
      painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
    }
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawLine(QPointF(area.left() - 4, py), QPointF(area.left(), py));
    const QString label = QString::fromStdString(TickLabel(y, yt.decimals));
    painter.drawText(QRectF(area.left() - 86, py - metrics.height() / 2, 80, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, label);
  }
  // The axis names at the ends of the axes.
  QFont bold = painter.font();
  bold.setBold(true);
  painter.save();
  painter.setFont(bold);
  painter.drawText(QRectF(area.right() + 2, area.bottom() - metrics.height(), 40, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, scene.uName);
  painter.drawText(QRectF(area.left() - 40, area.top() - metrics.height() - 2, 38, metrics.height()),
                   Qt::AlignRight | Qt::AlignBottom, scene.n == 1 ? QStringLiteral("f") : scene.vName);
  painter.restore();
  painter.setPen(QPen(palette.color(QPalette::WindowText), 1));
  painter.drawRect(area);
}

void PaintPath(QPainter& painter, const PlotScene& scene, const Mapper& map, int last) {
  if (scene.path.empty() || last < 0) return;
  last = std::min<int>(last, static_cast<int>(scene.path.size()) - 1);
  if (last >= 1) {
    QPainterPath path;
    path.moveTo(map(scene.path[0]));
    for (int k = 1; k <= last; ++k) path.lineTo(map(scene.path[k]));
    StrokeWithHalo(painter, path, Qt::SolidLine, 1.6);
  }
  for (int k = 0; k <= last; ++k) {
    const QPointF at = map(scene.path[k]);
    Marker(painter, at, k == 0 ? 5 : 3.5, k == 0 ? QColor(255, 255, 255) : QColor(250, 250, 250), kInk);
    if (k < kNumberedPoints || k == last)
      Badge(painter, at, QString::number(k), QColor(255, 255, 255, 225), kInk, true);
  }
}

void PaintStep1D(QPainter& painter, const PlotScene& scene, const Mapper& map, const ViewRect& rect) {
  // Each iterate on the axis, its drop line to the curve and the tangent
  // from there down to the next iterate.
  const IterationRecords& r = scene.records;
  const int count = r.Count();
  const bool stepping = scene.step >= 0;
  const int first = stepping ? std::max(0, scene.step - 1) : 0;
  const int last = stepping ? scene.step - 1 : count - 1;
  for (int k = first; k <= last && k < count; ++k) {
    if (r.Reached(k) == RecordPart::TrialPoint) continue;
    const double x = static_cast<double>(r.X(k, 1)), f = static_cast<double>(r.F(k, 1));
    const double slope = static_cast<double>(r.J(k, 1, 1));
    painter.setPen(QPen(kInk, 1, Qt::DotLine));
    painter.drawLine(map(x, 0), map(x, f));
    if (r.Reached(k) == RecordPart::Stepped) {
      const double next = x + static_cast<double>(r.dX(k, 1));
      if (stepping) {
        // The whole tangent, then the part that leads to the next iterate.
        QPainterPath tangent;
        tangent.moveTo(map(rect.xmin, f + slope * (rect.xmin - x)));
        tangent.lineTo(map(rect.xmax, f + slope * (rect.xmax - x)));
        StrokeWithHalo(painter, tangent, Qt::DashLine, 1.2);
      }
      Arrow(painter, map(x, f), map(next, 0), QColor(0, 0, 0));
    }
  }
  // The iterates on the axis.
  const int shown = stepping ? std::min<int>(scene.step, static_cast<int>(scene.path.size()) - 1)
                             : static_cast<int>(scene.path.size()) - 1;
  for (int k = 0; k <= shown; ++k) {
    const QPointF at = map(scene.path[k].x, 0);
    Marker(painter, at, k == 0 ? 5 : 3.5, QColor(255, 255, 255), kInk);
    if (k < kNumberedPoints || k == shown) Badge(painter, at, QString::number(k), QColor(255, 255, 255, 225), kInk);
  }
}

void PaintStep2D(QPainter& painter, const PlotScene& scene, const Mapper& map, const ViewRect& rect) {
  const IterationRecords& r = scene.records;
  const int k = scene.step - 1;  // the record of "Iteration step"
  if (k < 0 || k >= r.Count()) {
    PaintPath(painter, scene, map, 0);
    return;
  }
  const int u = scene.slice.uAxis, v = scene.slice.vAxis;
  if (r.HasMatrix(k) && scene.n == 2) {
    // Where each equation's tangent plane at the trial point meets zero:
    // f_i(x) + J_i1 (u - x1) + J_i2 (v - x2) = 0. The lines cross at the next point.
    const double x1 = static_cast<double>(r.X(k, u)), x2 = static_cast<double>(r.X(k, v));
    for (int i = 1; i <= 2; ++i) {
      const double a = static_cast<double>(r.J(k, i, u)), b = static_cast<double>(r.J(k, i, v));
      const double c = static_cast<double>(r.F(k, i)) - a * x1 - b * x2;
      if (const auto segment = ClipLine(a, b, c, rect)) {
        QPainterPath line;
        line.moveTo(map(segment->a));
        line.lineTo(map(segment->b));
        StrokeWithHalo(painter, line, EquationStyle(i - 1), 1.3, QColor(120, 0, 120));
        // Named near one end, well inside the view.
        const QPointF at = map(segment->a) + (map(segment->b) - map(segment->a)) * 0.9;
        Badge(painter, at, QStringLiteral("L%1").arg(i), QColor(255, 255, 255, 225), QColor(120, 0, 120), true);
      }
    }
  }
  if (r.Reached(k) == RecordPart::Stepped) {
    const ViewPoint from{static_cast<double>(r.X(k, u)), static_cast<double>(r.X(k, v))};
    if (const std::optional<ViewPoint> to = MoveTarget(scene, k)) {
      Arrow(painter, map(from), map(*to), QColor(0, 0, 0));
      Marker(painter, map(*to), 4, QColor(255, 255, 255), kInk);
      Badge(painter, map(*to), QString::number(k + 1), QColor(255, 255, 255, 225), kInk, true);
    }
    PaintMoveMarks(painter, scene, map, k);
  }
  // The iterates so far over the step's arrow, their numbers readable.
  PaintPath(painter, scene, map, k);
  // The trial point of this iteration stands out.
  const ViewPoint trial{static_cast<double>(r.X(k, u)), static_cast<double>(r.X(k, v))};
  Marker(painter, map(trial), 7, QColor(255, 255, 255, 0), QColor(120, 0, 120));
}

// The part of the map's image that lies in the view, and only that: a map
// of a far larger or far smaller rectangle (the one before a jump of the
// view) never asks the painter for an image millions of pixels across.
void PaintMapImage(QPainter& painter, const PlotScene& scene, const Mapper& map, const ViewRect& rect) {
  const ViewRect& m = scene.mapRect;
  const bool oneD = scene.n == 1;
  if (!(m.Width() > 0 && std::isfinite(m.Width())) || (!oneD && !(m.Height() > 0 && std::isfinite(m.Height()))))
    return;
  const double x0 = std::max(m.xmin, rect.xmin), x1 = std::min(m.xmax, rect.xmax);
  const double y0 = oneD ? m.ymin : std::max(m.ymin, rect.ymin), y1 = oneD ? m.ymax : std::min(m.ymax, rect.ymax);
  if (!(x0 < x1) || (!oneD && !(y0 < y1))) return;
  const QImage& image = scene.mapImage;
  const QRectF source((x0 - m.xmin) / m.Width() * image.width(), oneD ? 0 : (m.ymax - y1) / m.Height() * image.height(),
                      (x1 - x0) / m.Width() * image.width(), oneD ? image.height() : (y1 - y0) / m.Height() * image.height());
  const QPointF topLeft = map(x0, y1), bottomRight = map(x1, y0);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (oneD) {
    // The basin strip under the X axis (or along the bottom when the axis
    // is out of view; at the top of an area too low for it).
    const double axisY = std::max(map.area.top(), std::min(map(0, 0).y(), map.area.bottom() - 12));
    painter.drawImage(QRectF(topLeft.x(), axisY, bottomRight.x() - topLeft.x(), 12), image, source);
  } else {
    painter.drawImage(QRectF(topLeft, bottomRight), image, source);
  }
}

}  // namespace

QRectF PlaneArea(const QRectF& target, const QFont& font) {
  const QFontMetricsF metrics(font);
  const double left = metrics.horizontalAdvance(QStringLiteral("-0.0000")) + 12;
  const double bottom = metrics.height() + 10;
  const double top = metrics.height() + 6, right = metrics.horizontalAdvance(QStringLiteral("WW")) + 6;
  return target.adjusted(left, top, -right, -bottom);
}

ViewRect WithAspect(const ViewRect& rect, double widthPixels, double heightPixels) {
  if (!(widthPixels > 0 && heightPixels > 0)) return rect;
  const double aspect = widthPixels / heightPixels;
  ViewRect out = rect;
  const double cx = (rect.xmin + rect.xmax) / 2, cy = (rect.ymin + rect.ymax) / 2;
  if (rect.Width() / rect.Height() < aspect) {
    const double w = rect.Height() * aspect;
    out.xmin = cx - w / 2;
    out.xmax = cx + w / 2;
  } else {
    const double h = rect.Width() / aspect;
    out.ymin = cy - h / 2;
    out.ymax = cy + h / 2;
  }
  return out;
}

void PaintPlane(QPainter& painter, const QRectF& target, const PlotScene& scene, const PlaneView& view,
                const QPalette& palette) {
  const QRectF area = PlaneArea(target, painter.font());
  const Mapper map{view, area};
  const ViewRect& rect = view.Rect();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(target, palette.color(QPalette::Window));
  painter.fillRect(area, palette.color(QPalette::Base));

  painter.save();
  painter.setClipRect(area);
  const bool oneD = scene.n == 1;
  // The map is drawn cell for cell: colours are categories, never blended.
  if (scene.layers.basins && !scene.mapImage.isNull()) PaintMapImage(painter, scene, map, rect);
  if (oneD) {
    QColor axis = palette.color(QPalette::Text);
    axis.setAlpha(160);
    painter.setPen(QPen(axis, 1));
    painter.drawLine(map(rect.xmin, 0), map(rect.xmax, 0));
  }

  if (scene.layers.detCurve)
    for (const plane::Polyline& line : scene.detCurve)
      StrokeWithHalo(painter, PolylinePath(line, map), Qt::DotLine, 1.6, QColor(90, 0, 90));
  if (scene.layers.curves) {
    for (size_t i = 0; i < scene.curves.size(); ++i) {
      for (const plane::Polyline& line : scene.curves[i]) {
        if (line.points.size() == 1) {
          Marker(painter, map(line.points[0].u, line.points[0].v), 3, kInk, kHalo);
          continue;
        }
        StrokeWithHalo(painter, PolylinePath(line, map), EquationStyle(static_cast<int>(i)), 2.0);
      }
    }
  }

  if (oneD && scene.parabola && scene.parabola->hasVertex && scene.layers.curves) {
    const QPointF vertex = map(static_cast<double>(scene.parabola->vertexX),
                               static_cast<double>(scene.parabola->vertexY));
    Marker(painter, vertex, 4, QColor(255, 255, 255), kInk);
    Badge(painter, vertex, QStringLiteral("vertex"), QColor(255, 255, 255, 225), kInk);
  }

  if (scene.layers.path) {
    if (oneD) {
      PaintStep1D(painter, scene, map, rect);
    } else if (scene.step >= 0) {
      PaintStep2D(painter, scene, map, rect);
    } else {
      PaintPath(painter, scene, map, static_cast<int>(scene.path.size()) - 1);
    }
  }

  if (scene.layers.roots) {
    for (const SceneRoot& root : scene.roots) {
      const QPointF at = map(oneD ? ViewPoint{root.at.x, 0} : root.at);
      Diamond(painter, at, 6, RootColour(root.number - 1));
      Badge(painter, at, QString::number(root.number), RootColour(root.number - 1).lighter(130), kInk);
    }
  }

  if (scene.crosshair) {
    const QPointF at = map(*scene.crosshair);
    painter.setPen(QPen(kHalo, 3));
    painter.drawLine(QPointF(at.x() - 10, at.y()), QPointF(at.x() + 10, at.y()));
    painter.drawLine(QPointF(at.x(), at.y() - 10), QPointF(at.x(), at.y() + 10));
    painter.setPen(QPen(kInk, 1));
    painter.drawLine(QPointF(at.x() - 10, at.y()), QPointF(at.x() + 10, at.y()));
    painter.drawLine(QPointF(at.x(), at.y() - 10), QPointF(at.x(), at.y() + 10));
  }
  painter.restore();

  PaintAxes(painter, area, view, scene, palette, scene.mapImage.isNull() || !scene.layers.basins || oneD);
  painter.restore();
}

void PaintConvergence(QPainter& painter, const QRectF& target, const PlotScene& scene,
                      const QPalette& palette) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(target, palette.color(QPalette::Window));
  const QFontMetricsF metrics(painter.font());
  const QRectF area = target.adjusted(metrics.horizontalAdvance(QStringLiteral("-000")) + 14,
                                      metrics.height() + 6, -10, -(metrics.height() + 10));
  painter.fillRect(area, palette.color(QPalette::Base));
  painter.setPen(palette.color(QPalette::WindowText));
  painter.drawText(QRectF(target.left() + 4, target.top() + 2, target.width() - 8, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   scene.compare ? QStringLiteral("log10 max |F_i| by iteration (dashed: Newton-Raphson)")
                                 : QStringLiteral("log10 max |F_i| by iteration"));

  const ConvergenceSeries series = ConvergenceSeriesOf(scene);
  const std::vector<QPointF>& points = series.points;
  const bool hasTol = series.hasTol;
  const double logTol = series.logTol;
  double lo = series.lo, hi = series.hi;
  // Compare: plain Newton-Raphson's residuals on the same axes, dashed.
  std::optional<ConvergenceSeries> newton;
  double count = static_cast<double>(scene.figures.size());
  if (scene.compare) {
    newton = ConvergenceSeriesOf(NewtonSideScene(scene));
    lo = std::min(lo, newton->lo);
    hi = std::max(hi, newton->hi);
    count = std::max(count, static_cast<double>(scene.compare->figures.size()));
  }
  const double pad = (hi - lo) * 0.08;
  lo -= pad;
  hi += pad;
  const double kmax = std::max<double>(2, count);
  const PlaneView view({0.5, kmax + 0.5, lo, hi}, area.width(), area.height());
  const Mapper map{view, area};

  QColor grid = palette.color(QPalette::Text);
  grid.setAlpha(45);
  const Ticks yt = NiceTicks(lo, hi, TickBudget(area.height(), 28));
  for (const double y : yt.values) {
    const double py = map(1, y).y();
    painter.setPen(QPen(grid, 1));
    painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(QRectF(target.left(), py - metrics.height() / 2, area.left() - target.left() - 4,
                            metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(TickLabel(y, yt.decimals)));
  }
  Ticks xt = NiceTicks(1, kmax, TickBudget(area.width(), 40));
  for (const double x : xt.values) {
    if (x != std::floor(x)) continue;
    const double px = map(x, lo).x();
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 3));
    painter.drawText(QRectF(px - 30, area.bottom() + 4, 60, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     QString::number(static_cast<int>(x)));
  }

  painter.save();
  painter.setClipRect(area);
  if (hasTol) {
    // The tolerance: a residual below this line ends the solve.
    painter.setPen(QPen(QColor(0, 114, 178), 1.5, Qt::DashLine));
    const double py = map(1, logTol).y();
    painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
    painter.drawText(QRectF(area.left() + 4, py - metrics.height() - 1, area.width() - 8, metrics.height()),
                     Qt::AlignRight | Qt::AlignBottom, QStringLiteral("tolerance"));
  }
  if (newton && !newton->points.empty()) {
    QPainterPath line;
    line.moveTo(map(newton->points[0].x(), newton->points[0].y()));
    for (size_t k = 1; k < newton->points.size(); ++k) line.lineTo(map(newton->points[k].x(), newton->points[k].y()));
    painter.setPen(QPen(palette.color(QPalette::Text), 1.2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
  }
  if (!points.empty()) {
    QPainterPath line;
    line.moveTo(map(points[0].x(), points[0].y()));
    for (size_t k = 1; k < points.size(); ++k) line.lineTo(map(points[k].x(), points[k].y()));
    painter.setPen(QPen(palette.color(QPalette::Text), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    for (const QPointF& p : points) {
      const bool current = scene.step >= 1 && static_cast<int>(p.x()) == scene.step;
      painter.setPen(QPen(palette.color(QPalette::Text), 1));
      painter.setBrush(current ? QColor(213, 94, 0) : palette.color(QPalette::Base));
      painter.drawEllipse(map(p.x(), p.y()), current ? 5.0 : 3.0, current ? 5.0 : 3.0);
    }
  }
  painter.restore();
  painter.setPen(palette.color(QPalette::WindowText));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
  painter.restore();
}

double PictureSideWidth(const QRectF& target) { return std::clamp(target.width() * 0.3, 160.0, 420.0); }

QRectF PicturePlaneArea(const QRectF& planeTarget, const PlotScene& scene, const QFont& font) {
  return PlaneArea(scene.compare ? CompareHalf(planeTarget, 0) : planeTarget, font);
}

QRectF PicturePlaneTarget(const QRectF& target, const PlotScene& scene, const ViewRect& rect, int captionLines,
                          const QFont& font) {
  const QFontMetricsF metrics(font);
  const double captionHeight = static_cast<double>(captionLines) * metrics.height() + 10;
  QRectF planeTarget(target.left(), target.top(), target.width() - PictureSideWidth(target),
                     target.height() - captionHeight);
  // Compare: each half takes the view, so a half is what gets its shape.
  const int halves = scene.compare ? 2 : 1;
  const QRectF area = PicturePlaneArea(planeTarget, scene, font);
  if (scene.n >= 2 && rect.Width() > 0 && rect.Height() > 0 && area.width() > 0 && area.height() > 0) {
    // The view on screen exactly, which the map and the curves cover: the
    // plane gets its shape and the picture keeps the rest blank.
    const double aspect = rect.Width() / rect.Height();
    if (area.width() / area.height() > aspect) {
      planeTarget.setWidth(planeTarget.width() - halves * (area.width() - area.height() * aspect));
    } else {
      planeTarget.setHeight(planeTarget.height() - (area.height() - area.width() / aspect));
    }
  }
  return planeTarget;
}

void PaintPicture(QPainter& painter, const QRectF& target, const PlotScene& scene, const ViewRect& rect,
                  const QStringList& caption, const QPalette& palette, const QFont& font) {
  painter.save();
  painter.setFont(font);
  painter.fillRect(target, palette.color(QPalette::Window));
  const QFontMetricsF metrics(font);
  const double side = PictureSideWidth(target);
  const QRectF planeTarget = PicturePlaneTarget(target, scene, rect, static_cast<int>(caption.size()), font);
  const QRectF area = PicturePlaneArea(planeTarget, scene, font);
  const PlaneView view(rect, area.width(), area.height());
  if (scene.compare)
    PaintComparePlane(painter, planeTarget, scene, view, palette);
  else
    PaintPlane(painter, planeTarget, scene, view, palette);
  // The statistics stand in the caption, whole: the legend beside the plane need not hold them too.
  const double legendHeight = std::min(LegendHeight(scene, font, false), planeTarget.height() * 0.6);
  PaintLegend(painter, QRectF(planeTarget.right(), target.top(), side, legendHeight), scene, palette, false);
  PaintConvergence(painter,
                   QRectF(planeTarget.right(), target.top() + legendHeight, side,
                          planeTarget.height() - legendHeight),
                   scene, palette);
  painter.setPen(palette.color(QPalette::WindowText));
  double y = planeTarget.bottom() + 6;
  for (const QString& line : caption) {
    painter.drawText(QRectF(target.left() + 8, y, target.width() - 16, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, line);
    y += metrics.height();
  }
  painter.restore();
}

}  // namespace plot
