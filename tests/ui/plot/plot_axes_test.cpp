// The plot's axes and drawing geometry: ticks, labels, the pixel mapping,
// zoom and pan, fitting and clipping.

#include "ui/plot/PlotAxes.h"

#include <gtest/gtest.h>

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
  };
  // Rounding goes to the largest power of ten not above the pixel size: a pixel of 0.0123 rounds
  // to hundredths, one of 30 to tens, so 123.4 becomes 120. A pixel of 0 leaves the value alone.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundToPixel(c.value, c.pixel), c.rounded) << c.value;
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
