// The data colours: roots told apart, failures never mistaken for a root,
// and the map's image the right way up.

#include "ui/plot/PlotPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plot {
namespace {

// Judges colours in two ways: by straight-line distance in RGB, where black to white is about 442,
// and by exact match. The distance tests keep roots and failures apart, and the exact ones tie
// cells and image pixels to SolvedColour and the failure colours.
double Distance(const QColor& a, const QColor& b) {
  return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

TEST(PlotPalette, SixteenRootsAreToldApart) {
  for (int i = 0; i < 16; ++i)
    for (int j = i + 1; j < 16; ++j)
      EXPECT_GT(Distance(RootColour(i), RootColour(j)), 38) << i << " " << j;
}

TEST(PlotPalette, NoShadeOfARootIsNearAFailureColour) {
  for (int root = 0; root < 16; ++root)
    for (int iterations = 1; iterations <= 1000; iterations += iterations < 50 ? 1 : 97)
      for (const QColor& failure : {kLimitColour, kSingularColour, kFloatErrorColour})
        EXPECT_GT(Distance(SolvedColour(root, iterations, 1000), failure), 60)
            << "root " << root << " after " << iterations;
  EXPECT_GT(Distance(kLimitColour, kSingularColour), 70);
  EXPECT_GT(Distance(kSingularColour, kFloatErrorColour), 70);
}

TEST(PlotPalette, FewerIterationsAreLighter) {
  for (int root = 0; root < 7; ++root) {
    EXPECT_GT(SolvedColour(root, 1, 10).lightnessF(), SolvedColour(root, 5, 10).lightnessF());
    EXPECT_GT(SolvedColour(root, 5, 10).lightnessF(), SolvedColour(root, 10, 10).lightnessF());
    // At the limit the lightening is gone and the root's plain colour remains.
    EXPECT_EQ(SolvedColour(root, 10, 10), RootColour(root));
  }
}

TEST(PlotPalette, CellColoursByOutcome) {
  using plane::BasinCell;
  using plane::CellOutcome;
  EXPECT_EQ(CellColour(BasinCell{CellOutcome::LimitReached, plane::kNoRoot, 10}, 10), kLimitColour.rgb());
  EXPECT_EQ(CellColour(BasinCell{CellOutcome::Singular, plane::kNoRoot, 1}, 10), kSingularColour.rgb());
  EXPECT_EQ(CellColour(BasinCell{CellOutcome::FloatError, plane::kNoRoot, 3}, 10), kFloatErrorColour.rgb());
  EXPECT_EQ(CellColour(BasinCell{CellOutcome::Solved, 1, 4}, 10), SolvedColour(1, 4, 10).rgb());
  EXPECT_EQ(CellColour(BasinCell{CellOutcome::Solved, plane::kStrayRoot, 4}, 10), kStrayColour.rgb());
  // Near no root is none of the roots' colours, nor a failure's.
  for (int root = 0; root < 21; ++root)
    for (int iterations = 1; iterations <= 10; ++iterations)
      EXPECT_NE(SolvedColour(root, iterations, 10).rgb(), kStrayColour.rgb()) << root << " " << iterations;
  for (const QColor& failure : {kLimitColour, kSingularColour, kFloatErrorColour}) EXPECT_NE(failure, kStrayColour);
}

TEST(PlotPalette, ImageRowZeroIsTheLowestRow) {
  plane::BasinMap map;
  map.width = 3;
  map.height = 2;
  map.limit = 10;
  map.cells.resize(6);
  map.cells[0] = {plane::CellOutcome::Solved, 0, 1};  // (0, 0): bottom left
  map.cells[5] = {plane::CellOutcome::Singular, plane::kNoRoot, 1};  // (2, 1): top right
  // Cell (x, y) is stored at y * width + x, so index 5 is (2, 1). Map rows count up and image rows
  // count down, which puts it at pixel (2, 0).
  const QImage image = BasinImage(map);
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixel(0, 1), SolvedColour(0, 1, 10).rgb());
  EXPECT_EQ(image.pixel(2, 0), kSingularColour.rgb());
  // Five cells cannot fill 3 by 2, and the answer is a null image, not a read past the end.
  map.cells.resize(5);
  EXPECT_TRUE(BasinImage(map).isNull());
}

}  // namespace
}  // namespace plot
