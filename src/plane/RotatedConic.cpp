// Conics with a u v term: the quadratic part a u^2 + f u v + c v^2 has
// principal axes turned against the plane's, and in their frame the conic is
// axis-aligned again. Classes come from the invariants (the determinant of
// the quadratic part, the value at the centre), so that a degenerate conic
// given in decimals is told as such; the curve is parametrised in the frame
// and mapped back, each point computed once from its parameter.

#include <algorithm>
#include <cmath>

#include "plane/CurveSampling.h"
#include "rtl/FloatErrors.h"

namespace plane::curve_detail {

namespace {

// Unit vectors e1 and e2 = e1 turned a quarter, and their eigenvalues l1
// (the larger in size, free of cancellation) and l2 = det / l1.
struct PrincipalAxes {
  long double e1u = 1, e1v = 0, e2u = 0, e2v = 1, l1 = 0, l2 = 0;
};

PrincipalAxes AxesOf(const Conic& k) {
  const long double h = k.f / 2;
  const long double half = (k.a + k.c) / 2, rad = std::hypot((k.a - k.c) / 2, h);
  PrincipalAxes x;
  x.l1 = half + std::copysign(rad, half);
  x.l2 = (k.a * k.c - h * h) / x.l1;
  // Either row of M - l1 I is orthogonal to e1; the longer one is the
  // better conditioned.
  const long double pu = h, pv = x.l1 - k.a, qu = x.l1 - k.c, qv = h;
  const long double pn = std::hypot(pu, pv), qn = std::hypot(qu, qv);
  if (pn >= qn && pn > 0) {
    x.e1u = pu / pn;
    x.e1v = pv / pn;
  } else if (qn > 0) {
    x.e1u = qu / qn;
    x.e1v = qv / qn;
  }
  x.e2u = -x.e1v;
  x.e2v = x.e1u;
  return x;
}

bool Parabolic(const Conic& k) {
  const long double h = k.f / 2;
  return NearZero(k.a * k.c - h * h, std::fabs(k.a * k.c) + h * h);
}

// In the frame of a parabolic conic, p = s e1 + t e2: l1 s^2 + B s + D t + e = 0.
struct ParabolicTerms {
  long double B = 0, D = 0;
  bool linearInT = false;  // D is not zero but for rounding
};

ParabolicTerms ParabolicOf(const Conic& k, const PrincipalAxes& x) {
  ParabolicTerms t;
  t.B = k.b * x.e1u + k.d * x.e1v;
  t.D = k.b * x.e2u + k.d * x.e2v;
  t.linearInT = !NearZero(t.D, std::fabs(k.b * x.e2u) + std::fabs(k.d * x.e2v));
  return t;
}

CurvePoint At(long double ou, long double ov, const PrincipalAxes& x, long double s, long double t) {
  return {static_cast<double>(ou + s * x.e1u + t * x.e2u), static_cast<double>(ov + s * x.e1v + t * x.e2v)};
}

// The farthest corner of the rectangle from (ou, ov): no point of the curve
// beyond it is in view.
long double Reach(const PlaneRect& r, long double ou, long double ov) {
  long double reach = 0;
  for (const long double u : {r.umin, r.umax})
    for (const long double v : {r.vmin, r.vmax}) reach = std::max(reach, std::hypot(u - ou, v - ov));
  return reach;
}

// The range of the rectangle's corners along the unit vector (du, dv).
void Extent(const PlaneRect& r, long double du, long double dv, long double& lo, long double& hi) {
  lo = HUGE_VALL;
  hi = -HUGE_VALL;
  for (const long double u : {r.umin, r.umax})
    for (const long double v : {r.vmin, r.vmax}) {
      lo = std::min(lo, u * du + v * dv);
      hi = std::max(hi, u * du + v * dv);
    }
}

// t = g(s) of a parabola in its frame, over the part of the rectangle's
// extent where it is in the extent in t: each monotone half sampled apart,
// joined again at the vertex.
void ParabolaInto(const Conic& k, const PrincipalAxes& x, const ParabolicTerms& terms, const PlaneRect& rect,
                  double flatness, std::vector<Polyline>& out) {
  const auto g = [&](long double s) { return -((x.l1 * s + terms.B) * s + k.e) / terms.D; };
  long double smin, smax, tmin, tmax;
  Extent(rect, x.e1u, x.e1v, smin, smax);
  Extent(rect, x.e2u, x.e2v, tmin, tmax);
  const long double vertex = -terms.B / (2 * x.l1);
  const auto at = [&](double s) {
    const long double ls = static_cast<long double>(s);
    return At(0, 0, x, ls, g(ls));
  };
  const auto half = [&](long double s0, long double s1) {
    if (!MonotoneWithin(g, s0, s1, tmin, tmax) || s0 == s1) return;
    ClipInto(Sample(at, static_cast<double>(s0), static_cast<double>(s1), flatness, rect), rect, out);
  };
  if (vertex > smin && vertex < smax) {
    half(smin, vertex);
    const std::size_t before = out.size();
    half(vertex, smax);
    JoinAtVertex(out, before);
  } else {
    half(smin, smax);
  }
}

}  // namespace

ConicShape ClassifyRotatedConic(const Conic& k) {
  ConicShape shape;
  if (Parabolic(k)) {
    const PrincipalAxes x = AxesOf(k);
    const ParabolicTerms t = ParabolicOf(k, x);
    if (t.linearInT) {
      shape.cls = ConicClass::Parabola;
    } else {
      // l1 s^2 + B s + e = 0: lines along e2.
      const long double disc = t.B * t.B - 4 * x.l1 * k.e;
      if (NearZero(disc, t.B * t.B + std::fabs(4 * x.l1 * k.e)))
        shape.cls = ConicClass::OneLine;
      else
        shape.cls = disc > 0 ? ConicClass::TwoLines : ConicClass::Empty;
    }
    rtl::ClearFloatErrors();
    return shape;
  }
  // The centre, where the gradient vanishes, and the value there.
  const long double h = k.f / 2, det = k.a * k.c - h * h;
  shape.hasCentre = true;
  shape.u0 = (h * k.d - k.c * k.b) / (2 * det);
  shape.v0 = (h * k.b - k.a * k.d) / (2 * det);
  shape.r = -(k.e + (k.b * shape.u0 + k.d * shape.v0) / 2);
  const bool zero =
      NearZero(shape.r, std::fabs(k.e) + std::fabs(k.b * shape.u0) / 2 + std::fabs(k.d * shape.v0) / 2);
  if (zero) shape.r = 0;
  if (det > 0) {
    // a and c have the sign of both eigenvalues.
    if (zero)
      shape.cls = ConicClass::Point;
    else
      shape.cls = (shape.r > 0) == (k.a > 0) ? ConicClass::Ellipse : ConicClass::Empty;
  } else {
    shape.cls = zero ? ConicClass::TwoLines : ConicClass::Hyperbola;
  }
  rtl::ClearFloatErrors();
  return shape;
}

void RotatedConicInto(const Conic& k, const PlaneRect& rect, double flatness, std::vector<Polyline>& out) {
  const ConicShape shape = ClassifyRotatedConic(k);
  const PrincipalAxes x = AxesOf(k);
  const long double u0 = shape.u0, v0 = shape.v0;
  switch (shape.cls) {
    case ConicClass::Ellipse: {
      const long double rs = std::sqrt(shape.r / x.l1), rt = std::sqrt(shape.r / x.l2);
      EllipseInto(rs, rt, [&](long double a, long double b) { return At(u0, v0, x, a, b); }, rect, flatness, out);
      break;
    }
    case ConicClass::Hyperbola: {
      // Branches open along the axis whose eigenvalue has the sign of r.
      const HyperbolaAxes axes = HyperbolaAxesOf(shape.r / x.l1, shape.r / x.l2);
      const bool alongS = axes.alongFirst;
      const long double sa = axes.sa, sb = axes.sb;
      const long double reach = Reach(rect, u0, v0);
      if (!(reach >= sa)) break;
      const auto place = [&](long double a, long double b) {
        return alongS ? At(u0, v0, x, a, b) : At(u0, v0, x, b, a);
      };
      HyperbolaBranchesInto(sa, sb, reach, reach, place, rect, flatness, out);
      break;
    }
    case ConicClass::TwoLines:
      if (shape.hasCentre) {
        // l1 s^2 + l2 t^2 = 0 with l1 and l2 of opposite signs.
        const long double s = std::sqrt(std::fabs(x.l2)), t = std::sqrt(std::fabs(x.l1));
        for (const int side : {1, -1})
          LineInto(u0, v0, s * x.e1u + side * t * x.e2u, s * x.e1v + side * t * x.e2v, rect, out);
      } else {
        const ParabolicTerms t = ParabolicOf(k, x);
        const ParabolaFacts roots = ParabolaOf(x.l1, t.B, k.e);
        for (const long double w : roots.roots) LineInto(w * x.e1u, w * x.e1v, x.e2u, x.e2v, rect, out);
      }
      break;
    case ConicClass::OneLine: {
      const long double w = -ParabolicOf(k, x).B / (2 * x.l1);
      LineInto(w * x.e1u, w * x.e1v, x.e2u, x.e2v, rect, out);
      break;
    }
    case ConicClass::Parabola:
      ParabolaInto(k, x, ParabolicOf(k, x), rect, flatness, out);
      break;
    case ConicClass::Point:
      ClipInto({CurvePoint{static_cast<double>(u0), static_cast<double>(v0)}}, rect, out);
      break;
    case ConicClass::Circle:
    case ConicClass::Empty:
    case ConicClass::WholePlane:
      break;
  }
}

}  // namespace plane::curve_detail
