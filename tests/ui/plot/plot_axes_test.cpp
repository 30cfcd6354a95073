// The plot's axes and drawing geometry: ticks, labels, the pixel mapping,
// zoom and pan, fitting and clipping.

#include "ui/plot/PlotAxes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace plot {
namespace {

// Works the plot's geometry functions on plain numbers, with no window open. Tables hold the cases
// for ticks, labels, rounding and clipping, while the PlaneView and FitRect tests build one
// rectangle and check how its plane and pixel sides relate. The tests share no state and can run
// in any order. Slack is scaled to the step or span where sizes vary widely.
struct TickCase {
  double lo, hi;
  int maxTicks;
  double step;
  int decimals;
  std::vector<double> values;
};

class NiceTicksTable : public ::testing::TestWithParam<TickCase> {};

TEST_P(NiceTicksTable, StepDecimalsAndValues) {
  const TickCase& c = GetParam();
  const Ticks t = NiceTicks(c.lo, c.hi, c.maxTicks);
  EXPECT_DOUBLE_EQ(t.step, c.step);
  EXPECT_EQ(t.decimals, c.decimals);
  // Must stop the test on a mismatch, because the loop below indexes both vectors by the expected
  // count.
  ASSERT_EQ(t.values.size(), c.values.size());
  // For a step of 1e7 the slack is 1e-5. For a step of 0.0001 it is 1e-16, finer than the spacing
  // of doubles near 1.5.
  for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(t.values[i], c.values[i], 1e-12 * c.step) << i;
}

// The step is the smallest of 1, 2 or 5 times a power of ten that fits the maximum. From -4 to 4,
// step 1 gives 9 ticks; a maximum of 8 forces step 2 with 5 ticks, and a maximum of 4 forces step
// 5, which leaves only 0.
INSTANTIATE_TEST_SUITE_P(
    Ticks, NiceTicksTable,
    ::testing::Values(
        //       lo      hi   max  step   dec  values
        TickCase{-4, 4, 9, 1, 0, {-4, -3, -2, -1, 0, 1, 2, 3, 4}},
        TickCase{-4, 4, 8, 2, 0, {-4, -2, 0, 2, 4}},
        TickCase{-4, 4, 4, 5, 0, {0}},
        TickCase{0, 1, 6, 0.2, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        TickCase{0.13, 0.17, 5, 0.01, 2, {0.13, 0.14, 0.15, 0.16, 0.17}},
        TickCase{-0.0031, 0.0012, 5, 0.001, 3, {-0.003, -0.002, -0.001, 0, 0.001}},
        TickCase{1234, 1890, 4, 200, 0, {1400, 1600, 1800}},
        TickCase{-1e7, 1e7, 3, 1e7, 0, {-1e7, 0, 1e7}},
        TickCase{1.5174, 1.5176, 3, 0.0001, 4, {1.5174, 1.5175, 1.5176}},
        TickCase{-17, -3, 10, 2, 0, {-16, -14, -12, -10, -8, -6, -4}}));

// Equal ends, reversed ends, an infinite or NaN end and a maximum of zero all give an empty list.
TEST(NiceTicks, NothingForAnEmptyOrBrokenRange) {
  EXPECT_TRUE(NiceTicks(1, 1, 5).values.empty());
  EXPECT_TRUE(NiceTicks(2, 1, 5).values.empty());
  EXPECT_TRUE(NiceTicks(0, INFINITY, 5).values.empty());
  EXPECT_TRUE(NiceTicks(NAN, 1, 5).values.empty());
  EXPECT_TRUE(NiceTicks(0, 1, 0).values.empty());
}

TEST(NiceTicks, NeverMoreThanAskedOverManyRanges) {
  for (double lo = -3.7; lo < 3; lo += 0.61)
    for (double span = 1e-6; span < 1e6; span *= 3.3)
      for (int maxTicks = 2; maxTicks <= 12; maxTicks += 5) {
        const Ticks t = NiceTicks(lo, lo + span, maxTicks);
        // front() and back() below are undefined on an empty vector, so this has to end the test.
        ASSERT_FALSE(t.values.empty()) << lo << " " << span;
        EXPECT_LE(static_cast<int>(t.values.size()), maxTicks);
        // A finer step would have fitted more than asked, or the range holds few.
        EXPECT_GE(t.values.front(), lo - 1e-9 * span);
        EXPECT_LE(t.values.back(), lo + span + 1e-9 * span);
      }
}

// Ranges where the doubles are coarser than any decimal step, or where the
// range itself overflows: every one ends, with few distinct values.
TEST(NiceTicks, TotalAtTheEdgesOfDouble) {
  const double ulp15 = std::nextafter(1.5, 2.0) - 1.5;
  const struct {
    double lo, hi;
    int maxTicks;
    bool some;  // at least one value expected
  } cases[] = {
      {1.5, 1.5 + 2 * ulp15, 9, true},          // lo / step past 2^53
      {1.5175, 1.5175 + 256 * ulp15, 9, true},  // the narrowest view
      {0x1p60, 0x1p60 + 0x1p10, 5, true},
      {1e-320, 2e-320, 10, true},               // subnormal
      {0, 5e-324, 10, true},
      {-5e-324, 5e-324, 3, true},
      {-1e308, 1e308, 9, true},                 // hi - lo overflows
      {-DBL_MAX, DBL_MAX, 1, false},
      {-DBL_MAX, DBL_MAX, 1000, true},
      {1e300, 1e300 * (1 + 1e-15), 7, true},
  };
  for (const auto& c : cases) {
    const Ticks t = NiceTicks(c.lo, c.hi, c.maxTicks);
    EXPECT_LE(static_cast<int>(t.values.size()), c.maxTicks) << c.lo << " " << c.hi;
    EXPECT_EQ(!t.values.empty(), c.some) << c.lo << " " << c.hi;
    for (size_t i = 0; i < t.values.size(); ++i) {
      EXPECT_TRUE(std::isfinite(t.values[i]));
      EXPECT_GE(t.values[i], c.lo - t.step) << c.lo << " " << c.hi;
      EXPECT_LE(t.values[i], c.hi + t.step) << c.lo << " " << c.hi;
      if (i > 0) {
        EXPECT_LT(t.values[i - 1], t.values[i]) << c.lo << " " << c.hi;
      }
    }
  }
}

TEST(TickLabel, Table) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 0, "0"},       {-0.0, 1, "0.0"},       {-1e-17, 2, "0.00"}, {2.5, 1, "2.5"},
      {-2.6, 0, "-3"},   {0.30000000000000004, 1, "0.3"}, {1e6, 0, "1000000"},
      {-0.001, 3, "-0.001"},
  };
  // A value that rounds to zero loses its sign: -1e-17 with two decimals is "0.00", where printf
  // would give "-0.00".
  for (const auto& c : cases) EXPECT_EQ(TickLabel(c.value, c.decimals), c.text) << c.value;
}

TEST(RoundToPixel, Table) {
  const struct {
    double value, pixel, rounded;
  } cases[] = {
      {1.23456, 0.01, 1.23},   {1.23456, 0.0123, 1.23}, {1.23456, 0.001, 1.235},
      {-0.4375, 0.015625, -0.44}, {123.4, 3, 123},       {123.4, 30, 120},       {1.5, 0, 1.5},
      // No size, or more digits asked than the value has: the value itself.
      {1.5, INFINITY, 1.5},       {1.5, NAN, 1.5},       {-2.25, -1, -2.25},     {1e300, 1e-10, 1e300},
      {-1e300, 1e-17, -1e300},    {1e308, 1e300, 1e308}, {7e-310, 1e-300, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundToPixel(c.value, c.pixel), c.rounded) << c.value;
  // A value rounded to zero is a plain zero, never "-0" in a box.
  EXPECT_FALSE(std::signbit(RoundToPixel(-0.001, 0.01)));
}

TEST(TickBudget, Table) {
  const struct {
    double length, spacing;
    int budget;
  } cases[] = {
      {700, 70, 10}, {139, 70, 2},        {0, 70, 2},        {-50, 70, 2},    {NAN, 70, 2},
      {700, 0, 1000}, {INFINITY, 70, 1000}, {1e300, 1, 1000}, {700, NAN, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(TickBudget(c.length, c.spacing), c.budget) << c.length << " " << c.spacing;
}

// Turning the wheel over and over at one place: the view stops at the
// narrowest or the widest width and stays drawable (finite, with distinct
// values across and ticks that end).
TEST(PlaneView, ZoomStopsAtItsLimits) {
  const struct {
    ViewRect start;
    double px, py, factor;
    ViewLimit limit;
  } cases[] = {
      {{-4, 4, -3, 3}, 452, 145, 1.2, ViewLimit::Narrowest},  // about the right root
      {{-4, 4, -3, 3}, 320, 240, 1.2, ViewLimit::Narrowest},  // about the origin: subnormal
      {{-4, 4, -3, 3}, 0, 0, 1.2, ViewLimit::Narrowest},      // at a corner
      {{1e299, 1.2e299, -1, 1}, 100, 100, 1.2, ViewLimit::Narrowest},
      {{-4, 4, -3, 3}, 452, 145, 1 / 1.2, ViewLimit::Widest},
      {{-4, 4, -3, 3}, 0, 480, 1 / 1.2, ViewLimit::Widest},
      {{9e299, 1e300, -1, 1}, 640, 0, 1 / 1.2, ViewLimit::Widest},
  };
  for (const auto& c : cases) {
    PlaneView v(c.start, 640, 480);
    ViewLimit limit = ViewLimit::None;
    int notches = 0;
    for (; notches < 10000 && limit == ViewLimit::None; ++notches) limit = v.ZoomAbout(c.px, c.py, c.factor);
    EXPECT_EQ(limit, c.limit) << c.px << " " << c.py << " " << c.factor;
    const ViewRect at = v.Rect();
    // At the limit, another notch changes nothing and says so again.
    EXPECT_EQ(v.ZoomAbout(c.px, c.py, c.factor), c.limit);
    EXPECT_EQ(v.Rect(), at);
    for (const double edge : {at.xmin, at.xmax, at.ymin, at.ymax}) EXPECT_TRUE(std::isfinite(edge));
    const double cx = at.xmin / 2 + at.xmax / 2, cy = at.ymin / 2 + at.ymax / 2;
    EXPECT_GE(at.Width(), NarrowestWidth(cx));
    EXPECT_GE(at.Height(), NarrowestWidth(cy));
    EXPECT_LE(at.Width(), kWidestView);
    EXPECT_LE(at.Height(), kWidestView);
    if (c.limit == ViewLimit::Narrowest) {
      // Stopped near the limit, not far short of it.
      EXPECT_LT(std::min(at.Width() / NarrowestWidth(cx), at.Height() / NarrowestWidth(cy)), 4 * 1.2);
    } else {
      EXPECT_GT(std::max(at.Width(), at.Height()), kWidestView / 1.2);
    }
    const Ticks t = NiceTicks(at.xmin, at.xmax, 9);
    EXPECT_LE(t.values.size(), 9u);
    // Zooming back the other way works again.
    const ViewLimit back = v.ZoomAbout(c.px, c.py, 1 / c.factor);
    EXPECT_EQ(back, ViewLimit::None);
    EXPECT_NE(v.Rect(), at);
  }
}

TEST(PlaneView, PanStopsAtTheFarthestCentre) {
  for (const double dx : {1e6, -1e6}) {
    PlaneView v({-0.5e300, 0.5e300, -4, 4}, 640, 480);
    for (int k = 0; k < 100; ++k) v.PanPixels(dx, 0);
    const ViewRect& r = v.Rect();
    EXPECT_TRUE(std::isfinite(r.xmin) && std::isfinite(r.xmax) && std::isfinite(r.Width()));
    EXPECT_LE(std::fabs(r.xmin / 2 + r.xmax / 2), kFarthestCentre);
    EXPECT_NEAR(r.Width(), 1e300, 1e288);
  }
}

TEST(DrawableRect, Table) {
  const double narrowAt1 = NarrowestWidth(1), narrowFar = NarrowestWidth(1e300);
  const struct {
    ViewRect in, out;
  } cases[] = {
      {{-4, 4, -3, 3}, {-4, 4, -3, 3}},  // already drawable: untouched
      {{1.1, 2.3, -0.7, 0.1}, {1.1, 2.3, -0.7, 0.1}},
      {{-INFINITY, INFINITY, -3, 3}, {-0.5e300, 0.5e300, -3, 3}},
      {{-DBL_MAX, DBL_MAX, NAN, 1}, {-0.5e300, 0.5e300, -4, 4}},
      {{3, 1, 0, 0}, {-2, 6, -4, 4}},  // no size: the default view's side
      // Narrower than the doubles allow; too far out.
      {{1, std::nextafter(1.0, 2.0), 2e300, 2e300},
       {1 - narrowAt1 / 2, 1 + narrowAt1 / 2, 1e300 - narrowFar / 2, 1e300 + narrowFar / 2}},
  };
  for (const auto& c : cases) {
    const ViewRect r = DrawableRect(c.in);
    EXPECT_DOUBLE_EQ(r.xmin, c.out.xmin) << c.in.xmin << " " << c.in.xmax;
    EXPECT_DOUBLE_EQ(r.xmax, c.out.xmax) << c.in.xmin << " " << c.in.xmax;
    EXPECT_DOUBLE_EQ(r.ymin, c.out.ymin) << c.in.ymin << " " << c.in.ymax;
    EXPECT_DOUBLE_EQ(r.ymax, c.out.ymax) << c.in.ymin << " " << c.in.ymax;
  }
}

// A view brought to its narrowest where its ends fall on both sides of a
// power of two: the ends round apart unevenly, and the side must still be
// the narrowest of the centre it ends up with.
TEST(DrawableRect, NarrowestAcrossAPowerOfTwo) {
  for (int e = -60; e <= 1000; e += 7) {
    const double p = std::ldexp(1.0, e);
    for (const double centre : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY), -p}) {
      for (int shift = -300; shift <= 300; shift += 37) {
        const double c = centre + shift * (std::nextafter(std::fabs(centre), INFINITY) - std::fabs(centre));
        const ViewRect r = DrawableRect({c, c, c, std::nextafter(c, INFINITY)});
        for (const auto& [lo, hi] : {std::pair{r.xmin, r.xmax}, std::pair{r.ymin, r.ymax}})
          ASSERT_GE(hi - lo, NarrowestWidth(lo / 2 + hi / 2)) << "2^" << e << " shift " << shift;
      }
    }
  }
}

TEST(PlaneView, MappingsDefinedForEveryRectAndSize) {
  const PlaneView v({NAN, INFINITY, 5, 5}, 0, NAN);
  for (const double p : {v.ToPixelX(1), v.ToPixelY(1), v.ToPlaneX(10), v.ToPlaneY(10), v.PixelWidth(),
                         v.PixelHeight()})
    EXPECT_TRUE(std::isfinite(p));
}

TEST(WithinReach, Table) {
  const struct {
    ViewPoint in, out;
  } cases[] = {
      {{10, 20}, {10, 20}},
      {{-5e5, 1e6}, {-5e5, 1e6}},
      {{100 + 2e7, 100}, {100 + 1e6, 100}},  // pulled along its ray from the middle
      {{100 + 4e20, 100 - 2e20}, {100 + 1e6, 100 - 5e5}},
      {{INFINITY, 3}, {100 + 1e6, 100}},
      {{-INFINITY, INFINITY}, {100 - 1e6, 100 + 1e6}},
      {{NAN, 7}, {100, 7}},
  };
  for (const auto& c : cases) {
    const ViewPoint p = WithinReach(c.in, 200, 200);
    EXPECT_DOUBLE_EQ(p.x, c.out.x) << c.in.x << " " << c.in.y;
    EXPECT_DOUBLE_EQ(p.y, c.out.y) << c.in.x << " " << c.in.y;
  }
}

TEST(PlaneView, MapsCornersAndBack) {
  const PlaneView v({-4, 4, -2, 2}, 800, 400);
  EXPECT_DOUBLE_EQ(v.ToPixelX(-4), 0);
  EXPECT_DOUBLE_EQ(v.ToPixelX(4), 800);
  // Pixel rows count downwards, so the top of the plane, y = 2, is row 0.
  EXPECT_DOUBLE_EQ(v.ToPixelY(2), 0);
  EXPECT_DOUBLE_EQ(v.ToPixelY(-2), 400);
  EXPECT_DOUBLE_EQ(v.ToPlaneX(v.ToPixelX(1.25)), 1.25);
  EXPECT_DOUBLE_EQ(v.ToPlaneY(v.ToPixelY(-0.75)), -0.75);
  EXPECT_DOUBLE_EQ(v.PixelWidth(), 0.01);
}

TEST(PlaneView, ZoomKeepsThePointUnderThePointer) {
  for (const double factor : {2.0, 0.5, 1.1, 10.0}) {
    PlaneView v({-4, 4, -4, 4}, 640, 480);
    const double px = 123, py = 321;
    // Taken before the zoom, as the same pixel must still show this point afterwards.
    const double x = v.ToPlaneX(px), y = v.ToPlaneY(py);
    v.ZoomAbout(px, py, factor);
    EXPECT_NEAR(v.ToPlaneX(px), x, 1e-12);
    EXPECT_NEAR(v.ToPlaneY(py), y, 1e-12);
    EXPECT_NEAR(v.Rect().Width(), 8 / factor, 1e-12);
    EXPECT_NEAR(v.Rect().Height(), 8 / factor, 1e-12);
  }
}

TEST(PlaneView, PanMovesTheContentWithThePointer) {
  PlaneView v({-4, 4, -4, 4}, 800, 800);
  const double x = v.ToPlaneX(100), y = v.ToPlaneY(200);
  v.PanPixels(30, -50);
  EXPECT_NEAR(v.ToPixelX(x), 130, 1e-9);
  // Pixel y falls from 200 to 150 for a pan of -50.
  EXPECT_NEAR(v.ToPixelY(y), 150, 1e-9);
}

TEST(FitRect, AroundPointsWithMarginAndAspect) {
  // The points span 2 by 2. A margin of 0.1 on each side makes 2.4 by 2.4, and the aspect of 2
  // then widens it to 4.8 by 2.4.
  const ViewRect r = FitRect({{1, 2}, {-1, 0}}, 0.1, 2.0, 0.01);
  EXPECT_NEAR(r.Width() / r.Height(), 2.0, 1e-12);
  EXPECT_TRUE(r.Contains(1, 2) && r.Contains(-1, 0));
  EXPECT_NEAR(r.Height(), 2 * 1.2, 1e-12);  // the taller side sets the size
  EXPECT_NEAR((r.xmin + r.xmax) / 2, 0, 1e-12);
  EXPECT_NEAR((r.ymin + r.ymax) / 2, 1, 1e-12);

  // A single point has no extent, so the last argument sets the width.
  const ViewRect one = FitRect({{3, -3}}, 0.1, 1.0, 0.5);
  EXPECT_NEAR(one.Width(), 0.5, 1e-12);
  EXPECT_TRUE(one.Contains(3, -3));
  // The NaN point is skipped; with none left, the result is a square of the given size about the
  // origin.
  const ViewRect none = FitRect({{NAN, 1}}, 0.1, 1.0, 8);
  EXPECT_EQ(none, (ViewRect{-4, 4, -4, 4}));
}

// The line is a*x + b*y + c = 0. The ends come left to right, or bottom to top when the line is
// vertical.
TEST(ClipLine, Table) {
  const ViewRect r{-4, 4, -4, 4};
  const struct {
    double a, b, c;
    bool hits;
    ViewPoint p, q;
  } cases[] = {
      {0, 1, -1, true, {-4, 1}, {4, 1}},          // y = 1
      {1, 0, 2, true, {-2, -4}, {-2, 4}},         // x = -2
      {1, -1, 0, true, {-4, -4}, {4, 4}},         // the diagonal, corner to corner
      {1, 1, -6, true, {2, 4}, {4, 2}},           // cuts a corner
      {1, 1, -9, false, {}, {}},                  // misses
      {0, 1, -5, false, {}, {}},                  // above the top
      {0, 0, 1, false, {}, {}},                   // no line
      {1e-300, 1, 0, true, {-4, 0}, {4, 0}},      // almost horizontal
      {NAN, 1, 0, false, {}, {}},
  };
  for (const auto& c : cases) {
    const auto s = ClipLine(c.a, c.b, c.c, r);
    ASSERT_EQ(s.has_value(), c.hits) << c.a << " " << c.b << " " << c.c;
    if (!s) continue;
    EXPECT_NEAR(s->a.x, c.p.x, 1e-12);
    EXPECT_NEAR(s->a.y, c.p.y, 1e-12);
    EXPECT_NEAR(s->b.x, c.q.x, 1e-12);
    EXPECT_NEAR(s->b.y, c.q.y, 1e-12);
    EXPECT_NEAR(c.a * s->a.x + c.b * s->a.y + c.c, 0, 1e-9);
  }
}

}  // namespace
}  // namespace plot
