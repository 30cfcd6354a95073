#include "plane/Curves.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "rtl/FloatErrors.h"

namespace plane {

namespace {

// A quantity that the exact arithmetic makes zero comes out of the rounded
// one as a few units in the last place of the terms that cancelled.
bool NearZero(long double value, long double scale) { return std::fabs(value) <= 16 * LDBL_EPSILON * scale; }

// The curves are drawn in double precision: subdivision beyond this depth
// only repeats points.
constexpr int kMinDepth = 4;   // 16 pieces at least, so that no bend is missed
constexpr int kMaxDepth = 30;
constexpr std::size_t kMaxPoints = std::size_t{1} << 20;  // per piece of curve, whatever is asked

// Finer than any screen shows is only more points.
double UsableFlatness(double flatness, const PlaneRect& rect) {
  const double size = static_cast<double>((rect.umax - rect.umin) + (rect.vmax - rect.vmin));
  const double floor = 1e-9 * (std::isfinite(size) ? std::fabs(size) : 1.0);
  if (!(flatness > 0)) return 1e-3 * (std::isfinite(size) ? std::fabs(size) : 1.0);
  return flatness > floor ? flatness : floor;
}

bool Inside(const CurvePoint& p, const PlaneRect& r) {
  return p.u >= static_cast<double>(r.umin) && p.u <= static_cast<double>(r.umax) &&
         p.v >= static_cast<double>(r.vmin) && p.v <= static_cast<double>(r.vmax);
}

// All three beyond the same edge: the piece of curve between them needs no
// detail, since it is clipped away.
bool OutsideTogether(const CurvePoint& a, const CurvePoint& b, const CurvePoint& c, const PlaneRect& r) {
  const double umin = static_cast<double>(r.umin), umax = static_cast<double>(r.umax);
  const double vmin = static_cast<double>(r.vmin), vmax = static_cast<double>(r.vmax);
  return (a.u < umin && b.u < umin && c.u < umin) || (a.u > umax && b.u > umax && c.u > umax) ||
         (a.v < vmin && b.v < vmin && c.v < vmin) || (a.v > vmax && b.v > vmax && c.v > vmax);
}

double ChordDistance(const CurvePoint& p, const CurvePoint& a, const CurvePoint& b) {
  const double du = b.u - a.u, dv = b.v - a.v;
  const double len = std::hypot(du, dv);
  if (!(len > 0)) return std::hypot(p.u - a.u, p.v - a.v);
  return std::fabs((p.u - a.u) * dv - (p.v - a.v) * du) / len;
}

template <typename At>
void Subdivide(const At& at, double t0, const CurvePoint& p0, double t1, const CurvePoint& p1, int depth,
               double flatness, const PlaneRect& rect, std::vector<CurvePoint>& out) {
  const double tm = 0.5 * (t0 + t1);
  const CurvePoint pm = at(tm);
  const bool split =
      out.size() < kMaxPoints && (depth < kMinDepth ||
      (depth < kMaxDepth && ChordDistance(pm, p0, p1) > flatness && !OutsideTogether(p0, pm, p1, rect)));
  if (!split || !std::isfinite(pm.u) || !std::isfinite(pm.v)) {
    out.push_back(p1);
    return;
  }
  Subdivide(at, t0, p0, tm, pm, depth + 1, flatness, rect, out);
  Subdivide(at, tm, pm, t1, p1, depth + 1, flatness, rect, out);
}

template <typename At>
std::vector<CurvePoint> Sample(const At& at, double t0, double t1, double flatness, const PlaneRect& rect) {
  std::vector<CurvePoint> points;
  const CurvePoint p0 = at(t0);
  points.push_back(p0);
  Subdivide(at, t0, p0, t1, at(t1), 0, flatness, rect, points);
  return points;
}

// Liang-Barsky: the part of segment a-b inside the rectangle.
bool ClipSegment(CurvePoint a, CurvePoint b, const PlaneRect& r, CurvePoint& ca, CurvePoint& cb, bool& enters,
                 bool& leaves) {
  // In extended precision: the difference of two ends near the largest
  // doubles overflows a double, and the clipped points would be NaN.
  long double t0 = 0, t1 = 1;
  const long double du = static_cast<long double>(b.u) - a.u, dv = static_cast<long double>(b.v) - a.v;
  const long double p[4] = {-du, du, -dv, dv};
  const long double q[4] = {a.u - r.umin, r.umax - a.u, a.v - r.vmin, r.vmax - a.v};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const long double t = q[k] / p[k];
    if (p[k] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  enters = t0 > 0;
  leaves = t1 < 1;
  ca = enters ? CurvePoint{static_cast<double>(a.u + t0 * du), static_cast<double>(a.v + t0 * dv)} : a;
  cb = leaves ? CurvePoint{static_cast<double>(a.u + t1 * du), static_cast<double>(a.v + t1 * dv)} : b;
  return true;
}

void ClipInto(const std::vector<CurvePoint>& points, const PlaneRect& rect, std::vector<Polyline>& out) {
  if (points.size() == 1) {
    if (Inside(points[0], rect)) out.push_back(Polyline{points});
    return;
  }
  Polyline current;
  const auto flush = [&] {
    if (current.points.size() >= 2) out.push_back(std::move(current));
    current.points.clear();
  };
  for (std::size_t k = 1; k < points.size(); ++k) {
    CurvePoint a, b;
    bool enters = false, leaves = false;
    if (!std::isfinite(points[k - 1].u) || !std::isfinite(points[k - 1].v) || !std::isfinite(points[k].u) ||
        !std::isfinite(points[k].v) || !ClipSegment(points[k - 1], points[k], rect, a, b, enters, leaves)) {
      flush();
      continue;
    }
    if (current.points.empty() || enters) {
      flush();
      current.points.push_back(a);
    }
    current.points.push_back(b);
    if (leaves) flush();
  }
  flush();
}

// The line through (pu, pv) in direction (du, dv), clipped.
void LineInto(long double pu, long double pv, long double du, long double dv, const PlaneRect& rect,
              std::vector<Polyline>& out) {
  const long double span = (rect.umax - rect.umin) + (rect.vmax - rect.vmin) + std::fabs(pu - rect.umin) +
                           std::fabs(pv - rect.vmin);
  const long double len = std::hypot(du, dv);
  if (!(len > 0)) return;
  const long double s = 2 * span / len;
  const std::vector<CurvePoint> ends = {
      {static_cast<double>(pu - s * du), static_cast<double>(pv - s * dv)},
      {static_cast<double>(pu + s * du), static_cast<double>(pv + s * dv)},
  };
  ClipInto(ends, rect, out);
}

// The line alpha u + beta v + gamma = 0, clipped, through where it crosses
// the axis of the variable with the larger coefficient.
void EquationLineInto(long double alpha, long double beta, long double gamma, const PlaneRect& rect,
                      std::vector<Polyline>& out) {
  if (std::fabs(beta) >= std::fabs(alpha))
    LineInto(0, -gamma / beta, beta, -alpha, rect, out);
  else
    LineInto(-gamma / alpha, 0, beta, -alpha, rect, out);
}

// The sub-interval of [t0, t1] where g, monotone there, lies in [lo, hi];
// false when there is none.
template <typename G>
bool MonotoneWithin(const G& g, long double& t0, long double& t1, long double lo, long double hi) {
  const long double g0 = g(t0), g1 = g(t1);
  const bool rising = g1 >= g0;
  const long double first = rising ? lo : hi;  // the bound crossed first from t0
  const long double last = rising ? hi : lo;
  const auto before = [&](long double value, long double bound) { return rising ? value < bound : value > bound; };
  if (before(g1, first) || before(last, g0)) return false;
  const auto cross = [&](long double bound, long double a, long double b) {
    // g crosses bound between a and b: bisect to the last place.
    for (int k = 0; k < 200; ++k) {
      const long double m = a + (b - a) / 2;
      if (m == a || m == b) break;
      if (before(g(m), bound))
        a = m;
      else
        b = m;
    }
    return a;
  };
  const long double a = before(g0, first) ? cross(first, t0, t1) : t0;
  const long double b = before(last, g1) ? cross(last, t0, t1) : t1;
  t0 = a;
  t1 = b;
  return t0 <= t1;
}

// The graph of w = g(t), t in [t0, t1] along `flip` ? v : u.
template <typename G>
void GraphInto(const G& g, long double t0, long double t1, bool flip, const PlaneRect& rect, double flatness,
               std::vector<Polyline>& out) {
  const long double lo = flip ? rect.umin : rect.vmin, hi = flip ? rect.umax : rect.vmax;
  if (!MonotoneWithin(g, t0, t1, lo, hi)) return;
  const auto at = [&](double t) {
    const double w = static_cast<double>(g(static_cast<long double>(t)));
    return flip ? CurvePoint{w, t} : CurvePoint{t, w};
  };
  PlaneRect widened = rect;
  // The ends found by bisection lie on the edge up to rounding.
  const long double slack = 1e-9L * ((rect.umax - rect.umin) + (rect.vmax - rect.vmin));
  widened.umin -= slack;
  widened.umax += slack;
  widened.vmin -= slack;
  widened.vmax += slack;
  if (t0 == t1) return;
  ClipInto(Sample(at, static_cast<double>(t0), static_cast<double>(t1), flatness, rect), widened, out);
}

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
    // The two halves meet at the vertex: one piece, not two.
    if (before > 0 && out.size() > before) {
      std::vector<CurvePoint>& left = out[before - 1].points;
      const std::vector<CurvePoint>& right = out[before].points;
      if (left.back().u == right.front().u && left.back().v == right.front().v) {
        left.insert(left.end(), right.begin() + 1, right.end());
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(before));
      }
    }
  } else {
    GraphInto(g, tmin, tmax, flip, rect, flatness, out);
  }
}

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

ConicShape ClassifyConic(const AxisConic& k) {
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

AxisConic SliceConic(const QuadraticSnapshot& system, const PlaneSlice& raw, int equation) {
  PlaneSlice slice = raw;
  slice.n = system.n;
  slice = NormalizedSlice(slice);
  const int i = equation - 1;
  AxisConic k;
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
  SnapshotResiduals(system, fixed, F);
  k.e = F.e[i];
  rtl::ClearFloatErrors();
  return k;
}

std::vector<Polyline> ConicPolylines(const AxisConic& k, const PlaneRect& rect, double flatness) {
  std::vector<Polyline> out;
  flatness = UsableFlatness(flatness, rect);
  const ConicShape shape = ClassifyConic(k);
  switch (shape.cls) {
    case ConicClass::Ellipse:
    case ConicClass::Circle: {
      const long double ru = std::sqrt(shape.r / k.a), rv = std::sqrt(shape.r / k.c);
      const auto at = [&](double t) {
        return CurvePoint{static_cast<double>(shape.u0 + ru * std::cos(static_cast<long double>(t))),
                          static_cast<double>(shape.v0 + rv * std::sin(static_cast<long double>(t)))};
      };
      std::vector<CurvePoint> points = Sample(at, 0.0, 2 * M_PI, flatness, rect);
      points.back() = points.front();
      ClipInto(points, rect, out);
      // A curve that leaves and comes back through its starting point: the
      // last piece runs on into the first.
      if (out.size() >= 2) {
        std::vector<CurvePoint>& first = out.front().points;
        std::vector<CurvePoint>& last = out.back().points;
        if (first.front().u == last.back().u && first.front().v == last.back().v) {
          last.insert(last.end(), first.begin() + 1, first.end());
          out.front().points = std::move(last);
          out.pop_back();
        }
      }
      break;
    }
    case ConicClass::Hyperbola: {
      // Branches open along the axis whose square has the sign of r.
      const long double p = shape.r / k.a, q = shape.r / k.c;
      const bool alongU = p > 0;
      const long double sa = std::sqrt(alongU ? p : q), sb = std::sqrt(alongU ? -q : -p);
      const long double c0 = alongU ? shape.u0 : shape.v0, c1 = alongU ? shape.v0 : shape.u0;
      const long double aMax = alongU ? std::max(std::fabs(rect.umin - c0), std::fabs(rect.umax - c0))
                                      : std::max(std::fabs(rect.vmin - c0), std::fabs(rect.vmax - c0));
      const long double bMax = alongU ? std::max(std::fabs(rect.vmin - c1), std::fabs(rect.vmax - c1))
                                      : std::max(std::fabs(rect.umin - c1), std::fabs(rect.umax - c1));
      if (aMax < sa) break;
      const long double tMax = std::min(std::acosh(aMax / sa), std::asinh(bMax / sb)) * 1.001L + 1e-6L;
      for (const int side : {-1, 1}) {
        const auto at = [&](double t) {
          const long double lt = static_cast<long double>(t);
          const long double a = c0 + side * sa * std::cosh(lt), b = c1 + sb * std::sinh(lt);
          return alongU ? CurvePoint{static_cast<double>(a), static_cast<double>(b)}
                        : CurvePoint{static_cast<double>(b), static_cast<double>(a)};
        };
        ClipInto(Sample(at, static_cast<double>(-tMax), static_cast<double>(tMax), flatness, rect), rect, out);
      }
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
    f.rootCount = c == 0 ? -1 : 0;
  }
  rtl::ClearFloatErrors();
  return f;
}

ParabolaFacts ParabolaOf(const QuadraticSnapshot& system) {
  return ParabolaOf(system.quad[0][0], system.lin[0][0], system.cons[0]);
}

std::vector<Polyline> ParabolaPolylines(const ParabolaFacts& facts, const PlaneRect& rect, double flatness) {
  return ConicPolylines(AxisConic{facts.a, facts.b, 0, -1, facts.c}, rect, flatness);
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

DetCurve DetJCurve(const DetCoefficients& det, const PlaneRect& rect, double flatness) {
  DetCurve curve;
  flatness = UsableFlatness(flatness, rect);
  if (det.A != 0) {
    // A (u - u0)(v - v0) = BC/A - D
    const long double u0 = -det.C / det.A, v0 = -det.B / det.A;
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
    const long double norm = alpha * alpha + beta * beta;
    if (norm > 0 && std::isfinite(norm))
      LineInto(-alpha * gamma / norm, -beta * gamma / norm, beta, -alpha, rect, piece);
    lines.push_back(piece.empty() ? Polyline{} : std::move(piece.front()));
  };
  if (n == 1) {
    const long double x = records.X(index, 1), f = records.F(index, 1), d = records.J(index, 1, 1);
    line(d, -1, f - d * x);
  } else {
    const int u = slice.uAxis, v = slice.vAxis;
    for (int i = 1; i <= n; ++i) {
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
