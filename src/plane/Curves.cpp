#include "plane/Curves.h"

namespace plane {

// Unfinished: the classification and the polylines come next.

const char* ConicClassName(ConicClass) { return ""; }
ConicShape ClassifyConic(const AxisConic&) { return {}; }
AxisConic SliceConic(const QuadraticSnapshot&, const PlaneSlice&, int) { return {}; }
std::vector<Polyline> ConicPolylines(const AxisConic&, const PlaneRect&, double) { return {}; }
ParabolaFacts ParabolaOf(const QuadraticSnapshot&) { return {}; }
ParabolaFacts ParabolaOf(long double, long double, long double) { return {}; }
std::vector<Polyline> ParabolaPolylines(const ParabolaFacts&, const PlaneRect&, double) { return {}; }
DetCoefficients DetJCoefficients(const QuadraticSnapshot&, const PlaneSlice&) { return {}; }
DetCurve DetJCurve(const DetCoefficients&, const PlaneRect&, double) { return {}; }

}  // namespace plane
