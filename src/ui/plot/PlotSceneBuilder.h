#pragma once
// What the picture shows, gathered into its scene from the plane's numbers:
// the map pass with its root numbers, image and statistics, the curves in
// view and the roots. The plot window and --plot build their
// scenes alike with these.

#include <memory>
#include <vector>

#include "model/QuietSolve.h"
#include "plane/BasinMap.h"
#include "plane/Plane.h"
#include "ui/plot/PlotScene.h"

namespace plot {

// The plane the picture opens on: the default rectangle, exact in binary.
inline constexpr ViewRect kOpeningRect{-4, 4, -4, 4};

// A line's view: X across, f up, around the roots, the vertex and the
// iterates of the scene.
ViewRect LineViewRect(const PlotScene& scene);

// The case's numbers of the map's roots: each root's index in `known` plus
// one; a root not in it yet is added, up to a bound, and numbered next.
std::vector<int> NumberRoots(const plane::BasinMap& map, std::vector<TVector>& known);

// The scene takes the map pass, numbered by `numbers`: its image, its
// rectangle and its statistics.
void TakeMap(PlotScene& scene, std::shared_ptr<const plane::BasinMap> map, std::vector<int> numbers);

// Compare's left half takes plain Newton-Raphson's map pass likewise.
void TakeNewtonMap(NewtonSide& side, std::shared_ptr<const plane::BasinMap> map, std::vector<int> numbers);

// The zero curves of the equations (the parabola for N = 1) and det J = 0
// in `rect`, within `flatness` of the true curves.
void TakeCurves(PlotScene& scene, const QuadraticSnapshot& system, const plane::PlaneSlice& slice,
                const ViewRect& rect, double flatness);

// The roots the map found (for Compare, either map), numbered as it was;
// before a map of one variable, the quadratic formula's. Each is named with
// the digits that tell it apart and marked where it lies off the slice.
void TakeRoots(PlotScene& scene);


}  // namespace plot
