#pragma once
// What the curves of the picture are drawn with: adaptive sampling of a
// parametrised curve, clipping to the rectangle, lines and graphs. For the
// curve files of this folder only.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "plane/Curves.h"

namespace plane::curve_detail {

// A quantity that the exact arithmetic makes zero comes out of the rounded
// one as a few units in the last place of the terms that cancelled.
inline bool NearZero(long double value, long double scale) { return std::fabs(value) <= 16 * LDBL_EPSILON * scale; }

// The curves are drawn in double precision: subdivision beyond this depth
// only repeats points.
constexpr int kMinDepth = 4;   // 16 pieces at least, so that no bend is missed
constexpr int kMaxDepth = 30;
constexpr std::size_t kMaxPoints = std::size_t{1} << 20;  // per piece of curve, whatever is asked

// Finer than any screen shows is only more points.
double UsableFlatness(double flatness, const PlaneRect& rect);

bool Inside(const CurvePoint& p, const PlaneRect& r);

// All three beyond the same edge: the piece of curve between them needs no
// detail, since it is clipped away.
bool OutsideTogether(const CurvePoint& a, const CurvePoint& b, const CurvePoint& c, const PlaneRect& r);

double ChordDistance(const CurvePoint& p, const CurvePoint& a, const CurvePoint& b);

// The chain of points cut into the pieces inside the rectangle.
void ClipInto(const std::vector<CurvePoint>& points, const PlaneRect& rect, std::vector<Polyline>& out);
// A curve drawn in two halves that meet at a vertex: out[before - 1] and
// out[before] made one piece where they meet, as they are one curve.
void JoinAtVertex(std::vector<Polyline>& out, std::size_t before);


// A closed chain (its last point its first) clipped: a curve that leaves
// and comes back through its starting point runs on from its last piece
// into its first.
void ClosedInto(std::vector<CurvePoint> points, const PlaneRect& rect, std::vector<Polyline>& out);

// The line through (pu, pv) in direction (du, dv), clipped.
void LineInto(long double pu, long double pv, long double du, long double dv, const PlaneRect& rect,
              std::vector<Polyline>& out);

// The line alpha u + beta v + gamma = 0, clipped, through where it crosses
// the axis of the variable with the larger coefficient.
void EquationLineInto(long double alpha, long double beta, long double gamma, const PlaneRect& rect,
                      std::vector<Polyline>& out);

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

// The ellipse a = ra cos t, b = rb sin t in its own frame, closed; `place`
// as for the hyperbola below.
template <typename Place>
void EllipseInto(long double ra, long double rb, const Place& place, const PlaneRect& rect, double flatness,
                 std::vector<Polyline>& out) {
  const auto at = [&](double t) {
    const long double lt = static_cast<long double>(t);
    return place(ra * std::cos(lt), rb * std::sin(lt));
  };
  ClosedInto(Sample(at, 0.0, 2 * M_PI, flatness, rect), rect, out);
}

// A hyperbola p a'^2 + q b'^2 = 1 along its frame's axes (p and q of
// opposite signs) as a^2 / sa^2 - b^2 / sb^2 = 1: its branches open along
// the first axis when p is positive, along the second otherwise.
struct HyperbolaAxes {
  bool alongFirst;
  long double sa, sb;
};

inline HyperbolaAxes HyperbolaAxesOf(long double p, long double q) {
  const bool alongFirst = p > 0;
  return {alongFirst, std::sqrt(alongFirst ? p : q), std::sqrt(alongFirst ? -q : -p)};
}

// The two branches of the hyperbola a^2 / sa^2 - b^2 / sb^2 = 1 in its own
// frame, a = +-sa cosh t and b = sb sinh t, out to where a reaches aReach or
// b reaches bReach (a little beyond, so that the ends are clipped, not cut
// short); `place(a, b)` puts a point of that frame in the plane.
template <typename Place>
void HyperbolaBranchesInto(long double sa, long double sb, long double aReach, long double bReach,
                           const Place& place, const PlaneRect& rect, double flatness, std::vector<Polyline>& out) {
  const long double tMax = std::min(std::acosh(aReach / sa), std::asinh(bReach / sb)) * 1.001L + 1e-6L;
  for (const int side : {-1, 1}) {
    const auto at = [&](double t) {
      const long double lt = static_cast<long double>(t);
      return place(side * sa * std::cosh(lt), sb * std::sinh(lt));
    };
    ClipInto(Sample(at, static_cast<double>(-tMax), static_cast<double>(tMax), flatness, rect), rect, out);
  }
}

// A conic with its u v term (f != 0): classified by the invariants of its
// quadratic part, drawn in the frame of its principal axes.
ConicShape ClassifyRotatedConic(const Conic& k);
void RotatedConicInto(const Conic& k, const PlaneRect& rect, double flatness, std::vector<Polyline>& out);

}  // namespace plane::curve_detail
