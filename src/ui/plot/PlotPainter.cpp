#include "ui/plot/PlotPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>

#include "plane/SliceTexts.h"
#include "ui/plot/ComparePainter.h"
#include "ui/plot/LabelLayout.h"
#include "ui/plot/MethodPainter.h"
#include "ui/plot/PlaneAxes.h"
#include "ui/plot/PlotDrawing.h"
#include "ui/plot/PlotPalette.h"

namespace plot {

namespace {

using drawing::AxisLayoutOf;
using drawing::EquationStyle;
using drawing::kHalo;
using drawing::kInk;
using drawing::Mapper;
using drawing::PolylinePath;
using drawing::PaintAxes;
using drawing::StrokeWithHalo;

const QColor kTangentColour(120, 0, 120);

QPainterPath LinePath(const QPointF& a, const QPointF& b, const QRectF& clip) { return drawing::ClippedPath({a, b}, clip); }

// A mark is drawn only where its centre is in the plane's frame.
bool InFrame(const QRectF& area, const QPointF& at) { return area.contains(at); }

// A number in a small box beside a point, so that meaning never rests on
// colour alone. Roots rather carry theirs above the point, iterates below.
// The badges of a plane are laid out together, the most important first
// (LabelLayout.h): near a root, where iterates crowd, the later iterates'
// numbers give way.
struct BadgeRequest {
  QPointF at;
  QString text;
  QColor fill, ink;
  LabelSide side = LabelSide::Above;
};

struct PlaneBadges {
  std::vector<BadgeRequest> badges;    // most important first
  std::vector<LabelBox> obstacles;     // the roots' marks, which no badge hides
};

void Marker(QPainter& painter, const QRectF& frame, const QPointF& at, double radius, const QColor& fill,
            const QColor& edge) {
  if (!InFrame(frame, at)) return;
  painter.setPen(QPen(edge, 1.5));
  painter.setBrush(fill);
  painter.drawEllipse(at, radius, radius);
}

QPolygonF DiamondShape(const QPointF& at, double r) {
  QPolygonF shape;
  shape << QPointF(at.x(), at.y() - r) << QPointF(at.x() + r, at.y()) << QPointF(at.x(), at.y() + r)
        << QPointF(at.x() - r, at.y());
  return shape;
}

void Diamond(QPainter& painter, const QRectF& frame, const QPointF& at, double r, const QColor& fill) {
  if (!InFrame(frame, at)) return;
  painter.setPen(QPen(kInk, 1.5));
  painter.setBrush(fill);
  painter.drawPolygon(DiamondShape(at, r));
}

// A root off the slice: its outline only, in its colour over a halo, since
// the slice's zero curves do not meet there.
void HollowDiamond(QPainter& painter, const QRectF& frame, const QPointF& at, double r, const QColor& colour) {
  if (!InFrame(frame, at)) return;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kHalo, 5));
  painter.drawPolygon(DiamondShape(at, r));
  painter.setPen(QPen(kInk, 3.5));
  painter.drawPolygon(DiamondShape(at, r));
  painter.setPen(QPen(colour, 2));
  painter.drawPolygon(DiamondShape(at, r));
}

void Arrow(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& colour, const QRectF& clip) {
  QPointF a = from, b = to;
  if (!drawing::ClipSegment(a, b, clip)) return;
  painter.setPen(QPen(kHalo, 5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(a, b);
  painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(a, b);
  if (!InFrame(clip, to)) return;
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

// A path of many points numbers only its first points and its last.
constexpr int kNumberedPoints = 12;
const QColor kBadgeFill(255, 255, 255, 225);

// The last path point on show: all of them, or in the step mode those of
// the iterations so far.
int LastShown(const PlotScene& scene) {
  const int count = static_cast<int>(scene.path.size());
  if (scene.step < 0) return count - 1;
  if (scene.n == 1) return std::min(scene.step, count - 1);
  const int k = scene.step - 1;
  if (k < 0 || k >= scene.records.Count()) return std::min(0, count - 1);
  return std::min(k, count - 1);
}

// Where each equation's tangent plane at the step's trial point meets zero:
// f_i(x) + J_i1 (u - x1) + J_i2 (v - x2) = 0. The lines cross at the next point.
std::vector<std::optional<Segment>> TangentLines(const PlotScene& scene, const ViewRect& rect) {
  std::vector<std::optional<Segment>> lines;
  const IterationRecords& r = scene.records;
  const int k = scene.step - 1;
  if (scene.n != 2 || k < 0 || k >= r.Count() || !r.HasMatrix(k)) return lines;
  const int u = scene.slice.uAxis, v = scene.slice.vAxis;
  const double x1 = static_cast<double>(r.X(k, u)), x2 = static_cast<double>(r.X(k, v));
  for (int i = 1; i <= 2; ++i) {
    const double a = static_cast<double>(r.J(k, i, u)), b = static_cast<double>(r.J(k, i, v));
    const double c = static_cast<double>(r.F(k, i)) - a * x1 - b * x2;
    lines.push_back(ClipLine(a, b, c, rect));
  }
  return lines;
}

PlaneBadges BadgesOf(const PlotScene& scene, const Mapper& map, const ViewRect& rect, const QRectF& keepClear) {
  PlaneBadges out;
  if (!keepClear.isEmpty())
    out.obstacles.push_back({keepClear.left(), keepClear.top(), keepClear.width(), keepClear.height()});
  const bool oneD = scene.n == 1;
  if (scene.layers.roots) {
    for (const SceneRoot& root : scene.roots) {
      const QPointF at = map(oneD ? ViewPoint{root.at.x, 0} : root.at);
      out.badges.push_back({at, QString::number(root.number), RootColour(root.number - 1).lighter(130), kInk});
      out.obstacles.push_back({at.x() - 6, at.y() - 6, 12, 12});
    }
  }
  if (scene.layers.path && !scene.path.empty()) {
    const int last = LastShown(scene);
    auto pathPoint = [&](int k) { return map(oneD ? ViewPoint{scene.path[k].x, 0} : scene.path[k]); };
    // On a line the iterates' numbers sit above the axis, clear of the basin strip.
    const LabelSide side = oneD ? LabelSide::Above : LabelSide::Below;
    std::vector<BadgeRequest> later;
    if (last >= 0) out.badges.push_back({pathPoint(0), QStringLiteral("0"), kBadgeFill, kInk, side});
    const int k = scene.step - 1;
    const bool step2D = !oneD && scene.step >= 0 && k >= 0 && k < scene.records.Count();
    if (step2D && scene.records.Reached(k) == RecordPart::Stepped) {
      // Where the method moved: the full step, damped Newton's part of it,
      // or the line search's accepted point; none when the search failed.
      if (const std::optional<ViewPoint> to = MoveTarget(scene, k))
        out.badges.push_back({map(*to), QString::number(k + 1), kBadgeFill, kInk, LabelSide::Below});
    }
    if (last > 0) out.badges.push_back({pathPoint(last), QString::number(last), kBadgeFill, kInk, side});
    if (step2D) {
      const std::vector<std::optional<Segment>> lines = TangentLines(scene, rect);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i]) continue;
        // Named near one end, well inside the view.
        const QPointF at = map(lines[i]->a) + (map(lines[i]->b) - map(lines[i]->a)) * 0.9;
        out.badges.push_back({at, QStringLiteral("L%1").arg(i + 1), kBadgeFill, kTangentColour, LabelSide::Below});
      }
      for (const TryLabel& tried : TryLabels(scene, k))
        out.badges.push_back({map(tried.at), tried.text, kBadgeFill, drawing::kTryColour, LabelSide::Above});
    }
    for (int j = 1; j < last && j < kNumberedPoints; ++j)
      out.badges.push_back({pathPoint(j), QString::number(j), kBadgeFill, kInk, side});
  }
  if (oneD && scene.parabola && scene.parabola->hasVertex && scene.layers.curves) {
    const QPointF vertex =
        map(static_cast<double>(scene.parabola->vertexX), static_cast<double>(scene.parabola->vertexY));
    out.badges.push_back({vertex, QStringLiteral("vertex"), kBadgeFill, kInk});
  }
  return out;
}

std::vector<std::optional<LabelBox>> Placed(const PlaneBadges& badges, const QRectF& area, const QFontMetricsF& metrics) {
  std::vector<LabelRequest> requests;
  for (const BadgeRequest& b : badges.badges)
    requests.push_back({b.at.x(), b.at.y(), metrics.horizontalAdvance(b.text) + 6, metrics.height() + 2, b.side, 3});
  return PlaceLabels(requests, {area.left(), area.top(), area.width(), area.height()}, badges.obstacles);
}

void PaintBadges(QPainter& painter, const PlaneBadges& badges, const QRectF& area) {
  const std::vector<std::optional<LabelBox>> boxes = Placed(badges, area, QFontMetricsF(painter.font()));
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (!boxes[k]) continue;
    const BadgeRequest& b = badges.badges[k];
    const QRectF box(boxes[k]->x, boxes[k]->y, boxes[k]->w, boxes[k]->h);
    painter.setPen(QPen(b.ink, 1));
    painter.setBrush(b.fill);
    painter.drawRoundedRect(box, 3, 3);
    painter.drawText(box, Qt::AlignCenter, b.text);
  }
}

void PaintPath(QPainter& painter, const PlotScene& scene, const Mapper& map, int last) {
  if (scene.path.empty() || last < 0) return;
  last = std::min<int>(last, static_cast<int>(scene.path.size()) - 1);
  if (last >= 1) {
    std::vector<QPointF> points;
    for (int k = 0; k <= last; ++k) points.push_back(map(scene.path[k]));
    StrokeWithHalo(painter, drawing::ClippedPath(points, map.area), Qt::SolidLine, 1.6);
  }
  for (int k = 0; k <= last; ++k)
    Marker(painter, map.area, map(scene.path[k]), k == 0 ? 5 : 3.5, k == 0 ? QColor(255, 255, 255) : QColor(250, 250, 250),
           kInk);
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
    painter.drawPath(LinePath(map(x, 0), map(x, f), map.area));
    if (r.Reached(k) == RecordPart::Stepped) {
      const double next = x + static_cast<double>(r.dX(k, 1));
      if (stepping) {
        // The whole tangent, then the part that leads to the next iterate.
        StrokeWithHalo(painter,
                       LinePath(map(rect.xmin, f + slope * (rect.xmin - x)), map(rect.xmax, f + slope * (rect.xmax - x)),
                                map.area),
                       Qt::DashLine, 1.2);
      }
      Arrow(painter, map(x, f), map(next, 0), QColor(0, 0, 0), map.area);
    }
  }
  // The iterates on the axis.
  const int shown = LastShown(scene);
  for (int k = 0; k <= shown; ++k) Marker(painter, map.area, map(scene.path[k].x, 0), k == 0 ? 5 : 3.5, QColor(255, 255, 255), kInk);
}

void PaintStep2D(QPainter& painter, const PlotScene& scene, const Mapper& map, const ViewRect& rect) {
  const IterationRecords& r = scene.records;
  const int k = scene.step - 1;  // the record of "Iteration step"
  if (k < 0 || k >= r.Count()) {
    PaintPath(painter, scene, map, 0);
    return;
  }
  const int u = scene.slice.uAxis, v = scene.slice.vAxis;
  const std::vector<std::optional<Segment>> lines = TangentLines(scene, rect);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i]) continue;
    StrokeWithHalo(painter, LinePath(map(lines[i]->a), map(lines[i]->b), map.area), EquationStyle(static_cast<int>(i)), 1.3, kTangentColour);
  }
  if (r.Reached(k) == RecordPart::Stepped) {
    const ViewPoint from{static_cast<double>(r.X(k, u)), static_cast<double>(r.X(k, v))};
    if (const std::optional<ViewPoint> to = MoveTarget(scene, k)) {
      Arrow(painter, map(from), map(*to), QColor(0, 0, 0), map.area);
      Marker(painter, map.area, map(*to), 4, QColor(255, 255, 255), kInk);
    }
    PaintMoveMarks(painter, scene, map, k);
  }
  // The iterates so far over the step's arrow.
  PaintPath(painter, scene, map, k);
  // The trial point of this iteration stands out.
  const ViewPoint trial{static_cast<double>(r.X(k, u)), static_cast<double>(r.X(k, v))};
  Marker(painter, map.area, map(trial), 7, QColor(255, 255, 255, 0), kTangentColour);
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
  } else if (painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::SVG) {
    // The SVG generator ignores the source rectangle and draws the whole
    // image, and it writes no clip: it gets the view's part alone, cell for
    // cell, at the size it is drawn.
    const QRectF to(topLeft, bottomRight);
    const QSize size(std::max(1, static_cast<int>(std::ceil(to.width()))), std::max(1, static_cast<int>(std::ceil(to.height()))));
    QImage part(size, QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::transparent);
    QPainter cells(&part);
    cells.setRenderHint(QPainter::SmoothPixmapTransform, false);
    cells.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
    cells.end();
    painter.drawImage(to, part);
  } else {
    painter.drawImage(QRectF(topLeft, bottomRight), image, source);
  }
}

}  // namespace

QRectF PlaneArea(const QRectF& target, const QFont& font) {
  const QFontMetricsF metrics(font);
  // Room for a label of eight characters; longer ones are written shorter
  // (TickTextsOf).
  const double left = metrics.horizontalAdvance(QStringLiteral("-0.00000")) + 12;
  const double bottom = metrics.height() + 10;
  const double top = metrics.height() + 6, right = metrics.horizontalAdvance(QStringLiteral("WW")) + 6;
  return target.adjusted(left, top, -right, -bottom);
}

ViewRect WithAspect(const ViewRect& rect, double widthPixels, double heightPixels) {
  if (!(widthPixels > 0 && heightPixels > 0)) return rect;
  const double aspect = widthPixels / heightPixels;
  ViewRect out = rect;
  const double cx = (rect.xmin + rect.xmax) / 2, cy = (rect.ymin + rect.ymax) / 2;
  // One direction grows about the centre and the other stays, so all of `rect` remains in view. A
  // rectangle of 8 x 8 units in 600 x 300 pixels becomes 16 x 8.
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

std::vector<PlacedLabel> PlaneLabels(const QRectF& target, const PlotScene& scene, const PlaneView& view,
                                     const QFont& font) {
  const QRectF area = PlaneArea(target, font);
  const PlaneBadges badges =
      BadgesOf(scene, Mapper{view, area}, view.Rect(), AxisLayoutOf(target, area, view, scene, font).xInside);
  const std::vector<std::optional<LabelBox>> boxes = Placed(badges, area, QFontMetricsF(font));
  std::vector<PlacedLabel> labels;
  for (std::size_t k = 0; k < boxes.size(); ++k)
    if (boxes[k]) labels.push_back({badges.badges[k].text, QRectF(boxes[k]->x, boxes[k]->y, boxes[k]->w, boxes[k]->h)});
  return labels;
}

void PaintPlane(QPainter& painter, const QRectF& target, const PlotScene& scene, const PlaneView& view,
                const QPalette& palette, double titleRoom) {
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
    painter.drawPath(LinePath(map(rect.xmin, 0), map(rect.xmax, 0), map.area));
  }

  if (scene.layers.detCurve)
    for (const plane::Polyline& line : scene.detCurve)
      StrokeWithHalo(painter, PolylinePath(line, map), Qt::DotLine, 1.6, QColor(90, 0, 90));
  if (scene.layers.curves) {
    for (size_t i = 0; i < scene.curves.size(); ++i) {
      for (const plane::Polyline& line : scene.curves[i]) {
        if (line.points.size() == 1) {
          Marker(painter, map.area, map(line.points[0].u, line.points[0].v), 3, kInk, kHalo);
          continue;
        }
        StrokeWithHalo(painter, PolylinePath(line, map), EquationStyle(static_cast<int>(i)), 2.0);
      }
    }
  }

  if (oneD && scene.parabola && scene.parabola->hasVertex && scene.layers.curves)
    Marker(painter, map.area, map(static_cast<double>(scene.parabola->vertexX), static_cast<double>(scene.parabola->vertexY)),
           4, QColor(255, 255, 255), kInk);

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
      if (root.offSlice) {
        HollowDiamond(painter, map.area, at, 7, RootColour(root.number - 1));
      } else {
        Diamond(painter, map.area, at, 6, RootColour(root.number - 1));
      }
    }
  }
  PaintBadges(painter, BadgesOf(scene, map, rect, AxisLayoutOf(target, area, view, scene, painter.font()).xInside),
              area);

  if (scene.crosshair && InFrame(area, map(*scene.crosshair))) {
    const QPointF at = map(*scene.crosshair);
    painter.setPen(QPen(kHalo, 3));
    painter.drawLine(QPointF(at.x() - 10, at.y()), QPointF(at.x() + 10, at.y()));
    painter.drawLine(QPointF(at.x(), at.y() - 10), QPointF(at.x(), at.y() + 10));
    painter.setPen(QPen(kInk, 1));
    painter.drawLine(QPointF(at.x() - 10, at.y()), QPointF(at.x() + 10, at.y()));
    painter.drawLine(QPointF(at.x(), at.y() - 10), QPointF(at.x(), at.y() + 10));
  }
  painter.restore();

  PaintAxes(painter, target, area, view, scene, palette, scene.mapImage.isNull() || !scene.layers.basins || oneD,
            titleRoom);
  painter.restore();
}

// Pictures up to this size keep the screen's sizes of text and lines; a
// larger one is drawn as this one would be, scaled up, so that its text and
// side panels grow with it.
constexpr double kPlainPictureWidth = 1600, kPlainPictureHeight = 1000;

double PictureScale(const QSizeF& size) {
  return std::max(1.0, std::min(size.width() / kPlainPictureWidth, size.height() / kPlainPictureHeight));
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

QStringList PictureCaptionLines(const QStringList& caption, const QRectF& target, const QFont& font) {
  const QFontMetricsF metrics(font);
  QStringList lines;
  for (const QString& line : caption) lines << drawing::WrappedText(line, metrics, target.width() - 16);
  return lines;
}

void PaintPicture(QPainter& painter, const QRectF& whole, const PlotScene& scene, const ViewRect& rect,
                  const QStringList& caption, const QPalette& palette, const QFont& font) {
  painter.save();
  painter.setFont(font);
  painter.fillRect(whole, palette.color(QPalette::Window));
  const double scale = PictureScale(whole.size());
  painter.translate(whole.topLeft());
  painter.scale(scale, scale);
  const QRectF target(QPointF(0, 0), whole.size() / scale);
  // Every measure from the device's own metrics of the font, as the parts
  // below take them: the view is made for the very area the plane fills.
  const QFont& deviceFont = painter.font();
  const QFontMetricsF metrics(deviceFont);
  // The caption's lines wrapped to the picture's width, never cut.
  const QStringList captionLines = PictureCaptionLines(caption, target, deviceFont);
  const double captionHeight = static_cast<double>(captionLines.size()) * metrics.height() + 10;
  const double side = PictureSideWidth(target);
  const double bodyHeight = target.height() - captionHeight;
  const QRectF planeTarget =
      PicturePlaneTarget(target, scene, rect, static_cast<int>(captionLines.size()), deviceFont);
  const QRectF area = PicturePlaneArea(planeTarget, scene, deviceFont);
  const PlaneView view(rect, area.width(), area.height());
  if (scene.compare)
    PaintComparePlane(painter, planeTarget, scene, view, palette);
  else
    PaintPlane(painter, planeTarget, scene, view, palette);
  // The side column spans the body's height whatever the plane's shape; the
  // convergence plot keeps room for a few ticks. The statistics stand in
  // the caption, whole: the legend beside the plane need not hold them too.
  const double legendHeight =
      std::max(0.0, std::min(LegendHeight(scene, deviceFont, side, false), bodyHeight - 6 * metrics.height()));
  PaintLegend(painter, QRectF(planeTarget.right(), target.top(), side, legendHeight), scene, palette, false);
  PaintConvergence(painter, QRectF(planeTarget.right(), target.top() + legendHeight, side, bodyHeight - legendHeight),
                   scene, palette);
  painter.setPen(palette.color(QPalette::WindowText));
  double y = bodyHeight + 6;
  for (const QString& line : captionLines) {
    painter.drawText(QRectF(target.left() + 8, y, target.width() - 16, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, line);
    y += metrics.height();
  }
  painter.restore();
}

}  // namespace plot
