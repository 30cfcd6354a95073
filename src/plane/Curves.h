#pragma once
// The curves of the picture, analytically: the zero set of each equation in
// the plane (an axis-aligned conic), the parabola of N = 1 with its roots and
// vertex, and the curve det J = 0 where the Jacobian is singular.

#include <cstdint>
#include <vector>

#include "model/QuietSolve.h"
#include "plane/Plane.h"

namespace plane {

// A point of the plane in drawing precision.
struct CurvePoint {
  double u = 0, v = 0;
};

// A connected piece of a curve inside the rectangle, as a chain of points;
// a closed curve wholly inside repeats its first point at the end. A single
// point (the conic's Point class) is a polyline of one point.
struct Polyline {
  std::vector<CurvePoint> points;
};

// a u^2 + b u + c v^2 + d v + e = 0.
struct AxisConic {
  long double a = 0, b = 0, c = 0, d = 0, e = 0;
};

enum class ConicClass : std::uint8_t {
  Ellipse,
  Circle,
  Hyperbola,
  Parabola,
  TwoLines,  // crossing, or parallel
  OneLine,
  Point,
  Empty,
  WholePlane,
};

const char* ConicClassName(ConicClass cls);

// The class of a conic, with its centre (u0, v0) where it has one (ellipse,
// circle, hyperbola, crossing lines, point): a (u - u0)^2 + c (v - v0)^2 = r.
struct ConicShape {
  ConicClass cls = ConicClass::Empty;
  bool hasCentre = false;
  long double u0 = 0, v0 = 0, r = 0;
};

ConicShape ClassifyConic(const AxisConic& conic);

// Equation i (1 .. n) of the system in the slice: the fixed variables' terms
// fold into the constant.
AxisConic SliceConic(const QuadraticSnapshot& system, const PlaneSlice& slice, int equation);

// The conic's zero set clipped to the rectangle. Points are placed
// adaptively in the curve's parameter, so that no chord strays more than
// `flatness` (in plane units, e.g. a third of a pixel) from the curve. A
// flatness below 1e-9 of the rectangle's size counts as that (far finer
// than any screen shows), and a piece holds at most about a million points;
// zero or less asks for a thousandth of the size.
std::vector<Polyline> ConicPolylines(const AxisConic& conic, const PlaneRect& rect, double flatness);

// N = 1: f(x) = a x^2 + b x + c.
struct ParabolaFacts {
  long double a = 0, b = 0, c = 0;
  long double discriminant = 0;  // b^2 - 4 a c (with a = 0: none, 0)
  int rootCount = 0;             // real roots: 0, 1 or 2; -1 when f is zero everywhere
  long double roots[2] = {0, 0}; // in increasing order
  bool hasVertex = false;        // a != 0
  long double vertexX = 0, vertexY = 0;
};

ParabolaFacts ParabolaOf(const QuadraticSnapshot& system);  // system.n must be 1
ParabolaFacts ParabolaOf(long double a, long double b, long double c);

// The graph y = f(x) clipped to the rectangle (u = x, v = y).
std::vector<Polyline> ParabolaPolylines(const ParabolaFacts& facts, const PlaneRect& rect, double flatness);

// det J = A u v + B u + C v + D in the slice (for N = 1, det J = B u + D).
struct DetCoefficients {
  long double A = 0, B = 0, C = 0, D = 0;
};

DetCoefficients DetJCoefficients(const QuadraticSnapshot& system, const PlaneSlice& slice);

enum class DetCurveClass : std::uint8_t {
  Hyperbola,
  TwoLines,   // u = -C/A and v = -B/A
  OneLine,
  Nothing,
  WholePlane,
};

struct DetCurve {
  DetCurveClass cls = DetCurveClass::Nothing;
  std::vector<Polyline> polylines;
};

// The curve det J = 0 clipped to the rectangle, adaptive as ConicPolylines.
DetCurve DetJCurve(const DetCoefficients& det, const PlaneRect& rect, double flatness);

// Step mode: the linearisation of iteration `index` (0 .. Count() - 1) of
// the records, one polyline an equation (some empty where a line misses the
// rectangle or its gradient vanishes in the plane), clipped to the
// rectangle.
// - N >= 2: line i is where f_i(x) + grad f_i(x) . (y - x) = 0 in the plane,
//   x the trial point, the variables off the axes held at the next point's
//   values (the trial point's when the iteration made no step), so that the
//   lines cross at the next point.
// - N = 1: the tangent y = f(x) + f'(x) (t - x) of the parabola's picture,
//   which meets y = 0 at the next iterate.
std::vector<Polyline> LinearisationLines(const IterationRecords& records, int index, const PlaneSlice& slice,
                                         const PlaneRect& rect);

}  // namespace plane
