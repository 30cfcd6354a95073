#pragma once
// What the step mode draws of a method's own move in iteration k + 1:
// damped Newton's full step beside the shortened one, and the points the
// line search tried along the step's line, each with its phi, the accepted
// one standing out.

#include <optional>

#include "ui/plot/PlotDrawing.h"
#include "ui/plot/PlotScene.h"

class QPainter;

namespace plot {

// The end of the arrow of record k's move, in the slice: the trial point
// plus the step times the factor the method took it by. Empty when the
// point did not move (a line search that accepted no factor).
std::optional<ViewPoint> MoveTarget(const PlotScene& scene, int k);

void PaintMoveMarks(QPainter& painter, const PlotScene& scene, const drawing::Mapper& map, int k);

}  // namespace plot
