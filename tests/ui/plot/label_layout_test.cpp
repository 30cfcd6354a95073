// The short labels of the axes at any zoom, and where the picture's small
// labels go: never cut by the drawing's edge, never over each other or
// over a mark they must leave visible, the most important kept first.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/plot/LabelLayout.h"
#include "ui/plot/PlotAxes.h"

namespace plot {
namespace {

struct TickTextCase {
  double lo, hi;
  int maxTicks, maxChars;
  std::vector<std::string> labels;
  std::string base;
};

TEST(TickTexts, FitTheirRoomAtEveryZoom) {
  const TickTextCase cases[] = {
      // Short labels stay as TickLabel writes them.
      {-4, 4, 5, 8, {"-4", "-2", "0", "2", "4"}, ""},
      {-0.5, 0.5, 3, 8, {"-0.5", "0.0", "0.5"}, ""},
      // Far out: the general form, with as few digits as keep them apart.
      {0, 1e20, 3, 8, {"0", "5e+19", "1e+20"}, ""},
      {-4e299, 4e299, 5, 8, {"-4e+299", "-2e+299", "0", "2e+299", "4e+299"}, ""},
      // Zoomed in far from zero: differences from the first tick, and the
      // first tick as the base the axis names. The minus sign and the
      // leading digits are in the base, whole.
      {-3.0000000000001, -2.9999999999999, 3, 8, {"0", "1e-13", "2e-13"}, "-3.0000000000001"},
      {-1234567.1000000002, -1234567.0999999998, 5, 8, {"0"}, "-1234567.0999999999"},
      // Where the doubles are coarser than the step, the true differences.
      {1.0000000000000002, 1.0000000000000011, 5, 8, {"0", "4.44e-16"}, "1.0000000000000007"},
      {1000000.0000000001, 1000000.0000000008, 5, 8, {"0", "2.33e-10", "4.66e-10", "5.82e-10", "8.15e-10"},
       "1000000"},
  };
  for (const TickTextCase& c : cases) {
    const Ticks t = NiceTicks(c.lo, c.hi, c.maxTicks);
    const TickTexts texts = TickTextsOf(t, c.maxChars);
    ASSERT_EQ(texts.labels.size(), t.values.size());
    EXPECT_EQ(texts.labels, c.labels) << c.lo;
    EXPECT_EQ(texts.base, c.base) << c.lo;
    for (std::size_t k = 0; k < texts.labels.size(); ++k) {
      EXPECT_LE(texts.labels[k].size(), static_cast<std::size_t>(c.maxChars)) << texts.labels[k];
      if (k > 0) {
        EXPECT_NE(texts.labels[k], texts.labels[k - 1]);
      }
      // Every label and its base say the tick's value.
      const double base = texts.base.empty() ? 0 : std::stod(texts.base);
      const double said = base + std::stod(texts.labels[k]);
      EXPECT_NEAR(said, t.values[k], std::fabs(t.step) * 0.01 + 1e-300) << texts.labels[k];
    }
  }
}

TEST(TickTexts, AxisNames) {
  EXPECT_EQ(AxisName("Y", ""), "Y");
  EXPECT_EQ(AxisName("Y", "1.25"), "Y - 1.25");
  EXPECT_EQ(AxisName("X", "-3"), "X + 3");
}

bool ClearOfEachOther(const std::vector<std::optional<LabelBox>>& boxes) {
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size(); ++b)
      if (boxes[a] && boxes[b] && boxes[a]->Overlaps(*boxes[b])) return false;
  return true;
}

struct LayoutCase {
  const char* name;
  std::vector<LabelRequest> labels;
  std::vector<LabelBox> obstacles;
  std::vector<bool> placed;  // which labels find room
};

TEST(LabelLayout, NoOverlapNoCutMostImportantFirst) {
  const LabelBox bounds{0, 0, 200, 100};
  auto at = [](double x, double y, LabelSide side = LabelSide::Below) { return LabelRequest{x, y, 20, 12, side, 3}; };
  std::vector<LabelRequest> crowd;
  // Twenty iterates within a few pixels of a root: where they pile up.
  for (int k = 0; k < 20; ++k) crowd.push_back(at(100 + 0.3 * k, 50 + 0.2 * k));
  const LayoutCase cases[] = {
      {"apart", {at(20, 20), at(150, 70)}, {}, {true, true}},
      {"a label at each edge moves inside",
       {at(199, 50), at(1, 50), at(100, 1, LabelSide::Above), at(100, 99)},
       {},
       {true, true, true, true}},
      {"the same point twice", {at(100, 50), at(100, 50)}, {}, {true, true}},
      // Ten spots around a point: at most ten labels of one point.
      {"a crowd around a root", crowd, {}, std::vector<bool>()},
      {"a mark is never covered", {at(100, 50)}, {{60, 30, 80, 40}}, {false}},
      {"too big for the drawing", {{100, 50, 300, 12, LabelSide::Above, 3}}, {}, {false}},
      {"a drawing too small for anything", {at(5, 5)}, {}, {true}},
  };
  for (const LayoutCase& c : cases) {
    const LabelBox box = std::string(c.name) == "a drawing too small for anything" ? LabelBox{0, 0, 10, 10} : bounds;
    const std::vector<std::optional<LabelBox>> boxes = PlaceLabels(c.labels, box, c.obstacles);
    ASSERT_EQ(boxes.size(), c.labels.size()) << c.name;
    EXPECT_TRUE(ClearOfEachOther(boxes)) << c.name;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (!boxes[k]) continue;
      EXPECT_TRUE(boxes[k]->Inside(box)) << c.name << " " << k;
      for (const LabelBox& o : c.obstacles) EXPECT_FALSE(boxes[k]->Overlaps(o)) << c.name;
      EXPECT_EQ(boxes[k]->w, c.labels[k].w);
    }
    if (std::string(c.name) == "a drawing too small for anything") {
      EXPECT_FALSE(boxes[0].has_value());
      continue;
    }
    for (std::size_t k = 0; k < c.placed.size(); ++k) EXPECT_EQ(boxes[k].has_value(), c.placed[k]) << c.name << " " << k;
    if (c.placed.empty()) {
      // The first few of the crowd keep their numbers, the later ones give way.
      EXPECT_TRUE(boxes[0] && boxes[1] && boxes[2]) << c.name;
      EXPECT_FALSE(boxes.back().has_value()) << c.name;
    }
  }
  // The preferred spot first: a root's number above and to the right.
  const auto root = PlaceLabels({at(100, 50, LabelSide::Above)}, bounds, {})[0];
  ASSERT_TRUE(root);
  EXPECT_GT(root->x, 100);
  EXPECT_LT(root->Bottom(), 50);
  const auto iterate = PlaceLabels({at(100, 50)}, bounds, {})[0];
  ASSERT_TRUE(iterate);
  EXPECT_GT(iterate->y, 50);
}

}  // namespace
}  // namespace plot
