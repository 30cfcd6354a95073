#pragma once
// The curves of the picture: the zero set of each equation in the plane (a
// conic, rotated where the equation has the cross term of the two axes), the
// parabola of N = 1 with its roots and vertex, and the curve det J = 0 where
// the Jacobian is singular (a conic, or with cross terms in a slice of three
// or four unknowns a curve of higher degree, traced).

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

// a u^2 + b u + c v^2 + d v + e + f u v = 0: axis-aligned when f is 0.
struct Conic {
  long double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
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
// circle, hyperbola, crossing lines, point): a (u - u0)^2 + f (u - u0)(v - v0)
// + c (v - v0)^2 = r.
struct ConicShape {
  ConicClass cls = ConicClass::Empty;
  bool hasCentre = false;
  long double u0 = 0, v0 = 0, r = 0;
};

ConicShape ClassifyConic(const Conic& conic);

// Equation i (1 .. n) of the system in the slice: the fixed variables' terms
// fold into the constant, their cross terms with an axis into its linear
// term.
Conic SliceConic(const QuadraticSnapshot& system, const PlaneSlice& slice, int equation);

// The conic's zero set clipped to the rectangle. Points are placed
// adaptively in the curve's parameter, so that no chord strays more than
// `flatness` (in plane units, e.g. a third of a pixel) from the curve. A
// flatness below 1e-9 of the rectangle's size counts as that (far finer
// than any screen shows), and a piece holds at most about a million points;
// zero or less asks for a thousandth of the size.
std::vector<Polyline> ConicPolylines(const Conic& conic, const PlaneRect& rect, double flatness);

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

// det J = A u v + B u + C v + D in the slice (for N = 1, det J = B u + D)
// of a system without cross terms: each column of J is linear in its own
// variable alone.
struct DetCoefficients {
  long double A = 0, B = 0, C = 0, D = 0;
};

DetCoefficients DetJCoefficients(const QuadraticSnapshot& system, const PlaneSlice& slice);

// The determinant of rows and columns 1 .. n of J, by expansion in minors.
long double JacobianDeterminant(int n, const TMatrix& J);

// det J in the slice of any system as a polynomial in the axis values:
// sum of c[p][q] u^p v^q, of degree at most N (each entry of J is affine in
// u and v). Its constant part comes from the snapshot's evaluator, the rest
// from the second derivatives, which are the coefficients themselves.
struct DetPolynomial {
  long double c[kMaxVars + 1][kMaxVars + 1] = {};
  int Degree() const;  // -1 when every coefficient is zero
  long double At(long double u, long double v) const;
};

DetPolynomial DetJPolynomial(const QuadraticSnapshot& system, const PlaneSlice& slice);

enum class DetCurveClass : std::uint8_t {
  Hyperbola,
  TwoLines,   // u = -C/A and v = -B/A
  OneLine,
  Nothing,
  WholePlane,
  Conic,      // with cross terms, a conic of any class: DetCurve::conic
  Traced,     // with cross terms in a slice, a curve of degree 3 or 4
};

struct DetCurve {
  DetCurveClass cls = DetCurveClass::Nothing;
  ConicClass conic = ConicClass::Empty;  // with DetCurveClass::Conic
  std::vector<Polyline> polylines;
};

// The curve det J = 0 clipped to the rectangle, adaptive as ConicPolylines.
DetCurve DetJCurve(const DetCoefficients& det, const PlaneRect& rect, double flatness);

// The zero set of a polynomial of degree 3 or 4, traced: the signs of p on a
// grid of square cells three times the flatness wide (a pixel, as the plot
// window asks), at most kMaxTraceCells a side, each sign change placed on
// its cell edge by bisection, and the crossings of each cell joined (a
// saddle cell by the sign at its centre). A zero of even order that no sign
// change shows is not drawn.
inline constexpr int kMaxTraceCells = 2048;
std::vector<Polyline> TracedPolylines(const DetPolynomial& p, const PlaneRect& rect, double flatness);

// The curve det J = 0 of the system in the slice, as the picture draws it:
// without cross terms DetJCurve of DetJCoefficients; with them the conic, or
// in a slice the traced curve, of DetJPolynomial.
DetCurve SliceDetCurve(const QuadraticSnapshot& system, const PlaneSlice& slice, const PlaneRect& rect,
                       double flatness);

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
