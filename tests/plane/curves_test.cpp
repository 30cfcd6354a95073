#include <gtest/gtest.h>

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

using plane::AxisConic;
using plane::ConicClass;
using plane::CurvePoint;
using plane::PlaneRect;
using plane::Polyline;

double ConicValue(const AxisConic& k, const CurvePoint& p) {
  const double a = static_cast<double>(k.a), b = static_cast<double>(k.b), c = static_cast<double>(k.c),
               d = static_cast<double>(k.d), e = static_cast<double>(k.e);
  return a * p.u * p.u + b * p.u + c * p.v * p.v + d * p.v + e;
}

double ConicScale(const AxisConic& k, const CurvePoint& p) {
  return std::fabs(static_cast<double>(k.a) * p.u * p.u) + std::fabs(static_cast<double>(k.b) * p.u) +
         std::fabs(static_cast<double>(k.c) * p.v * p.v) + std::fabs(static_cast<double>(k.d) * p.v) +
         std::fabs(static_cast<double>(k.e)) + 1;
}

bool InRect(const CurvePoint& p, const PlaneRect& r, double slack = 1e-9) {
  return p.u >= static_cast<double>(r.umin) - slack && p.u <= static_cast<double>(r.umax) + slack &&
         p.v >= static_cast<double>(r.vmin) - slack && p.v <= static_cast<double>(r.vmax) + slack;
}

TEST(Conics, EveryClassDrawnOnTheCurveInsideTheRectangle) {
  struct Case {
    const char* what;
    AxisConic k;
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
        const double gu = 2 * static_cast<double>(c.k.a) * p.u + static_cast<double>(c.k.b);
        const double gv = 2 * static_cast<double>(c.k.c) * p.v + static_cast<double>(c.k.d);
        if (end && line.points.size() > 1 && std::hypot(gu, gv) > 0)
          EXPECT_LE(std::fabs(ConicValue(c.k, p)) / std::hypot(gu, gv), 1.01e-3) << c.what << " " << p.u << " " << p.v;
        else
          EXPECT_LE(std::fabs(ConicValue(c.k, p)), 1e-9 * ConicScale(c.k, p)) << c.what << " " << p.u << " " << p.v;
      }
    }
  }
}

TEST(Conics, HostileInputsGiveFinitePointsAndNoHang) {
  const long double inf = HUGE_VALL, nan = std::nanl("");
  struct Case {
    const char* what;
    AxisConic k;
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
    EXPECT_FALSE(rtl::FloatErrorPending()) << c.what;
  }
}

TEST(Conics, ClosedCurveInsideIsClosed) {
  const std::vector<Polyline> lines = plane::ConicPolylines({1, 0, 1, 0, -4}, PlaneRect{}, 1e-3);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points.front().u, lines[0].points.back().u);
  EXPECT_EQ(lines[0].points.front().v, lines[0].points.back().v);
}

// The sag of a circle's chord of length s is r - sqrt(r^2 - s^2 / 4).
double WorstSag(const std::vector<Polyline>& lines, double r, double cu, double cv) {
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
  for (const AxisConic& k : {AxisConic{1, 0, -1, 0, -1}, AxisConic{5, 0, 0, -1, -1}, AxisConic{0, -1, 0.01L, 0, 0}}) {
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
      const AxisConic k = plane::SliceConic(s, slice, i);
      const long double value = k.a * u * u + k.b * u + k.c * v * v + k.d * v + k.e;
      EXPECT_NEAR(static_cast<double>(value), static_cast<double>(F[i]), 1e-15) << i;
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
  long double det = 1;
  for (int c = 1; c <= n; ++c) {
    int p = c;
    for (int r = c + 1; r <= n; ++r)
      if (std::fabs(m(r, c)) > std::fabs(m(p, c))) p = r;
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
      if (slice.vAxis == slice.uAxis) slice.vAxis = 1 + slice.uAxis % n;
      for (int i = 1; i <= n; ++i) slice.point[i] = static_cast<long double>(coeff(random));
      const plane::DetCoefficients d = plane::DetJCoefficients(s, slice);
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
      const double nu = static_cast<double>(r.X(k, slice.uAxis) + r.dX(k, slice.uAxis));
      const double nv = n == 1 ? 0.0 : static_cast<double>(r.X(k, slice.vAxis) + r.dX(k, slice.vAxis));
      for (const Polyline& l : ls) {
        ASSERT_EQ(l.points.size(), 2u) << n;
        // The next point lies on the line through the two ends.
        const CurvePoint a = l.points[0], b = l.points[1];
        const double cross = (b.u - a.u) * (nv - a.v) - (b.v - a.v) * (nu - a.u);
        EXPECT_LE(std::fabs(cross) / std::hypot(b.u - a.u, b.v - a.v), 1e-9) << n << " " << k;
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 20);
}

}  // namespace
