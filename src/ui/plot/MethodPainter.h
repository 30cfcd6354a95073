#pragma once
// What the step mode draws of a method's own move in iteration k + 1:
// damped Newton's full step beside the shortened one, and the points the
// line search tried along the step's line, each with its phi, the accepted
// one standing out.

#include <QString>
#include <optional>
#include <vector>

#include "ui/plot/PlotDrawing.h"
#include "ui/plot/PlotScene.h"

class QPainter;

namespace plot {

// The end of the arrow of record k's move, in the slice: the trial point
// plus the step times the factor the method took it by. Empty when the
// point did not move (a line search that accepted no factor).
std::optional<ViewPoint> MoveTarget(const PlotScene& scene, int k);

void PaintMoveMarks(QPainter& painter, const PlotScene& scene, const drawing::Mapper& map, int k);

// The line search's tries of record k named by their phi, the accepted one
// first: the plane lays them out with its other labels.
struct TryLabel {
  ViewPoint at;
  QString text;
};
std::vector<TryLabel> TryLabels(const PlotScene& scene, int k);

}  // namespace plot
