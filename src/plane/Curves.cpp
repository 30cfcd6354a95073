#include "plane/Curves.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "plane/CurveSampling.h"
#include "rtl/FloatErrors.h"

namespace plane {

using namespace curve_detail;

namespace {

// The graph of the quadratic w = p t^2 + q t + s over the rectangle's t range.
void QuadraticGraphInto(long double p, long double q, long double s, bool flip, const PlaneRect& rect,
                        double flatness, std::vector<Polyline>& out) {
  const long double tmin = flip ? rect.vmin : rect.umin, tmax = flip ? rect.vmax : rect.umax;
  const auto g = [&](long double t) { return (p * t + q) * t + s; };
  const long double vertex = p != 0 ? -q / (2 * p) : tmin;
  if (vertex > tmin && vertex < tmax) {
    GraphInto(g, tmin, vertex, flip, rect, flatness, out);
    const std::size_t before = out.size();
    GraphInto(g, vertex, tmax, flip, rect, flatness, out);
    JoinAtVertex(out, before);
  } else {
    GraphInto(g, tmin, tmax, flip, rect, flatness, out);
  }
}

// Expands along the first row with alternating signs, so the cost grows as n factorial; that suits
// only the small n allowed here. Each level has its own minor, which the recursion therefore
// cannot overwrite. Requires n >= 1.
long double Det(int n, const long double (*m)[kMaxVars]) {
  if (n == 1) return m[0][0];
  long double sum = 0;
  long double minor[kMaxVars][kMaxVars];
  for (int col = 0; col < n; ++col) {
    for (int r = 1; r < n; ++r)
      for (int c = 0, k = 0; c < n; ++c)
        if (c != col) minor[r - 1][k++] = m[r][c];
    const long double term = m[0][col] * Det(n - 1, minor);
    sum = (col % 2 == 0) ? sum + term : sum - term;
  }
  return sum;
}

}  // namespace

const char* ConicClassName(ConicClass cls) {
  switch (cls) {
    case ConicClass::Ellipse:
      return "ellipse";
    case ConicClass::Circle:
      return "circle";
    case ConicClass::Hyperbola:
      return "hyperbola";
    case ConicClass::Parabola:
      return "parabola";
    case ConicClass::TwoLines:
      return "two lines";
    case ConicClass::OneLine:
      return "one line";
    case ConicClass::Point:
      return "point";
    case ConicClass::Empty:
      return "empty";
    case ConicClass::WholePlane:
      return "whole plane";
  }
  return "";
}

ConicShape ClassifyConic(const Conic& k) {
  if (k.f != 0) return ClassifyRotatedConic(k);
  ConicShape shape;
  if (k.a != 0 && k.c != 0) {
    // a (u - u0)^2 + c (v - v0)^2 = r
    shape.hasCentre = true;
    shape.u0 = -k.b / (2 * k.a);
    shape.v0 = -k.d / (2 * k.c);
    const long double su = k.b * k.b / (4 * k.a), sv = k.d * k.d / (4 * k.c);
    shape.r = su + sv - k.e;
    const bool zero = NearZero(shape.r, std::fabs(su) + std::fabs(sv) + std::fabs(k.e));
    if (zero) shape.r = 0;
    if ((k.a > 0) == (k.c > 0)) {
      if (zero)
        shape.cls = ConicClass::Point;
      else if ((shape.r > 0) == (k.a > 0))
        shape.cls = k.a == k.c ? ConicClass::Circle : ConicClass::Ellipse;
      else
        shape.cls = ConicClass::Empty;
    } else {
      shape.cls = zero ? ConicClass::TwoLines : ConicClass::Hyperbola;
    }
    rtl::ClearFloatErrors();
    return shape;
  }
  if (k.a != 0 || k.c != 0) {
    // Square in one variable only: a parabola when the other is linear,
    // lines parallel to an axis when it is absent.
    const bool inU = k.a != 0;
    const long double sq = inU ? k.a : k.c, lin = inU ? k.b : k.d, other = inU ? k.d : k.b;
    if (other != 0) {
      shape.cls = ConicClass::Parabola;
    } else {
      const long double disc = lin * lin - 4 * sq * k.e;
      if (NearZero(disc, lin * lin + std::fabs(4 * sq * k.e)))
        shape.cls = ConicClass::OneLine;
      else
        shape.cls = disc > 0 ? ConicClass::TwoLines : ConicClass::Empty;
    }
    rtl::ClearFloatErrors();
    return shape;
  }
  if (k.b != 0 || k.d != 0)
    shape.cls = ConicClass::OneLine;
  else
    shape.cls = k.e == 0 ? ConicClass::WholePlane : ConicClass::Empty;
  return shape;
}

Conic SliceConic(const QuadraticSnapshot& system, const PlaneSlice& raw, int equation) {
  PlaneSlice slice = raw;
  slice.n = system.n;
  slice = NormalizedSlice(slice);
  const int i = equation - 1;
  Conic k;
  if (i < 0 || i >= system.n) return k;
  const int u = slice.uAxis - 1, v = slice.vAxis - 1;
  k.a = system.quad[i][u];
  k.b = system.lin[i][u];
  if (slice.n > 1) {
    k.c = system.quad[i][v];
    k.d = system.lin[i][v];
  }
  // The fixed variables' part: the equation at the slice's point with the
  // axis variables at zero, by the snapshot's own evaluator.
  TVector fixed = slice.point;
  fixed.e[u] = 0;
  if (slice.n > 1) fixed.e[v] = 0;
  TVector F;
  if (slice.n > 1 && HasCrossTerms(system.n, system)) {
    // The axes' slopes at axis values zero carry the cross terms with the
    // fixed variables: the evaluator's Jacobian there.
    TMatrix J;
    EvaluateSnapshot(system, fixed, F, J);
    k.b = J.e[i][u];
    k.d = J.e[i][v];
    k.f = system.cross[i][CrossPairIndex(std::min(u, v), std::max(u, v))];
  } else {
    SnapshotResiduals(system, fixed, F);
  }
  k.e = F.e[i];
  rtl::ClearFloatErrors();
  return k;
}

std::vector<Polyline> ConicPolylines(const Conic& k, const PlaneRect& rect, double flatness) {
  std::vector<Polyline> out;
  flatness = UsableFlatness(flatness, rect);
  if (k.f != 0) {
    RotatedConicInto(k, rect, flatness, out);
    rtl::ClearFloatErrors();
    return out;
  }
  const ConicShape shape = ClassifyConic(k);
  switch (shape.cls) {
    case ConicClass::Ellipse:
    case ConicClass::Circle: {
      const long double ru = std::sqrt(shape.r / k.a), rv = std::sqrt(shape.r / k.c);
      const auto place = [&](long double a, long double b) {
        return CurvePoint{static_cast<double>(shape.u0 + a), static_cast<double>(shape.v0 + b)};
      };
      EllipseInto(ru, rv, place, rect, flatness, out);
      break;
    }
    case ConicClass::Hyperbola: {
      // Branches open along the axis whose square has the sign of r.
      const HyperbolaAxes axes = HyperbolaAxesOf(shape.r / k.a, shape.r / k.c);
      const bool alongU = axes.alongFirst;
      const long double sa = axes.sa, sb = axes.sb;
      const long double c0 = alongU ? shape.u0 : shape.v0, c1 = alongU ? shape.v0 : shape.u0;
      const long double aMax = alongU ? std::max(std::fabs(rect.umin - c0), std::fabs(rect.umax - c0))
                                      : std::max(std::fabs(rect.vmin - c0), std::fabs(rect.vmax - c0));
      const long double bMax = alongU ? std::max(std::fabs(rect.vmin - c1), std::fabs(rect.vmax - c1))
                                      : std::max(std::fabs(rect.umin - c1), std::fabs(rect.umax - c1));
      if (aMax < sa) break;
      const auto place = [&](long double a, long double b) {
        a = c0 + a;
        b = c1 + b;
        return alongU ? CurvePoint{static_cast<double>(a), static_cast<double>(b)}
                      : CurvePoint{static_cast<double>(b), static_cast<double>(a)};
      };
      HyperbolaBranchesInto(sa, sb, aMax, bMax, place, rect, flatness, out);
      break;
    }
    case ConicClass::Parabola:
      if (k.a != 0)  // v = -(a u^2 + b u + e) / d
        QuadraticGraphInto(-k.a / k.d, -k.b / k.d, -k.e / k.d, false, rect, flatness, out);
      else  // u = -(c v^2 + d v + e) / b
        QuadraticGraphInto(-k.c / k.b, -k.d / k.b, -k.e / k.b, true, rect, flatness, out);
      break;
    case ConicClass::TwoLines:
      if (shape.hasCentre) {
        const long double slope = std::sqrt(-k.a / k.c);
        LineInto(shape.u0, shape.v0, 1, slope, rect, out);
        LineInto(shape.u0, shape.v0, 1, -slope, rect, out);
      } else {
        // Square in one variable only, the other absent: the quadratic's two roots.
        const bool inU = k.a != 0;
        const ParabolaFacts roots = inU ? ParabolaOf(k.a, k.b, k.e) : ParabolaOf(k.c, k.d, k.e);
        for (const long double w : roots.roots) {
          if (inU)
            LineInto(w, 0, 0, 1, rect, out);
          else
            LineInto(0, w, 1, 0, rect, out);
        }
      }
      break;
    case ConicClass::OneLine:
      if (k.a != 0)
        LineInto(-k.b / (2 * k.a), 0, 0, 1, rect, out);
      else if (k.c != 0)
        LineInto(0, -k.d / (2 * k.c), 1, 0, rect, out);
      else  // b u + d v + e = 0
        EquationLineInto(k.b, k.d, k.e, rect, out);
      break;
    case ConicClass::Point:
      ClipInto({CurvePoint{static_cast<double>(shape.u0), static_cast<double>(shape.v0)}}, rect, out);
      break;
    case ConicClass::Empty:
    case ConicClass::WholePlane:
      break;
  }
  rtl::ClearFloatErrors();
  return out;
}

ParabolaFacts ParabolaOf(long double a, long double b, long double c) {
  ParabolaFacts f;
  f.a = a;
  f.b = b;
  f.c = c;
  if (a != 0) {
    f.discriminant = b * b - 4 * a * c;
    f.hasVertex = true;
    f.vertexX = -b / (2 * a);
    f.vertexY = c - b * b / (4 * a);
    if (f.discriminant > 0) {
      // The root away from the cancellation first, the other from the
      // product of the roots.
      const long double q = -(b + std::copysign(std::sqrt(f.discriminant), b)) / 2;
      // q cannot be zero here, since its size is at least half the root of the discriminant. For
      // x^2 - 4x + 3, q = -(-4 - 2) / 2 = 3, which gives the roots 3 and 3 / 3 = 1, then put in
      // ascending order.
      f.rootCount = 2;
      f.roots[0] = q / a;
      f.roots[1] = c / q;
      if (f.roots[1] < f.roots[0]) std::swap(f.roots[0], f.roots[1]);
    } else if (f.discriminant == 0) {
      f.rootCount = 1;
      f.roots[0] = f.roots[1] = f.vertexX;
    }
  } else if (b != 0) {
    f.rootCount = 1;
    f.roots[0] = f.roots[1] = -c / b;
  } else {
    // A count of -1 means that every x is a root; a nonzero constant has none.
    f.rootCount = c == 0 ? -1 : 0;
  }
  rtl::ClearFloatErrors();
  return f;
}

ParabolaFacts ParabolaOf(const QuadraticSnapshot& system) {
  return ParabolaOf(system.quad[0][0], system.lin[0][0], system.cons[0]);
}

std::vector<Polyline> ParabolaPolylines(const ParabolaFacts& facts, const PlaneRect& rect, double flatness) {
  return ConicPolylines(Conic{facts.a, facts.b, 0, -1, facts.c}, rect, flatness);
}

DetCoefficients DetJCoefficients(const QuadraticSnapshot& system, const PlaneSlice& raw) {
  PlaneSlice slice = raw;
  slice.n = system.n;
  slice = NormalizedSlice(slice);
  const int n = slice.n;
  DetCoefficients det;
  if (n == 1) {
    det.B = 2 * system.quad[0][0];
    det.D = system.lin[0][0];
    return det;
  }
  // Column j of J is 2 q_j x_j + l_j: linear in x_j alone, so the
  // determinant is linear in each axis variable.
  const int u = slice.uAxis - 1, v = slice.vAxis - 1;
  TVector F;
  TMatrix J;
  EvaluateSnapshot(system, slice.point, F, J);
  long double m[kMaxVars][kMaxVars];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = J.e[i][j];
  const auto with = [&](bool uSquare, bool vSquare) {
    for (int i = 0; i < n; ++i) {
      m[i][u] = uSquare ? system.quad[i][u] * 2 : system.lin[i][u];
      m[i][v] = vSquare ? system.quad[i][v] * 2 : system.lin[i][v];
    }
    return Det(n, m);
  };
  det.A = with(true, true);
  det.B = with(true, false);
  det.C = with(false, true);
  det.D = with(false, false);
  rtl::ClearFloatErrors();
  return det;
}

long double JacobianDeterminant(int n, const TMatrix& J) {
  long double m[kMaxVars][kMaxVars];
  n = std::clamp(n, 1, kMaxVars);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = J.e[i][j];
  return Det(n, m);
}

DetCurve DetJCurve(const DetCoefficients& det, const PlaneRect& rect, double flatness) {
  DetCurve curve;
  flatness = UsableFlatness(flatness, rect);
  if (det.A != 0) {
    // A (u - u0)(v - v0) = BC/A - D
    const long double u0 = -det.C / det.A, v0 = -det.B / det.A;
    // With A = 2, B = -2, C = -4, D = 1 the centre is (2, 1), bc = 4 and k = 1.5, so the curve is
    // (u - 2)(v - 1) = 1.5.
    const long double bc = det.B * det.C / det.A;
    const long double k = (bc - det.D) / det.A;
    if (NearZero(bc - det.D, std::fabs(bc) + std::fabs(det.D))) {
      curve.cls = DetCurveClass::TwoLines;
      LineInto(u0, 0, 0, 1, rect, curve.polylines);
      LineInto(0, v0, 1, 0, rect, curve.polylines);
    } else {
      curve.cls = DetCurveClass::Hyperbola;
      const auto g = [&](long double u) { return v0 + k / (u - u0); };
      // Each branch, kept off its asymptote by a hair so that g stays finite.
      const long double hair = 1e-12L * (rect.umax - rect.umin);
      // The branches are drawn separately because g is monotone on each side of u0 but jumps
      // across it.
      if (rect.umin < u0) GraphInto(g, rect.umin, std::min(rect.umax, u0 - hair), false, rect, flatness, curve.polylines);
      if (rect.umax > u0) GraphInto(g, std::max(rect.umin, u0 + hair), rect.umax, false, rect, flatness, curve.polylines);
    }
  } else if (det.B != 0 || det.C != 0) {
    curve.cls = DetCurveClass::OneLine;
    EquationLineInto(det.B, det.C, det.D, rect, curve.polylines);
  } else {
    curve.cls = det.D == 0 ? DetCurveClass::WholePlane : DetCurveClass::Nothing;
  }
  rtl::ClearFloatErrors();
  return curve;
}

// For a valid index with the Jacobian available, returns one entry per equation in order, left
// empty where a line misses the rectangle or is undefined, so an entry's position identifies its
// equation.
std::vector<Polyline> LinearisationLines(const IterationRecords& records, int index, const PlaneSlice& raw,
                                         const PlaneRect& rect) {
  std::vector<Polyline> lines;
  if (index < 0 || index >= records.Count() || records.Reached(index) == RecordPart::TrialPoint) return lines;
  const int n = records.N();
  PlaneSlice slice = raw;
  slice.n = n;
  slice = NormalizedSlice(slice);
  const bool stepped = records.Reached(index) == RecordPart::Stepped;
  const auto line = [&](long double alpha, long double beta, long double gamma) {
    // alpha u + beta v + gamma = 0, through its point nearest the origin.
    std::vector<Polyline> piece;
    // The foot of the perpendicular from the origin is -gamma (alpha, beta) / norm: for 3u + 4v -
    // 25 = 0 the norm is 25 and the point (3, 4).
    const long double norm = alpha * alpha + beta * beta;
    if (norm > 0 && std::isfinite(norm))
      LineInto(-alpha * gamma / norm, -beta * gamma / norm, beta, -alpha, rect, piece);
    lines.push_back(piece.empty() ? Polyline{} : std::move(piece.front()));
  };
  if (n == 1) {
    const long double x = records.X(index, 1), f = records.F(index, 1), d = records.J(index, 1, 1);
    // This is the tangent v = f + d (u - x). For x^2 - 4 at x = 3, f = 5 and d = 6 give 6u - v -
    // 13 = 0, which meets v = 0 at 13/6.
    line(d, -1, f - d * x);
  } else {
    const int u = slice.uAxis, v = slice.vAxis;
    for (int i = 1; i <= n; ++i) {
      // Row i of F + J (x - X) is taken as a function of the two axis variables. The others are
      // displaced by their dX once the iteration has stepped, and stay at X before that, when dX
      // is not read.
      long double gamma = records.F(index, i);
      for (int j = 1; j <= n; ++j)
        if (j != u && j != v && stepped) gamma += records.J(index, i, j) * records.dX(index, j);
      gamma -= records.J(index, i, u) * records.X(index, u) + records.J(index, i, v) * records.X(index, v);
      line(records.J(index, i, u), records.J(index, i, v), gamma);
    }
  }
  rtl::ClearFloatErrors();
  return lines;
}

}  // namespace plane
