#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "model/QuietSolve.h"
#include "model/Quadratics.h"
#include "plane/Curves.h"
#include "plane/TestSystems.h"
#include "rtl/FloatErrors.h"

namespace {

using plane::Conic;
using plane::ConicClass;
using plane::CurvePoint;
using plane::PlaneRect;
using plane::Polyline;

double ConicValue(const Conic& k, const CurvePoint& p) {
  const double a = static_cast<double>(k.a), b = static_cast<double>(k.b), c = static_cast<double>(k.c),
               d = static_cast<double>(k.d), e = static_cast<double>(k.e), f = static_cast<double>(k.f);
  return a * p.u * p.u + b * p.u + c * p.v * p.v + d * p.v + e + f * p.u * p.v;
}

double ConicScale(const Conic& k, const CurvePoint& p) {
  return std::fabs(static_cast<double>(k.a) * p.u * p.u) + std::fabs(static_cast<double>(k.b) * p.u) +
         std::fabs(static_cast<double>(k.c) * p.v * p.v) + std::fabs(static_cast<double>(k.d) * p.v) +
         std::fabs(static_cast<double>(k.e)) + std::fabs(static_cast<double>(k.f) * p.u * p.v) + 1;
}

// The gradient of the conic, for distances to first order: |value| / |gradient|.
double GradientLength(const Conic& k, const CurvePoint& p) {
  const double gu = 2 * static_cast<double>(k.a) * p.u + static_cast<double>(k.b) + static_cast<double>(k.f) * p.v;
  const double gv = 2 * static_cast<double>(k.c) * p.v + static_cast<double>(k.d) + static_cast<double>(k.f) * p.u;
  return std::hypot(gu, gv);
}

double SegmentDistance(const CurvePoint& p, const CurvePoint& a, const CurvePoint& b) {
  const double du = b.u - a.u, dv = b.v - a.v, len2 = du * du + dv * dv;
  const double t = len2 > 0 ? std::clamp(((p.u - a.u) * du + (p.v - a.v) * dv) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.u - a.u - t * du, p.v - a.v - t * dv);
}

double DistanceToDrawing(const CurvePoint& p, const std::vector<Polyline>& lines) {
  double best = HUGE_VAL;
  for (const Polyline& line : lines) {
    if (line.points.size() == 1) best = std::min(best, std::hypot(p.u - line.points[0].u, p.v - line.points[0].v));
    for (std::size_t k = 1; k < line.points.size(); ++k)
      best = std::min(best, SegmentDistance(p, line.points[k - 1], line.points[k]));
  }
  return best;
}

// Points of the true curve, found without the drawing code: along each of
// `count` lines u = const and v = const across the rectangle the conic is
// a quadratic in the other variable, solved by the formula. A discriminant
// within rounding of zero is a double root.
std::vector<CurvePoint> ReferencePoints(const Conic& k, const PlaneRect& r, int count) {
  std::vector<CurvePoint> points;
  const auto roots = [&](double A, double B, double C, auto&& put) {
    if (A == 0) {
      if (B != 0) put(-C / B);
      return;
    }
    double disc = B * B - 4 * A * C;
    if (std::fabs(disc) <= 1e-12 * (B * B + std::fabs(4 * A * C))) disc = 0;
    if (disc < 0) return;
    put((-B + std::sqrt(disc)) / (2 * A));
    put((-B - std::sqrt(disc)) / (2 * A));
  };
  const double a = static_cast<double>(k.a), b = static_cast<double>(k.b), c = static_cast<double>(k.c),
               d = static_cast<double>(k.d), e = static_cast<double>(k.e), f = static_cast<double>(k.f);
  const double umin = static_cast<double>(r.umin), umax = static_cast<double>(r.umax);
  const double vmin = static_cast<double>(r.vmin), vmax = static_cast<double>(r.vmax);
  for (int i = 0; i <= count; ++i) {
    const double u = umin + (umax - umin) * i / count, v = vmin + (vmax - vmin) * i / count;
    roots(c, f * u + d, a * u * u + b * u + e, [&](double w) {
      if (w >= vmin && w <= vmax) points.push_back({u, w});
    });
    roots(a, f * v + b, c * v * v + d * v + e, [&](double w) {
      if (w >= umin && w <= umax) points.push_back({w, v});
    });
  }
  return points;
}

bool InRect(const CurvePoint& p, const PlaneRect& r, double slack = 1e-9) {
  return p.u >= static_cast<double>(r.umin) - slack && p.u <= static_cast<double>(r.umax) + slack &&
         p.v >= static_cast<double>(r.vmin) - slack && p.v <= static_cast<double>(r.vmax) + slack;
}

TEST(Conics, EveryClassDrawnOnTheCurveInsideTheRectangle) {
  struct Case {
    const char* what;
    Conic k;
    ConicClass cls;
    std::size_t pieces;
  };
  const Case cases[] = {
      {"circle", {1, 0, 1, 0, -4}, ConicClass::Circle, 1},
      {"circle off centre", {2, -2, 2, 4, -3}, ConicClass::Circle, 1},
      {"ellipse", {1, 0, 4, 0, -4}, ConicClass::Ellipse, 1},
      {"ellipse, negative signs", {-1, 0.5L, -3, 0, 2}, ConicClass::Ellipse, 1},
      {"circle through the corners' region", {1, 0, 1, 0, -25}, ConicClass::Circle, 4},
      {"circle outside", {1, 0, 1, 0, -100}, ConicClass::Circle, 0},
      {"hyperbola along u", {1, 0, -1, 0, -1}, ConicClass::Hyperbola, 2},
      {"hyperbola along v", {1, 0, -1, 0, 1}, ConicClass::Hyperbola, 2},
      {"hyperbola off centre", {-2, 1, 0.5L, -1, 0.3L}, ConicClass::Hyperbola, 2},
      {"parabola", {1, 0, 0, -1, -1}, ConicClass::Parabola, 1},
      {"parabola opening down", {-3, 1, 0, 2, 1}, ConicClass::Parabola, 1},
      {"parabola sideways", {0, -1, 1, 0, 0}, ConicClass::Parabola, 1},
      {"two crossing lines", {1, 0, -1, 0, 0}, ConicClass::TwoLines, 2},
      {"two crossing lines off centre", {1, -2, -1, 2, 0}, ConicClass::TwoLines, 2},
      {"two parallel lines", {1, 0, 0, 0, -1}, ConicClass::TwoLines, 2},
      {"two parallel lines in v", {0, 0, 2, 1, -1}, ConicClass::TwoLines, 2},
      {"one double line", {1, -2, 0, 0, 1}, ConicClass::OneLine, 1},
      {"one line", {0, 1, 0, 1, -1}, ConicClass::OneLine, 1},
      {"one vertical line", {0, 2, 0, 0, -1}, ConicClass::OneLine, 1},
      {"a point", {1, 0, 1, 0, 0}, ConicClass::Point, 1},
      {"a point off centre", {1, -2, 3, 6, 4}, ConicClass::Point, 1},
      // Degenerate in exact arithmetic, a few units in the last place off it
      // in the rounded one: decimals that no binary fraction holds.
      {"a point at (1, 0), decimal", {0.1L, -0.2L, 0.1L, 0, 0.1L}, ConicClass::Point, 1},
      {"a point at (-0.3, 0.9), decimal", {0.3L, 0.18L, 0.7L, -1.26L, 0.594L}, ConicClass::Point, 1},
      {"a point at (-1.5, -3.5), decimal", {0.1L, 0.3L, 0.1L, 0.7L, 1.45L}, ConicClass::Point, 1},
      {"two crossing lines at (1, 1), decimal", {0.3L, -0.6L, -0.7L, 1.4L, -0.4L}, ConicClass::TwoLines, 2},
      {"two crossing lines at (0.3, -0.7), decimal", {1.1L, -0.66L, -0.9L, -1.26L, -0.342L}, ConicClass::TwoLines, 2},
      {"one double line at 0.3, decimal", {1.1L, -0.66L, 0, 0, 0.099L}, ConicClass::OneLine, 1},
      {"one double line at v = 0.9, decimal", {0, 0, 0.7L, -1.26L, 0.567L}, ConicClass::OneLine, 1},
      {"empty ellipse", {1, 0, 1, 0, 1}, ConicClass::Empty, 0},
      {"empty parallel lines", {1, 0, 0, 0, 1}, ConicClass::Empty, 0},
      {"empty constant", {0, 0, 0, 0, 3}, ConicClass::Empty, 0},
      {"whole plane", {0, 0, 0, 0, 0}, ConicClass::WholePlane, 0},
      // Rotated: the u v term turns the axes. Piece counts are those of a
      // fine sign grid of the conic over the rectangle.
      {"rotated ellipse", {1, 0, 1, 0, -3, 1}, ConicClass::Ellipse, 1},
      {"rotated ellipse about (1, -1)", {1, -1, 1, 1, -2, 1}, ConicClass::Ellipse, 1},
      {"rotated ellipse through the edges", {1, 0, 1, 0, -27, 1}, ConicClass::Ellipse, 2},
      {"hyperbola uv = 1", {0, 0, 0, 0, -1, 1}, ConicClass::Hyperbola, 2},
      {"hyperbola (u - 1)(v - 1) = 2", {0, -1, 0, -1, -1, 1}, ConicClass::Hyperbola, 2},
      {"rotated hyperbola with squares", {1, 0, 1, 0, -1, 3}, ConicClass::Hyperbola, 2},
      {"rotated parabola (u + v)^2 = u - v", {1, -1, 1, 1, 0, 2}, ConicClass::Parabola, 1},
      {"rotated parabola, decimal", {0.09L, 1, 0.49L, 0, -1, 0.42L}, ConicClass::Parabola, 1},
      {"crossing lines uv = 0", {0, 0, 0, 0, 0, 1}, ConicClass::TwoLines, 2},
      {"crossing lines (u - 1)(v + 2) = 0", {0, 2, 0, -1, -2, 1}, ConicClass::TwoLines, 2},
      {"crossing lines (u - 2v)(u + v) = 0", {1, 0, -2, 0, 0, -1}, ConicClass::TwoLines, 2},
      {"crossing lines (0.3u - 0.7v + 0.1)(1.1u + 0.9v - 0.2) = 0, decimal",
       {0.33L, 0.05L, -0.63L, 0.23L, -0.02L, -0.5L}, ConicClass::TwoLines, 2},
      {"parallel lines (u + v)^2 = 1", {1, 0, 1, 0, -1, 2}, ConicClass::TwoLines, 2},
      {"parallel lines (0.3u + 0.7v)^2 = 0.25, decimal", {0.09L, 0, 0.49L, 0, -0.25L, 0.42L}, ConicClass::TwoLines, 2},
      {"double line (u - v)^2 = 0", {1, 0, 1, 0, 0, -2}, ConicClass::OneLine, 1},
      {"double line (0.3u + 0.7v - 0.1)^2 = 0, decimal", {0.09L, -0.06L, 0.49L, -0.14L, 0.01L, 0.42L},
       ConicClass::OneLine, 1},
      {"rotated point", {1, 0, 1, 0, 0, 1}, ConicClass::Point, 1},
      {"rotated point at (1, 1)", {1, -3, 1, -3, 3, 1}, ConicClass::Point, 1},
      {"rotated point at (0.5, -0.7), decimal", {0.3L, -0.16L, 0.4L, 0.46L, 0.201L, 0.2L}, ConicClass::Point, 1},
      {"rotated empty ellipse", {1, 0, 1, 0, 1, 1}, ConicClass::Empty, 0},
      {"rotated empty parallel lines", {1, 0, 1, 0, 1, 2}, ConicClass::Empty, 0},
  };
  const PlaneRect rect;
  for (const Case& c : cases) {
    EXPECT_EQ(plane::ClassifyConic(c.k).cls, c.cls) << c.what;
    const std::vector<Polyline> lines = plane::ConicPolylines(c.k, rect, 1e-3);
    EXPECT_EQ(lines.size(), c.pieces) << c.what;
    for (const Polyline& line : lines) {
      ASSERT_FALSE(line.points.empty()) << c.what;
      for (std::size_t q = 0; q < line.points.size(); ++q) {
        const CurvePoint& p = line.points[q];
        EXPECT_TRUE(InRect(p, rect)) << c.what << " " << p.u << " " << p.v;
        // Points on the curve; where a piece meets an edge, on the chord
        // that crosses it, within the flatness.
        const bool end = q == 0 || q + 1 == line.points.size();
        const double gradient = GradientLength(c.k, p);
        if (end && line.points.size() > 1 && gradient > 0)
          EXPECT_LE(std::fabs(ConicValue(c.k, p)) / gradient, 1.01e-3) << c.what << " " << p.u << " " << p.v;
        else
          EXPECT_LE(std::fabs(ConicValue(c.k, p)), 1e-9 * ConicScale(c.k, p)) << c.what << " " << p.u << " " << p.v;
      }
    }
    // And the other way: every point of the true curve in view is drawn,
    // within a pixel (three times the flatness).
    if (c.cls == ConicClass::Point || c.cls == ConicClass::WholePlane) continue;
    int missed = 0;
    for (const CurvePoint& p : ReferencePoints(c.k, rect, 400))
      if (DistanceToDrawing(p, lines) > 3e-3 && ++missed <= 3)
        ADD_FAILURE() << c.what << ": the curve's point " << p.u << " " << p.v << " is not drawn";
  }
}

TEST(Conics, HostileInputsGiveFinitePointsAndNoHang) {
  const long double inf = HUGE_VALL, nan = std::nanl("");
  struct Case {
    const char* what;
    Conic k;
    PlaneRect rect;
    double flatness;
  };
  const Case cases[] = {
      {"flatness far below double precision", {1, 0, 1, 0, -4}, {}, 1e-300},
      {"zero flatness", {1, 0, -1, 0, -1}, {}, 0},
      {"negative flatness", {1, 0, 0, -1, -1}, {}, -1},
      {"not-a-number flatness", {1, 0, 1, 0, -4}, {}, std::nan("")},
      {"infinite rectangle", {1, 0, 1, 0, -4}, {-inf, inf, -inf, inf}, 1e-3},
      {"not-a-number rectangle", {1, 0, -1, 0, -1}, {nan, 1, -1, nan}, 1e-3},
      {"inverted rectangle", {1, 0, 1, 0, -4}, {4, -4, 4, -4}, 1e-3},
      {"huge coefficients", {1e4000L, 0, 1e4000L, 0, -4e4000L}, {}, 1e-3},
      {"infinite coefficient", {inf, 0, 1, 0, -4}, {}, 1e-3},
      {"not-a-number coefficient", {1, nan, 1, 0, -4}, {}, 1e-3},
      {"tiny hyperbola", {1e-4000L, 0, -1e-4000L, 0, -1e-4000L}, {}, 1e-3},
      {"rotated, flatness far below double precision", {1, 0, 1, 0, -3, 1}, {}, 1e-300},
      {"rotated hyperbola in an infinite rectangle", {0, 0, 0, 0, -1, 1}, {-inf, inf, -inf, inf}, 1e-3},
      {"rotated parabola in a not-a-number rectangle", {1, -1, 1, 1, 0, 2}, {nan, 1, -1, nan}, 1e-3},
      {"huge rotated ellipse", {1e4000L, 0, 1e4000L, 0, -4e4000L, 1e4000L}, {}, 1e-3},
      {"tiny rotated hyperbola", {0, 0, 0, 0, -1e-4000L, 1e-4000L}, {}, 1e-3},
      {"infinite u v term", {1, 0, 1, 0, -4, inf}, {}, 1e-3},
      {"not-a-number u v term", {1, 0, 1, 0, -4, nan}, {}, 1e-3},
  };
  for (const Case& c : cases) {
    std::size_t points = 0;
    for (const Polyline& line : plane::ConicPolylines(c.k, c.rect, c.flatness))
      for (const CurvePoint& p : line.points) {
        EXPECT_TRUE(std::isfinite(p.u) && std::isfinite(p.v)) << c.what;
        ++points;
      }
    EXPECT_LT(points, 8u << 20) << c.what;
    for (const Polyline& line : plane::DetJCurve({c.k.a, c.k.b, c.k.c, c.k.e}, c.rect, c.flatness).polylines)
      for (const CurvePoint& p : line.points) EXPECT_TRUE(std::isfinite(p.u) && std::isfinite(p.v)) << c.what;
    // The tracer on a cubic made of the same numbers.
    plane::DetPolynomial cubic;
    cubic.c[3][0] = c.k.a;
    cubic.c[0][3] = c.k.c;
    cubic.c[1][1] = c.k.b;
    cubic.c[0][0] = c.k.e;
    std::size_t traced = 0;
    for (const Polyline& line : plane::TracedPolylines(cubic, c.rect, c.flatness))
      for (const CurvePoint& p : line.points) {
        EXPECT_TRUE(std::isfinite(p.u) && std::isfinite(p.v)) << c.what;
        ++traced;
      }
    // A cubic meets each grid line three times at most.
    EXPECT_LE(traced, 2u * 3 * 4 * (plane::kMaxTraceCells + 1)) << c.what;
    EXPECT_FALSE(rtl::FloatErrorPending()) << c.what;
  }
}

TEST(Conics, ClosedCurveInsideIsClosed) {
  const std::vector<Polyline> lines = plane::ConicPolylines({1, 0, 1, 0, -4}, PlaneRect{}, 1e-3);
  ASSERT_EQ(lines.size(), 1u);
  // Exact equality: the first point is repeated at the end, so a drawn circle closes without a gap
  // or a rounding step.
  EXPECT_EQ(lines[0].points.front().u, lines[0].points.back().u);
  EXPECT_EQ(lines[0].points.front().v, lines[0].points.back().v);
}

// The sag of a circle's chord of length s is r - sqrt(r^2 - s^2 / 4).
double WorstSag(const std::vector<Polyline>& lines, double r, double cu, double cv) {
  // The distance from the centre to a chord's midpoint falls short of r by the sag: r = 2 and s =
  // 0.4 give 2 - sqrt(3.96), about 0.01. Midpoints outside the circle give a negative sag, and the
  // result stays 0.
  double worst = 0;
  for (const Polyline& line : lines)
    for (std::size_t k = 1; k < line.points.size(); ++k) {
      const CurvePoint &a = line.points[k - 1], &b = line.points[k];
      const double mu = 0.5 * (a.u + b.u) - cu, mv = 0.5 * (a.v + b.v) - cv;
      worst = std::max(worst, r - std::hypot(mu, mv));
    }
  return worst;
}

TEST(Conics, AdaptiveAtAnyZoom) {
  struct Case {
    PlaneRect rect;
    double flatness;
  };
  // Circle of radius 2 about the origin: the whole of it, then ever closer
  // views of the arc through (2, 0).
  const Case cases[] = {
      {{-4, 4, -4, 4}, 1e-2},
      {{-4, 4, -4, 4}, 1e-5},
      {{1.9L, 2.1L, -0.1L, 0.1L}, 1e-6},
      {{1.999L, 2.001L, -0.001L, 0.001L}, 1e-9},
      {{1.99999L, 2.00001L, -1e-5L, 1e-5L}, 1e-11},
  };
  for (const Case& c : cases) {
    const std::vector<Polyline> lines = plane::ConicPolylines({1, 0, 1, 0, -4}, c.rect, c.flatness);
    ASSERT_FALSE(lines.empty());
    std::size_t points = 0;
    for (const Polyline& line : lines) points += line.points.size();
    EXPECT_LE(WorstSag(lines, 2, 0, 0), c.flatness * 1.01) << c.flatness;
    // At flatness 1e-11 a chord may be about 1.3e-5 long, so the whole circle would need nearly a
    // million points. Staying below 20000 shows that only the arc in view is refined.
    EXPECT_LT(points, 20000u) << c.flatness;
    // A zoomed view is crossed from edge to edge in one piece.
    if (c.rect.umin > 0) {
      ASSERT_EQ(lines.size(), 1u);
      const CurvePoint first = lines.front().points.front(), last = lines.back().points.back();
      EXPECT_GT(std::fabs(first.v - last.v), 0.99 * static_cast<double>(c.rect.vmax - c.rect.vmin)) << c.flatness;
    }
  }
}

TEST(Conics, HyperbolaAndParabolaAreSmoothToo) {
  // Second differences of points along a graph bound the chord's sag.
  const PlaneRect rect;
  for (const Conic& k : {Conic{1, 0, -1, 0, -1}, Conic{5, 0, 0, -1, -1}, Conic{0, -1, 0.01L, 0, 0}}) {
    const std::vector<Polyline> coarse = plane::ConicPolylines(k, rect, 1e-2);
    const std::vector<Polyline> fine = plane::ConicPolylines(k, rect, 1e-5);
    std::size_t nc = 0, nf = 0;
    for (const Polyline& l : coarse) nc += l.points.size();
    for (const Polyline& l : fine) nf += l.points.size();
    EXPECT_GT(nf, 2 * nc);
    for (const Polyline& l : fine)
      for (std::size_t p = 1; p < l.points.size(); ++p) {
        const CurvePoint mid{0.5 * (l.points[p - 1].u + l.points[p].u), 0.5 * (l.points[p - 1].v + l.points[p].v)};
        // Distance from the curve to first order: |value| / |gradient|.
        const double gu = 2 * static_cast<double>(k.a) * mid.u + static_cast<double>(k.b);
        const double gv = 2 * static_cast<double>(k.c) * mid.v + static_cast<double>(k.d);
        EXPECT_LE(std::fabs(ConicValue(k, mid)) / std::hypot(gu, gv), 1.1e-5);
      }
  }
}

TEST(Conics, SliceFoldsTheFixedVariablesIntoTheConstant) {
  ClearModel();
  NbrVars = 4;
  const long double rows[4][kCoeffColumns] = {
      {1, 0.5L, -2, 1, 3, -1, 0.25L, 2, -4}, {0, 1, 1, -1, 1, 0, 2, 0.5L, -1},
      {1, 0, 0, 0, 1, 1, -1, 0, 0.5L}, {2, -1, 1, 0, 0, 0, 1, 1, 1}};
  for (int i = 0; i < 4; ++i) SetModelRow(i + 1, rows[i]);
  const QuadraticSnapshot s = TakeSnapshot(4);
  plane::PlaneSlice slice;
  slice.n = 4;
  slice.uAxis = 4;
  slice.vAxis = 2;
  slice.point[1] = 0.7L;
  slice.point[3] = -1.3L;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> at(-3, 3);
  for (int trial = 0; trial < 50; ++trial) {
    const long double u = static_cast<long double>(at(random)), v = static_cast<long double>(at(random));
    TVector F, X = plane::SlicePoint(slice, u, v);
    TMatrix J;
    EvaluateSnapshot(s, X, F, J);
    for (int i = 1; i <= 4; ++i) {
      const Conic k = plane::SliceConic(s, slice, i);
      const long double value = k.a * u * u + k.b * u + k.c * v * v + k.d * v + k.e;
      EXPECT_NEAR(static_cast<double>(value), static_cast<double>(F[i]), 1e-15) << i;
    }
  }
}

TEST(Conics, SliceWithCrossTermsIsTheEquationInThePlane) {
  // Cross terms of an axis with a fixed variable fold into the axis's
  // linear term, of the two axes into the u v term, of two fixed variables
  // into the constant.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> at(-3, 3);
  for (int n = 2; n <= 4; ++n)
    for (int trial = 0; trial < 6; ++trial) {
      const QuadraticSnapshot s = RandomCrossSnapshot(n, random);
      plane::PlaneSlice slice;
      slice.n = n;
      slice.uAxis = 1 + trial % n;
      slice.vAxis = 1 + (trial + 1 + trial / n) % n;
      if (slice.vAxis == slice.uAxis) slice.vAxis = 1 + slice.uAxis % n;
      for (int j = 1; j <= n; ++j) slice.point[j] = static_cast<long double>(at(random));
      for (int p = 0; p < 10; ++p) {
        const long double u = static_cast<long double>(at(random)), v = static_cast<long double>(at(random));
        TVector F;
        TMatrix J;
        EvaluateSnapshot(s, plane::SlicePoint(slice, u, v), F, J);
        for (int i = 1; i <= n; ++i) {
          const Conic k = plane::SliceConic(s, slice, i);
          const long double value = k.a * u * u + k.b * u + k.c * v * v + k.d * v + k.e + k.f * u * v;
          EXPECT_NEAR(static_cast<double>(value), static_cast<double>(F[i]), 1e-14 * (1 + std::fabs(static_cast<double>(F[i]))))
              << n << " " << trial << " " << i;
        }
      }
    }
}

TEST(Parabola, RootsDiscriminantAndVertex) {
  struct Case {
    long double a, b, c;
    int roots;
    long double r0, r1, disc;
    bool vertex;
    long double vx, vy;
  };
  // Roots come in ascending order even for a = -2, and a single root fills both places. A count of
  // -1 means that all coefficients are zero and every x is a root. Without a square term there is
  // no vertex and the discriminant is given as 0.
  const Case cases[] = {
      {1, -3, 2, 2, 1, 2, 1, true, 1.5L, -0.25L},
      {1, -2, 1, 1, 1, 1, 0, true, 1, 0},
      {1, 0, 1, 0, 0, 0, -4, true, 0, 1},
      {-2, 0, 8, 2, -2, 2, 64, true, 0, 8},
      {1, 0.5L, -3, 2, -2, 1.5L, 12.25L, true, -0.25L, -3.0625L},
      {0, 2, -4, 1, 2, 2, 0, false, 0, 0},
      {0, 0, 0, -1, 0, 0, 0, false, 0, 0},
      {0, 0, 3, 0, 0, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    const plane::ParabolaFacts f = plane::ParabolaOf(c.a, c.b, c.c);
    EXPECT_EQ(f.rootCount, c.roots) << c.a << " " << c.b << " " << c.c;
    if (c.roots > 0) {
      EXPECT_EQ(f.roots[0], c.r0) << c.a << " " << c.b << " " << c.c;
      EXPECT_EQ(f.roots[1], c.r1) << c.a << " " << c.b << " " << c.c;
    }
    EXPECT_EQ(f.discriminant, c.disc) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(f.hasVertex, c.vertex) << c.a << " " << c.b << " " << c.c;
    if (c.vertex) {
      EXPECT_EQ(f.vertexX, c.vx);
      EXPECT_EQ(f.vertexY, c.vy);
    }
  }
  // The small root of x^2 - 1e10 x + 1 keeps its digits.
  const plane::ParabolaFacts wide = plane::ParabolaOf(1, -1e10L, 1);
  // The roots are about 1e-10 and 1e10, with product 1. Subtracting the square root of the
  // discriminant from 1e10 would lose the small one, since long doubles near 1e10 are about 9e-10
  // apart.
  EXPECT_NEAR(static_cast<double>(wide.roots[0] * 1e10L), 1.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(wide.roots[1] / 1e10L), 1.0, 1e-15);

  // The graph: y = x^2 - 1 over the default rectangle, one piece from the
  // top edge through the vertex back to the top edge.
  const std::vector<Polyline> graph = plane::ParabolaPolylines(plane::ParabolaOf(1, 0, -1), PlaneRect{}, 1e-3);
  ASSERT_EQ(graph.size(), 1u);
  EXPECT_NEAR(graph[0].points.front().v, 4, 1e-9);
  EXPECT_NEAR(graph[0].points.back().v, 4, 1e-9);
  for (const CurvePoint& p : graph[0].points) EXPECT_NEAR(p.v, p.u * p.u - 1, 1e-12);
}

// Determinant by elimination with partial pivoting, as a reference.
long double ReferenceDet(int n, TMatrix m) {
  // The matrix is a copy, reduced in place with indices from 1; the determinant is the product of
  // the pivots, with the sign turned for each exchange of rows.
  long double det = 1;
  for (int c = 1; c <= n; ++c) {
    int p = c;
    for (int r = c + 1; r <= n; ++r)
      if (std::fabs(m(r, c)) > std::fabs(m(p, c))) p = r;
    // The largest entry left in the column is zero, so the matrix is singular; returning here also
    // avoids dividing by it below.
    if (m(p, c) == 0) return 0;
    if (p != c) {
      for (int k = 1; k <= n; ++k) std::swap(m(p, k), m(c, k));
      det = -det;
    }
    det *= m(c, c);
    for (int r = c + 1; r <= n; ++r) {
      const long double f = m(r, c) / m(c, c);
      for (int k = c; k <= n; ++k) m(r, k) -= f * m(c, k);
    }
  }
  return det;
}

// Column k of the Jacobian depends on unknown k alone, through 2 a x + b. With the rest held
// fixed, the determinant is therefore linear in u and in v, and the four coefficients of A u v + B
// u + C v + D describe it completely.
TEST(DetJ, CoefficientsMatchTheDeterminantAtRandomPoints) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coeff(-2, 2);
  for (int n = 1; n <= 4; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      const QuadraticSnapshot s = RandomSnapshot(n, random);
      plane::PlaneSlice slice;
      slice.n = n;
      slice.uAxis = n == 1 ? 1 : 1 + trial % n;
      slice.vAxis = n == 1 ? 1 : 1 + (trial + 1 + trial / n) % n;
      // The formula above can land on the u axis: with n = 3 and trial 6 both come out as 1, and v
      // then moves on to 2.
      if (slice.vAxis == slice.uAxis) slice.vAxis = 1 + slice.uAxis % n;
      for (int i = 1; i <= n; ++i) slice.point[i] = static_cast<long double>(coeff(random));
      const plane::DetCoefficients d = plane::DetJCoefficients(s, slice);
      // With one unknown the determinant is 2 a u + b, so the terms in v vanish.
      if (n == 1) {
        EXPECT_EQ(d.A, 0);
        EXPECT_EQ(d.C, 0);
      }
      for (int p = 0; p < 5; ++p) {
        const long double u = static_cast<long double>(coeff(random)), v = static_cast<long double>(coeff(random));
        TVector F;
        TMatrix J;
        EvaluateSnapshot(s, plane::SlicePoint(slice, u, v), F, J);
        const long double expected = ReferenceDet(n, J);
        const long double got = d.A * u * v + d.B * u + d.C * v + d.D;
        EXPECT_NEAR(static_cast<double>(got), static_cast<double>(expected), 1e-14 * (1 + std::fabs(static_cast<double>(expected))))
            << n << " " << trial;
      }
    }
  }
}

TEST(DetJ, DefaultCaseIsMinusTwoXTimesTwoYPlusOne) {
  plane::PlaneSlice slice;
  const plane::DetCoefficients d = plane::DetJCoefficients(Load(2, kDefaultRows), slice);
  // The Jacobian's rows are (2X, 2Y) and (2X, -1), so its determinant is -2X - 4XY = -2X (2Y + 1):
  // A = -4 and B = -2, and it vanishes on X = 0 and on Y = -1/2.
  EXPECT_EQ(d.A, -4);
  EXPECT_EQ(d.B, -2);
  EXPECT_EQ(d.C, 0);
  EXPECT_EQ(d.D, 0);
  const plane::DetCurve curve = plane::DetJCurve(d, PlaneRect{}, 1e-3);
  EXPECT_EQ(curve.cls, plane::DetCurveClass::TwoLines);
  ASSERT_EQ(curve.polylines.size(), 2u);
  // X = 0 from the bottom edge to the top, Y = -1/2 from the left to the right.
  const Polyline &x0 = curve.polylines[0], &yHalf = curve.polylines[1];
  for (const CurvePoint& p : x0.points) EXPECT_EQ(p.u, 0);
  for (const CurvePoint& p : yHalf.points) EXPECT_EQ(p.v, -0.5);
  EXPECT_NEAR(std::fabs(x0.points.front().v - x0.points.back().v), 8, 1e-12);
  EXPECT_NEAR(std::fabs(yHalf.points.front().u - yHalf.points.back().u), 8, 1e-12);
}

TEST(DetJ, EveryCurveClass) {
  struct Case {
    const char* what;
    plane::DetCoefficients d;
    plane::DetCurveClass cls;
    std::size_t pieces;
  };
  const Case cases[] = {
      {"hyperbola uv = 1", {1, 0, 0, -1}, plane::DetCurveClass::Hyperbola, 2},
      {"hyperbola off centre", {2, 1, -1, 3}, plane::DetCurveClass::Hyperbola, 2},
      {"two lines", {-4, -2, 0, 0}, plane::DetCurveClass::TwoLines, 2},
      {"two lines off centre", {1, 1, 2, 2}, plane::DetCurveClass::TwoLines, 2},
      // 0.3 (u - 1.3)(v + 1.1) and 1.1 (u - 1.3)(v - 0.9), in decimals: BC / A - D
      // is zero only in exact arithmetic.
      {"two lines at (1.3, -1.1), decimal", {0.3L, 0.33L, -0.39L, -0.429L}, plane::DetCurveClass::TwoLines, 2},
      {"two lines at (1.3, 0.9), decimal", {1.1L, -0.99L, -1.43L, 1.287L}, plane::DetCurveClass::TwoLines, 2},
      {"one line", {0, 1, -1, 0.5L}, plane::DetCurveClass::OneLine, 1},
      {"one line, u only", {0, 2, 0, -1}, plane::DetCurveClass::OneLine, 1},
      {"nothing", {0, 0, 0, 1}, plane::DetCurveClass::Nothing, 0},
      {"whole plane", {0, 0, 0, 0}, plane::DetCurveClass::WholePlane, 0},
  };
  const PlaneRect rect;
  for (const Case& c : cases) {
    const plane::DetCurve curve = plane::DetJCurve(c.d, rect, 1e-4);
    EXPECT_EQ(curve.cls, c.cls) << c.what;
    EXPECT_EQ(curve.polylines.size(), c.pieces) << c.what;
    for (const Polyline& line : curve.polylines)
      for (const CurvePoint& p : line.points) {
        EXPECT_TRUE(InRect(p, rect)) << c.what;
        const double value = static_cast<double>(c.d.A) * p.u * p.v + static_cast<double>(c.d.B) * p.u +
                             static_cast<double>(c.d.C) * p.v + static_cast<double>(c.d.D);
        EXPECT_LE(std::fabs(value), 1e-9 * (1 + std::fabs(p.u * p.v))) << c.what << " " << p.u << " " << p.v;
      }
  }
}

TEST(DetJ, PolynomialIsTheDeterminantWithCrossTerms) {
  std::mt19937 random(23);
  std::uniform_real_distribution<double> coeff(-2, 2);
  for (int n = 1; n <= 4; ++n)
    for (int trial = 0; trial < 12; ++trial) {
      const QuadraticSnapshot s = RandomCrossSnapshot(n, random);
      plane::PlaneSlice slice;
      slice.n = n;
      slice.uAxis = n == 1 ? 1 : 1 + trial % n;
      slice.vAxis = n == 1 ? 1 : 1 + (trial + 1 + trial / n) % n;
      if (n > 1 && slice.vAxis == slice.uAxis) slice.vAxis = 1 + slice.uAxis % n;
      for (int i = 1; i <= n; ++i) slice.point[i] = static_cast<long double>(coeff(random));
      const plane::DetPolynomial d = plane::DetJPolynomial(s, slice);
      EXPECT_LE(d.Degree(), n);
      EXPECT_GE(d.Degree(), 1);
      for (int p = 0; p < 8; ++p) {
        const long double u = 2 * static_cast<long double>(coeff(random)), v = 2 * static_cast<long double>(coeff(random));
        TVector F;
        TMatrix J;
        EvaluateSnapshot(s, plane::SlicePoint(slice, u, v), F, J);
        const long double expected = ReferenceDet(n, J);
        EXPECT_NEAR(static_cast<double>(d.At(u, n == 1 ? 0 : v)), static_cast<double>(expected),
                    1e-13 * (1 + std::fabs(static_cast<double>(expected))))
            << n << " " << trial;
        EXPECT_NEAR(static_cast<double>(plane::JacobianDeterminant(n, J)), static_cast<double>(expected),
                    1e-15 * (1 + std::fabs(static_cast<double>(expected))));
      }
    }
}

TEST(DetJ, TwoUnknownsWithCrossTermsGiveAConic) {
  struct Case {
    const char* what;
    Rows rows, cross;
    Conic det;  // worked out by hand from J
    ConicClass cls;
  };
  const Case cases[] = {
      // J = [[4Y - 1, 4X], [-Y, -X - 2Y]]
      {"4XY - X, -XY - Y^2 + 1: X = 8Y^2 - 2Y", {{0, -1}, {0, 0, -1, 0, 0, 0, 0, 0, 1}}, {{4}, {-1}},
       {0, 1, -8, 2, 0, 0}, ConicClass::Parabola},
      {"X^2 - Y^2 - 1, 2XY: the origin", {{1, 0, -1, 0, 0, 0, 0, 0, -1}, {}}, {{0}, {2}}, {4, 0, 4, 0, 0, 0},
       ConicClass::Point},
      {"XY - 1, X^2 + Y^2 - 4: Y = +-X", {{0, 0, 0, 0, 0, 0, 0, 0, -1}, {1, 0, 1, 0, 0, 0, 0, 0, -4}}, {{1}, {0}},
       {-2, 0, 2, 0, 0, 0}, ConicClass::TwoLines},
      {"X^2 + XY, Y^2 + XY + X: 2(X + Y)^2 = X", {{1}, {0, 1, 1}}, {{1}, {1}}, {2, -1, 2, 0, 0, 4},
       ConicClass::Parabola},
      {"X^2 + XY - 1, XY + Y^2: 2(X + Y)^2 = 0", {{1, 0, 0, 0, 0, 0, 0, 0, -1}, {0, 0, 1}}, {{1}, {1}},
       {2, 0, 2, 0, 0, 4}, ConicClass::OneLine},
      {"X^2 + XY - Y^2 - X, 2XY + Y^2: an ellipse", {{1, -1, -1}, {0, 0, 1}}, {{1}, {2}}, {4, -2, 6, -2, 0, 4},
       ConicClass::Ellipse},
  };
  const PlaneRect rect;
  const double flatness = 1e-3;
  for (const Case& c : cases) {
    const QuadraticSnapshot s = LoadWithCross(2, c.rows, c.cross);
    const plane::DetPolynomial p = plane::DetJPolynomial(s, plane::PlaneSlice{});
    const long double want[6] = {c.det.a, c.det.b, c.det.c, c.det.d, c.det.e, c.det.f};
    const long double got[6] = {p.c[2][0], p.c[1][0], p.c[0][2], p.c[0][1], p.c[0][0], p.c[1][1]};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], want[k]) << c.what << " coefficient " << k;
    const plane::DetCurve curve = plane::SliceDetCurve(s, plane::PlaneSlice{}, rect, flatness);
    EXPECT_EQ(curve.cls, plane::DetCurveClass::Conic) << c.what;
    EXPECT_EQ(curve.conic, c.cls) << c.what;
    ASSERT_FALSE(curve.polylines.empty()) << c.what;
    for (const Polyline& line : curve.polylines)
      for (const CurvePoint& q : line.points) {
        EXPECT_TRUE(InRect(q, rect)) << c.what;
        const double gradient = GradientLength(c.det, q);
        if (gradient > 1e-6)
          EXPECT_LE(std::fabs(ConicValue(c.det, q)) / gradient, 1.01 * flatness) << c.what << " " << q.u << " " << q.v;
        else
          EXPECT_LE(std::fabs(ConicValue(c.det, q)), 1e-12) << c.what << " " << q.u << " " << q.v;
      }
    int missed = 0;
    for (const CurvePoint& q : ReferencePoints(c.det, rect, 400))
      if (DistanceToDrawing(q, curve.polylines) > 3 * flatness && ++missed <= 3)
        ADD_FAILURE() << c.what << ": det J = 0 at " << q.u << " " << q.v << " is not drawn";
  }
}

// Where det J, by the reference determinant of the evaluator's J, changes
// sign along the edges of a grid of `side`-wide cells over the rectangle,
// placed by linear interpolation.
std::vector<CurvePoint> SignChanges(const QuadraticSnapshot& s, const plane::PlaneSlice& slice, const PlaneRect& r,
                                    double side) {
  const double umin = static_cast<double>(r.umin), vmin = static_cast<double>(r.vmin);
  const int cols = static_cast<int>(std::ceil(static_cast<double>(r.umax - r.umin) / side));
  const int rows = static_cast<int>(std::ceil(static_cast<double>(r.vmax - r.vmin) / side));
  std::vector<double> value((cols + 1) * (rows + 1));
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      TVector F;
      TMatrix J;
      EvaluateSnapshot(s, plane::SlicePoint(slice, umin + i * side, vmin + j * side), F, J);
      value[j * (cols + 1) + i] = static_cast<double>(ReferenceDet(s.n, J));
    }
  std::vector<CurvePoint> points;
  const auto edge = [&](int i0, int j0, int i1, int j1) {
    const double a = value[j0 * (cols + 1) + i0], b = value[j1 * (cols + 1) + i1];
    if ((a >= 0) == (b >= 0)) return;
    const double t = a / (a - b);
    points.push_back({umin + (i0 + t * (i1 - i0)) * side, vmin + (j0 + t * (j1 - j0)) * side});
  };
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      if (i < cols) edge(i, j, i + 1, j);
      if (j < rows) edge(i, j, i, j + 1);
    }
  return points;
}

TEST(DetJ, TracedInASliceAgainstASignGrid) {
  std::mt19937 random(29);
  struct Case {
    const char* what;
    QuadraticSnapshot system;
    int uAxis, vAxis;
    TVector point;
  };
  TVector z;
  z[3] = 0.5L;
  TVector w;
  w[2] = 0.3L;
  w[3] = -0.6L;
  const Case cases[] = {
      // XY + Z - 1, YZ + X^2 - 2, XZ + Y^2 - 1 at Z = 1/2:
      // det J = -2X^3 - 2Y^3 + 5XY - 1/4, a folium-like cubic.
      {"three unknowns, X-Y at Z = 1/2",
       LoadWithCross(3, {{0, 0, 0, 0, 0, 1, 0, 0, -1}, {1, 0, 0, 0, 0, 0, 0, 0, -2}, {0, 0, 1, 0, 0, 0, 0, 0, -1}},
                     {{1}, {0, 0, 0, 1}, {0, 1}}),
       1, 2, z},
      {"four unknowns, W-X", RandomCrossSnapshot(4, random), 4, 1, w},
  };
  const PlaneRect rect{-2, 2, -2, 2};
  const double flatness = 0.01, pixel = 3 * flatness;
  for (const Case& c : cases) {
    plane::PlaneSlice slice;
    slice.n = c.system.n;
    slice.uAxis = c.uAxis;
    slice.vAxis = c.vAxis;
    slice.point = c.point;
    const plane::DetCurve curve = plane::SliceDetCurve(c.system, slice, rect, flatness);
    EXPECT_EQ(curve.cls, plane::DetCurveClass::Traced) << c.what;
    const std::vector<CurvePoint> reference = SignChanges(c.system, slice, rect, pixel / 3);
    ASSERT_GT(reference.size(), 100u) << c.what << ": the curve should cross the view";
    std::size_t drawn = 0;
    for (const Polyline& line : curve.polylines) {
      ASSERT_GE(line.points.size(), 2u) << c.what;
      for (const CurvePoint& q : line.points) {
        ++drawn;
        EXPECT_TRUE(InRect(q, rect)) << c.what;
        double nearest = HUGE_VAL;
        for (const CurvePoint& r : reference) nearest = std::min(nearest, std::hypot(q.u - r.u, q.v - r.v));
        EXPECT_LE(nearest, pixel) << c.what << ": drawn at " << q.u << " " << q.v << " where det J keeps its sign";
        // Placed on the curve by bisection: far closer than a pixel, to first order.
        const auto det = [&](double u, double v) {
          TVector F;
          TMatrix J;
          EvaluateSnapshot(c.system, plane::SlicePoint(slice, u, v), F, J);
          return static_cast<double>(ReferenceDet(c.system.n, J));
        };
        const double h = 1e-6;
        const double gradient =
            std::hypot(det(q.u + h, q.v) - det(q.u - h, q.v), det(q.u, q.v + h) - det(q.u, q.v - h)) / (2 * h);
        if (gradient > 1e-3) {
          EXPECT_LE(std::fabs(det(q.u, q.v)) / gradient, 1e-6 * pixel) << c.what;
        }
      }
    }
    EXPECT_GT(drawn, reference.size() / 6) << c.what;
    // Joined into chains: a curve of degree d crosses the edges of the view
    // 4d times at most and has at most (d - 1)(d - 2)/2 + 1 closed pieces.
    const int d = c.system.n;
    EXPECT_LE(curve.polylines.size(), static_cast<std::size_t>(2 * d + (d - 1) * (d - 2) / 2 + 1)) << c.what;
    int missed = 0;
    for (const CurvePoint& r : reference)
      if (DistanceToDrawing(r, curve.polylines) > pixel && ++missed <= 3)
        ADD_FAILURE() << c.what << ": det J changes sign at " << r.u << " " << r.v << ", not drawn";
  }
}

TEST(DetJ, TracedSaddlesKeepTheBranchesApart) {
  // (u - a)(v - b) = eps: the branches pass within a hair of the crossing,
  // inside one cell whose four corners alternate in sign; each traced piece
  // must stay on its own side of u = a.
  const long double a = 0.0123L, b = 0.0371L;
  for (const long double eps : {1e-6L, -1e-6L, 1e-9L, -1e-9L}) {
    plane::DetPolynomial p;
    p.c[1][1] = 1;
    p.c[1][0] = -b;
    p.c[0][1] = -a;
    p.c[0][0] = a * b - eps;
    const std::vector<Polyline> lines = plane::TracedPolylines(p, PlaneRect{-1, 1, -1, 1}, 0.01);
    EXPECT_EQ(lines.size(), 2u) << static_cast<double>(eps);
    for (const Polyline& line : lines) {
      int left = 0, right = 0;
      for (const CurvePoint& q : line.points) (q.u < a ? left : right)++;
      EXPECT_TRUE(left == 0 || right == 0) << static_cast<double>(eps) << ": a piece crosses from one branch to the other";
    }
  }
}

TEST(DetJ, WithoutCrossTermsTheSliceCurveIsTheBilinearOne) {
  std::mt19937 random(31);
  for (int n = 1; n <= 4; ++n) {
    const QuadraticSnapshot s = RandomSnapshot(n, random);
    plane::PlaneSlice slice;
    slice.n = n;
    slice.uAxis = n;
    slice.vAxis = 1;
    slice.point[2] = 0.25L;
    const plane::DetCurve bilinear = plane::DetJCurve(plane::DetJCoefficients(s, slice), PlaneRect{}, 1e-3);
    const plane::DetCurve drawn = plane::SliceDetCurve(s, slice, PlaneRect{}, 1e-3);
    EXPECT_EQ(drawn.cls, bilinear.cls) << n;
    ASSERT_EQ(drawn.polylines.size(), bilinear.polylines.size()) << n;
    for (std::size_t k = 0; k < drawn.polylines.size(); ++k) {
      ASSERT_EQ(drawn.polylines[k].points.size(), bilinear.polylines[k].points.size()) << n;
      for (std::size_t q = 0; q < drawn.polylines[k].points.size(); ++q) {
        EXPECT_EQ(drawn.polylines[k].points[q].u, bilinear.polylines[k].points[q].u) << n;
        EXPECT_EQ(drawn.polylines[k].points[q].v, bilinear.polylines[k].points[q].v) << n;
      }
    }
  }
}

TEST(Linearisation, LinesCrossAtTheNextPoint) {
  // The default case's first iteration: 2 (u - 1) + 4 (v - 2) + 1 = 0 and
  // 2 (u - 1) - (v - 2) - 2 = 0 meet at (1.7, 1.4).
  TVector start;
  start[1] = 1;
  start[2] = 2;
  const IterationRecords first = plane::RecordSnapshotIterations(Load(2, kDefaultRows), start, 10, 0.0001L);
  const std::vector<Polyline> lines = plane::LinearisationLines(first, 0, plane::PlaneSlice{}, PlaneRect{});
  ASSERT_EQ(lines.size(), 2u);
  for (const CurvePoint& p : lines[0].points) EXPECT_NEAR(2 * (p.u - 1) + 4 * (p.v - 2) + 1, 0, 1e-12);
  for (const CurvePoint& p : lines[1].points) EXPECT_NEAR(2 * (p.u - 1) - (p.v - 2) - 2, 0, 1e-12);

  // In slices of three and four variables, and for one variable the tangent
  // to the next iterate on y = 0.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coeff(-2, 2);
  int checked = 0;
  for (int n = 1; n <= 4; ++n) {
    const QuadraticSnapshot s = RandomSnapshot(n, random);
    TVector x;
    for (int i = 1; i <= n; ++i) x[i] = static_cast<long double>(coeff(random)) / 4;
    // A tolerance of 0 makes an early stop unlikely, so up to three steps are recorded.
    const IterationRecords r = plane::RecordSnapshotIterations(s, x, 3, 0);
    plane::PlaneSlice slice;
    slice.n = n;
    slice.uAxis = n == 1 ? 1 : n;
    slice.vAxis = 1;
    const PlaneRect wide{-1e3L, 1e3L, -1e3L, 1e3L};
    for (int k = 0; k < r.Count(); ++k) {
      if (r.Reached(k) != RecordPart::Stepped) continue;
      const std::vector<Polyline> ls = plane::LinearisationLines(r, k, slice, wide);
      ASSERT_EQ(ls.size(), static_cast<std::size_t>(n));
      // Each equation's line must go through X + dX. With three or four unknowns that holds only
      // if the steps of the unknowns off the plane are folded into the line's constant.
      const double nu = static_cast<double>(r.X(k, slice.uAxis) + r.dX(k, slice.uAxis));
      const double nv = n == 1 ? 0.0 : static_cast<double>(r.X(k, slice.vAxis) + r.dX(k, slice.vAxis));
      for (const Polyline& l : ls) {
        ASSERT_EQ(l.points.size(), 2u) << n;
        // The next point lies on the line through the two ends.
        const CurvePoint a = l.points[0], b = l.points[1];
        // The cross product divided by the length from a to b is the distance of the next point
        // from the line.
        const double cross = (b.u - a.u) * (nv - a.v) - (b.v - a.v) * (nu - a.u);
        EXPECT_LE(std::fabs(cross) / std::hypot(b.u - a.u, b.v - a.v), 1e-9) << n << " " << k;
        ++checked;
      }
    }
  }
  // Three steps of systems with 1, 2, 3 and 4 lines make 30 checks at most, so at least two thirds
  // must have been done.
  EXPECT_GE(checked, 20);
}

TEST(Linearisation, LinesCrossAtTheNextPointWithCrossTerms) {
  // The records carry the evaluator's J with its cross terms: each line of
  // step mode still passes through the next point.
  std::mt19937 random(37);
  std::uniform_real_distribution<double> coeff(-2, 2);
  int checked = 0;
  for (int n = 2; n <= 4; ++n) {
    const QuadraticSnapshot s = RandomCrossSnapshot(n, random);
    TVector x;
    for (int i = 1; i <= n; ++i) x[i] = static_cast<long double>(coeff(random)) / 4;
    const IterationRecords r = plane::RecordSnapshotIterations(s, x, 3, 0);
    plane::PlaneSlice slice;
    slice.n = n;
    slice.uAxis = n;
    slice.vAxis = 1;
    const PlaneRect wide{-1e3L, 1e3L, -1e3L, 1e3L};
    for (int k = 0; k < r.Count(); ++k) {
      if (r.Reached(k) != RecordPart::Stepped) continue;
      const std::vector<Polyline> ls = plane::LinearisationLines(r, k, slice, wide);
      ASSERT_EQ(ls.size(), static_cast<std::size_t>(n));
      const double nu = static_cast<double>(r.X(k, slice.uAxis) + r.dX(k, slice.uAxis));
      const double nv = static_cast<double>(r.X(k, slice.vAxis) + r.dX(k, slice.vAxis));
      for (const Polyline& l : ls) {
        ASSERT_EQ(l.points.size(), 2u) << n;
        const CurvePoint a = l.points[0], b = l.points[1];
        const double cross = (b.u - a.u) * (nv - a.v) - (b.v - a.v) * (nu - a.u);
        EXPECT_LE(std::fabs(cross) / std::hypot(b.u - a.u, b.v - a.v), 1e-9) << n << " " << k;
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 15);
}

}  // namespace
