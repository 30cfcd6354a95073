#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plane/SliceTexts.h"

namespace {

TVector Point(std::initializer_list<long double> values) {
  TVector X;
  int j = 1;
  for (const long double v : values) X[j++] = v;
  return X;
}

plane::PlaneSlice Slice(int n, int u, int v, std::initializer_list<long double> point) {
  plane::PlaneSlice slice;
  slice.n = n;
  slice.uAxis = u;
  slice.vAxis = v;
  slice.point = Point(point);
  return plane::NormalizedSlice(slice);
}

TEST(SliceTexts, TheFixedValuesNameTheSlice) {
  struct Case {
    plane::PlaneSlice slice;
    const char* text;
  };
  const Case cases[] = {
      {Slice(1, 1, 1, {3}), ""},
      {Slice(2, 1, 2, {1, 2}), ""},
      {Slice(3, 1, 2, {1, 2, 1}), "Z = 1"},
      {Slice(3, 3, 1, {1, 0.5L, 2}), "Y = 0.5"},
      {Slice(4, 1, 2, {0, 0, 1, 2}), "Z = 1, W = 2"},
      {Slice(4, 2, 4, {-0.25L, 9, 1e-7L, 3}), "X = -0.25, Z = 1e-07"},
      {Slice(4, 4, 3, {1.0000001L, 2, 7, 8}), "X = 1, Y = 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(plane::SliceText(c.slice), c.text) << c.text;
}

TEST(SliceTexts, RootsOffTheSliceSayHowFar) {
  const plane::PlaneSlice four = Slice(4, 1, 2, {0, 0, 1, 2});
  const plane::PlaneSlice three = Slice(3, 1, 3, {0, 0.5L, 0});
  struct Case {
    plane::PlaneSlice slice;
    TVector root;
    const char* text;
  };
  const Case cases[] = {
      // The axis coordinates never count.
      {four, Point({5, -7, 1, 2}), ""},
      {four, Point({5, -7, 1.5L, 2}), "0.5 off the slice"},
      {four, Point({0, 0, 4, 6}), "5 off the slice"},
      {three, Point({1, 0.5L, 1}), ""},
      {three, Point({1, -0.5L, 1}), "1 off the slice"},
      // A polished root agrees with the slice's value to a few ulps only.
      {three, Point({1, 0.5L + 1e-15L, 1}), ""},
      {three, Point({1, 0.5L + 1e-6L, 1}), "1e-06 off the slice"},
      {Slice(2, 1, 2, {0, 0}), Point({3, 4}), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plane::OffSliceText(c.slice, c.root), c.text) << c.text;
    EXPECT_EQ(plane::OnSlice(c.slice, c.root), std::string(c.text).empty()) << c.text;
  }
}

TEST(SliceTexts, RootsPrintWithTheDigitsThatTellThemApart) {
  struct Case {
    int n;
    std::vector<TVector> roots;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {2, {Point({-1.5174899135887190L, 1.3027756377319946L}), Point({1.5174899135887190L, 1.3027756377319946L})},
       {"(-1.51749, 1.30278)", "(1.51749, 1.30278)"}},
      // Solve's decimals at a loose tolerance would print "(-2, 1)".
      {2, {Point({-2.0123456L, 1})}, {"(-2.01235, 1)"}},
      // A double root's neighbour: no fixed decimals, the general form.
      {2, {Point({-0.000025L, 1})}, {"(-2.5e-05, 1)"}},
      // Two roots alike at six digits get as many as tell them apart.
      {1, {Point({1.0000001L}), Point({1.0000002L})}, {"(1.0000001)", "(1.0000002)"}},
      {2, {Point({3, 1.23456789L}), Point({3, 1.23456781L})}, {"(3, 1.2345679)", "(3, 1.2345678)"}},
      {3, {Point({0, -0.0L, 2})}, {"(0, 0, 2)"}},
      // The polish's rounding beside a coordinate of 1 is no digit; a small
      // root of its own keeps its digits.
      {2, {Point({3.9783e-21L, -1}), Point({-1, 0})}, {"(0, -1)", "(-1, 0)"}},
      {2, {Point({1e-20L, 2e-20L})}, {"(1e-20, 2e-20)"}},
      {1, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(plane::RootTexts(c.roots, c.n), c.texts);
  // Equal roots stop at the most digits rather than looping on.
  const std::vector<std::string> same = plane::RootTexts({Point({1.0L / 3}), Point({1.0L / 3})}, 1);
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[0], same[1]);
  EXPECT_GE(same[0].size(), 20u);
}

}  // namespace
