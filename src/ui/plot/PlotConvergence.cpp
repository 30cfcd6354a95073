// The convergence plot: log10 max |F_i| against the iteration, the
// tolerance's line, and residuals of exactly zero marked as such at the
// foot. Its labels are placed clear of the points and of each other.

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/plot/ComparePainter.h"
#include "ui/plot/LabelLayout.h"
#include "ui/plot/PlotDrawing.h"
#include "ui/plot/PlotPainter.h"

namespace plot {

namespace {

using drawing::Mapper;

const QColor kToleranceColour(0, 114, 178);

// The plot's area, scale and labels, the same for painting and for tests.
struct ConvergenceLayout {
  QRectF area;
  PlaneView view;
  ConvergenceSeries series;
  std::optional<ConvergenceSeries> newton;  // Compare: plain Newton-Raphson's
  double lo = 0, hi = 0, kmax = 2;
  std::vector<PlacedLabel> labels;
  QStringList title;  // its lines, wrapped to the plot's width
};

double Radius(const PlotScene& scene, const QPointF& p) {
  return scene.step >= 1 && static_cast<int>(p.x()) == scene.step ? 5.0 : 3.0;
}

ConvergenceLayout LayoutOf(const QRectF& target, const PlotScene& scene, const QFontMetricsF& metrics) {
  ConvergenceLayout l;
  // Compare's title says which line is plain Newton-Raphson's; wrapped, not
  // cut, where the plot is narrow.
  l.title = drawing::WrappedText(scene.compare ? QStringLiteral("log10 max |F_i| by iteration (dashed: Newton-Raphson)")
                                               : QStringLiteral("log10 max |F_i| by iteration"),
                                 metrics, target.width() - 8);
  l.area = target.adjusted(metrics.horizontalAdvance(QStringLiteral("-000")) + 14,
                           static_cast<double>(l.title.size()) * metrics.height() + 6, -10, -(metrics.height() + 10));
  l.series = ConvergenceSeriesOf(scene);
  l.lo = l.series.lo;
  l.hi = l.series.hi;
  double count = static_cast<double>(scene.figures.size());
  // Compare: plain Newton-Raphson's residuals on the same axes.
  if (scene.compare) {
    l.newton = ConvergenceSeriesOf(NewtonSideScene(scene));
    l.lo = std::min(l.lo, l.newton->lo);
    l.hi = std::max(l.hi, l.newton->hi);
    count = std::max(count, static_cast<double>(scene.compare->figures.size()));
  }
  const double pad = (l.hi - l.lo) * 0.08;
  l.lo -= pad;
  l.hi += pad;
  l.kmax = std::max<double>(2, count);
  l.view = PlaneView({0.5, l.kmax + 0.5, l.lo, l.hi}, l.area.width(), l.area.height());
  const Mapper map{l.view, l.area};

  // The points are what the plot is for: no label covers one.
  std::vector<LabelBox> obstacles;
  for (const QPointF& p : l.series.points) {
    const QPointF at = map(p.x(), p.y());
    const double r = Radius(scene, p) + 1;
    obstacles.push_back({at.x() - r, at.y() - r, 2 * r, 2 * r});
  }
  if (l.newton)
    for (const QPointF& p : l.newton->points) {
      const QPointF at = map(p.x(), p.y());
      obstacles.push_back({at.x() - 2, at.y() - 2, 4, 4});
    }
  const LabelBox bounds{l.area.left(), l.area.top(), l.area.width(), l.area.height()};
  const double h = metrics.height();
  auto place = [&](const QString& text, const std::vector<QPointF>& anchors, LabelSide side) {
    const double w = metrics.horizontalAdvance(text) + 4;
    for (const QPointF& at : anchors) {
      const std::optional<LabelBox> box = PlaceLabels({{at.x(), at.y(), w, h, side, 2}}, bounds, obstacles)[0];
      if (!box) continue;
      obstacles.push_back(*box);
      l.labels.push_back({text, QRectF(box->x, box->y, box->w, box->h)});
      return;
    }
  };
  // A residual of exactly zero has no logarithm: it sits at the foot, and
  // says so beside the first such point.
  for (std::size_t k = 0; k < l.series.points.size(); ++k) {
    if (!l.series.exactZero[k]) continue;
    const QPointF at = map(l.series.points[k].x(), l.series.points[k].y());
    place(QStringLiteral("exactly 0"), {at}, LabelSide::Above);
    break;
  }
  if (l.series.hasTol) {
    // Along its line: at the right end unless points or the zero's label
    // are there, then at the left end, then in the middle.
    const double py = map(1, l.series.logTol).y();
    const double w = metrics.horizontalAdvance(QStringLiteral("tolerance")) + 4;
    place(QStringLiteral("tolerance"),
          {{l.area.right() - w - 6, py}, {l.area.left() + 2, py}, {l.area.center().x() - w / 2, py}},
          LabelSide::Above);
  }
  return l;
}

// A residual of exactly zero: a triangle pointing down, off the log scale.
void ZeroMark(QPainter& painter, const QPointF& at, double r, const QColor& edge, const QBrush& fill) {
  QPolygonF shape;
  shape << QPointF(at.x() - r - 1, at.y() - r) << QPointF(at.x() + r + 1, at.y() - r) << QPointF(at.x(), at.y() + r + 1);
  painter.setPen(QPen(edge, 1));
  painter.setBrush(fill);
  painter.drawPolygon(shape);
}

}  // namespace

std::vector<PlacedLabel> ConvergenceLabels(const QRectF& target, const PlotScene& scene, const QFont& font,
                                           std::vector<QRectF>* points) {
  const ConvergenceLayout l = LayoutOf(target, scene, QFontMetricsF(font));
  if (points != nullptr) {
    const Mapper map{l.view, l.area};
    points->clear();
    for (const QPointF& p : l.series.points) {
      const QPointF at = map(p.x(), p.y());
      const double r = Radius(scene, p);
      points->push_back(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
    }
  }
  return l.labels;
}

void PaintConvergence(QPainter& painter, const QRectF& target, const PlotScene& scene,
                      const QPalette& palette) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(target, palette.color(QPalette::Window));
  const QFontMetricsF metrics(painter.font());
  const ConvergenceLayout l = LayoutOf(target, scene, metrics);
  const QRectF& area = l.area;
  painter.fillRect(area, palette.color(QPalette::Base));
  painter.setPen(palette.color(QPalette::WindowText));
  for (qsizetype k = 0; k < l.title.size(); ++k)
    painter.drawText(QRectF(target.left() + 4, target.top() + 2 + static_cast<double>(k) * metrics.height(),
                            target.width() - 8, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, l.title[k]);

  const std::vector<QPointF>& points = l.series.points;
  const Mapper map{l.view, area};
  QColor grid = palette.color(QPalette::Text);
  grid.setAlpha(45);
  const Ticks yt = NiceTicks(l.lo, l.hi, TickBudget(area.height(), 28));
  // Between the foot and the lowest true value no logarithm is drawn, so no
  // tick claims one there.
  double floor = l.lo;
  if (std::find(l.series.exactZero.begin(), l.series.exactZero.end(), true) != l.series.exactZero.end()) {
    double lowest = l.series.hasTol ? l.series.logTol : l.hi;
    for (std::size_t k = 0; k < points.size(); ++k)
      if (!l.series.exactZero[k]) lowest = std::min(lowest, points[k].y());
    floor = (lowest + l.series.lo) / 2;
  }
  for (const double y : yt.values) {
    if (y < floor) continue;
    const double py = map(1, y).y();
    painter.setPen(QPen(grid, 1));
    painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(QRectF(target.left(), py - metrics.height() / 2, area.left() - target.left() - 4,
                            metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(TickLabel(y, yt.decimals)));
  }
  Ticks xt = NiceTicks(1, l.kmax, TickBudget(area.width(), 40));
  for (const double x : xt.values) {
    if (x != std::floor(x)) continue;
    const double px = map(x, l.lo).x();
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 3));
    painter.drawText(QRectF(px - 30, area.bottom() + 4, 60, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     QString::number(static_cast<int>(x)));
  }

  painter.save();
  painter.setClipRect(area);
  if (l.series.hasTol) {
    // The tolerance: a residual below this line ends the solve.
    painter.setPen(QPen(kToleranceColour, 1.5, Qt::DashLine));
    const double py = map(1, l.series.logTol).y();
    painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
  }
  if (l.newton && !l.newton->points.empty()) {
    const std::vector<QPointF>& newton = l.newton->points;
    QPainterPath line;
    line.moveTo(map(newton[0].x(), newton[0].y()));
    for (size_t k = 1; k < newton.size(); ++k) line.lineTo(map(newton[k].x(), newton[k].y()));
    painter.setPen(QPen(palette.color(QPalette::Text), 1.2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
  }
  if (!points.empty()) {
    QPainterPath line;
    line.moveTo(map(points[0].x(), points[0].y()));
    for (size_t k = 1; k < points.size(); ++k) line.lineTo(map(points[k].x(), points[k].y()));
    painter.setPen(QPen(palette.color(QPalette::Text), 1.5, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    for (size_t k = 0; k < points.size(); ++k) {
      const QPointF& p = points[k];
      const double r = Radius(scene, p);
      const QBrush fill = r > 3 ? QColor(213, 94, 0) : palette.color(QPalette::Base);
      if (l.series.exactZero[k]) {
        ZeroMark(painter, map(p.x(), p.y()), r, palette.color(QPalette::Text), fill);
        continue;
      }
      painter.setPen(QPen(palette.color(QPalette::Text), 1));
      painter.setBrush(fill);
      painter.drawEllipse(map(p.x(), p.y()), r, r);
    }
  }
  for (const PlacedLabel& label : l.labels) {
    painter.setPen(label.text == QStringLiteral("tolerance") ? kToleranceColour : palette.color(QPalette::Text));
    painter.drawText(label.box, Qt::AlignCenter, label.text);
  }
  painter.restore();
  painter.setPen(palette.color(QPalette::WindowText));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
  painter.restore();
}

}  // namespace plot
