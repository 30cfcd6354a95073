#include "ui/plot/MethodPainter.h"

#include <QPainter>
#include <QPainterPath>

#include "plane/PlotTexts.h"

namespace plot {

using namespace drawing;

namespace {

ViewPoint Along(const IterationRecords& r, int k, int u, int v, double factor) {
  return {static_cast<double>(r.X(k, u)) + factor * static_cast<double>(r.dX(k, u)),
          static_cast<double>(r.X(k, v)) + factor * static_cast<double>(r.dX(k, v))};
}

}  // namespace

std::optional<ViewPoint> MoveTarget(const PlotScene& scene, int k) {
  const IterationRecords& r = scene.records;
  if (r.Moved(k) && r.Halvings(k) < 0) return std::nullopt;
  const double factor = r.Moved(k) ? static_cast<double>(r.StepFactor(k)) : 1.0;
  return Along(r, k, scene.slice.uAxis, scene.slice.vAxis, factor);
}

void PaintMoveMarks(QPainter& painter, const PlotScene& scene, const Mapper& map, int k) {
  const IterationRecords& r = scene.records;
  const MethodKind kind = r.method.kind;
  if ((kind != MethodKind::Damped && kind != MethodKind::LineSearch) || r.Reached(k) != RecordPart::Stepped) return;
  const int u = scene.slice.uAxis, v = scene.slice.vAxis;
  // The step's line beyond the move (all of it when the point stayed): the
  // part of the full Newton step that the method did not take.
  const ViewPoint from = MoveTarget(scene, k).value_or(
      ViewPoint{static_cast<double>(r.X(k, u)), static_cast<double>(r.X(k, v))});
  // Cut to the plane's frame, as the plane's own lines are.
  StrokeWithHalo(painter, ClippedPath({map(from), map(Along(r, k, u, v, 1.0))}, map.area), Qt::DashLine, 1.3,
                 kTryColour);
  if (kind != MethodKind::LineSearch) return;
  // Their phi are among the plane's labels (TryLabels), laid out with them.
  const int accepted = r.Moved(k) ? r.Halvings(k) : -1;
  for (int t = 0; t < r.TryCount(k); ++t) {
    const LineSearchTry tried = r.Try(k, t);
    const QPointF at = map(static_cast<double>(tried.X[u]), static_cast<double>(tried.X[v]));
    const bool taken = t == accepted;
    if (!map.area.contains(at)) continue;
    // The accepted point is the next iterate: a ring around its marker.
    if (taken)
      Marker(painter, at, 6.5, QColor(255, 255, 255, 0), kTryColour);
    else
      Marker(painter, at, 3, QColor(255, 255, 255), kTryColour);
  }
}

std::vector<TryLabel> TryLabels(const PlotScene& scene, int k) {
  std::vector<TryLabel> labels;
  const IterationRecords& r = scene.records;
  if (r.method.kind != MethodKind::LineSearch || k < 0 || k >= r.Count() || r.Reached(k) != RecordPart::Stepped)
    return labels;
  const int u = scene.slice.uAxis, v = scene.slice.vAxis;
  const int accepted = r.Moved(k) ? r.Halvings(k) : -1;
  auto label = [&](int t) {
    const LineSearchTry tried = r.Try(k, t);
    const QString phi = QStringLiteral("phi %1").arg(QString::fromStdString(plane::ShortNumber(tried.phi)));
    return TryLabel{{static_cast<double>(tried.X[u]), static_cast<double>(tried.X[v])},
                    t == accepted ? phi + QStringLiteral(" accepted") : phi};
  };
  // The accepted one first; the tries crowd towards the trial point as
  // lambda halves, and the later ones give way.
  if (accepted >= 0 && accepted < r.TryCount(k)) labels.push_back(label(accepted));
  for (int t = 0; t < r.TryCount(k); ++t)
    if (t != accepted) labels.push_back(label(t));
  return labels;
}

}  // namespace plot
