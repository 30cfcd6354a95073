#pragma once
// The roots a picture shows, from its scene: the map's roots (or, for one
// variable before the map is in, the quadratic formula's), numbered as the
// case numbers them, placed in the plane, named with the digits that tell
// them apart, and marked where they lie off the slice.

#include <vector>

#include "ui/plot/PlotScene.h"

namespace plot {

std::vector<SceneRoot> SceneRootsOf(const PlotScene& scene);

}  // namespace plot
