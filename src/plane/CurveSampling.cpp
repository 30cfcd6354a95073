#include "plane/CurveSampling.h"

#include <algorithm>

namespace plane::curve_detail {

namespace {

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

}  // namespace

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

void ClosedInto(std::vector<CurvePoint> points, const PlaneRect& rect, std::vector<Polyline>& out) {
  const std::size_t first = out.size();
  points.back() = points.front();
  ClipInto(points, rect, out);
  if (out.size() >= first + 2) {
    std::vector<CurvePoint>& head = out[first].points;
    std::vector<CurvePoint>& last = out.back().points;
    if (head.front().u == last.back().u && head.front().v == last.back().v) {
      last.insert(last.end(), head.begin() + 1, head.end());
      out[first].points = std::move(last);
      out.pop_back();
    }
  }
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

void JoinAtVertex(std::vector<Polyline>& out, std::size_t before) {
  if (before == 0 || out.size() <= before) return;
  std::vector<CurvePoint>& left = out[before - 1].points;
  const std::vector<CurvePoint>& right = out[before].points;
  if (left.back().u == right.front().u && left.back().v == right.front().v) {
    left.insert(left.end(), right.begin() + 1, right.end());
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(before));
  }
}

}  // namespace plane::curve_detail
