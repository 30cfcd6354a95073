#pragma once
// Compare: the plane split into two halves of one view, plain
// Newton-Raphson's map and path on the left and the chosen method's on the
// right, each under its method's name. The roots, their numbers and colours,
// the curves and the crosshair are the same on both halves.

#include <QPalette>
#include <QRectF>
#include <QString>
#include <vector>

#include "ui/plot/PlotAxes.h"
#include "ui/plot/PlotScene.h"

class QPainter;

namespace plot {

// Half `side` (0 the left, 1 the right) of a split target. The halves are of
// one width, so that their plane areas are of one size and one view maps both.
QRectF CompareHalf(const QRectF& target, int side);

// The path of a solve in the slice: the trial point of each record, then the
// point the solve returned unless the last record already is it (for one
// variable, on the X axis).
std::vector<ViewPoint> PathPoints(const IterationRecords& records, const plane::PlaneSlice& slice);

// The scene as the left half shows it: Newton-Raphson's map and whole path,
// with the roots, curves, layers and crosshair of the scene.
PlotScene NewtonSideScene(const PlotScene& scene);

// "Method: Damped Newton, lambda = 0.5", as the command line's report names it.
QString MethodTitle(const SolveMethod& method);
// The same without "Method: ", for the halves' titles and the legend.
QString MethodText(const SolveMethod& method);

// The line the picture's caption adds for the method: none for plain
// Newton-Raphson without Compare.
QString MethodCaption(const PlotScene& scene);

// Both halves in `target`; `view` maps the plane area of each half.
void PaintComparePlane(QPainter& painter, const QRectF& target, const PlotScene& scene, const PlaneView& view,
                       const QPalette& palette);

}  // namespace plot
