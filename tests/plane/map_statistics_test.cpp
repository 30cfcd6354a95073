#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plane/BasinMap.h"
#include "plane/MapStatistics.h"
#include "plane/TestSystems.h"

namespace {

using plane::BasinCell;
using plane::BasinMap;
using plane::MapStatistics;
using plane::StartGroup;

constexpr auto kSolved = SolveOutcome::Solved;
constexpr auto kLimit = SolveOutcome::LimitReached;
constexpr auto kSingular = SolveOutcome::Singular;
constexpr auto kFloat = SolveOutcome::FloatError;
constexpr auto kLine = SolveOutcome::LineSearchFailed;

// A map of `cells` in one row per four cells, with `roots` roots.
BasinMap HandMap(const std::vector<BasinCell>& cells, int roots, MethodKind method = MethodKind::Newton) {
  BasinMap map;
  map.width = 4;
  map.height = static_cast<int>(cells.size()) / 4;
  map.cells = cells;
  map.roots.resize(static_cast<std::size_t>(roots));
  map.method.kind = method;
  return map;
}

struct Group {
  std::uint64_t cells;
  std::uint64_t iterationSum;
  int maxIterations;
};

Group Of(const StartGroup& g) { return {g.cells, g.iterationSum, g.maxIterations}; }
bool operator==(const Group& a, const Group& b) {
  return a.cells == b.cells && a.iterationSum == b.iterationSum && a.maxIterations == b.maxIterations;
}

std::uint64_t Total(const MapStatistics& s) {
  std::uint64_t sum = s.stray.cells + s.unlisted.cells;
  for (const auto& root : s.roots) sum += root.cells;
  for (const auto& failure : s.failures) sum += failure.cells;
  return sum;
}

struct HandCase {
  const char* name;
  std::vector<BasinCell> cells;
  int mapRoots;
  std::vector<int> numbers;
  MethodKind method;
  std::vector<std::pair<int, Group>> roots;  // number, group
  std::vector<std::pair<SolveOutcome, std::uint64_t>> failures;
  Group stray, unlisted;
};

TEST(MapStatistics, CountsEachEndingOfAMapOfKnownCells) {
  const std::vector<HandCase> cases = {
      {"two roots and two failures",
       {{kSolved, 0, 3}, {kSolved, 0, 5}, {kSolved, 1, 2}, {kLimit, plane::kNoRoot, 10},
        {kSolved, 1, 7}, {kSingular, plane::kNoRoot, 1}, {kSolved, 0, 4}, {kLimit, plane::kNoRoot, 10}},
       2, {}, MethodKind::Newton,
       {{1, {3, 12, 5}}, {2, {2, 9, 7}}},
       {{kLimit, 2}, {kSingular, 1}, {kFloat, 0}}, {0, 0, 0}, {0, 0, 0}},
      {"the case's numbers, in their order, not the map's",
       {{kSolved, 0, 1}, {kSolved, 1, 2}, {kSolved, 1, 3}, {kSolved, 2, 9}},
       3, {5, 2, 7}, MethodKind::Newton,
       {{2, {2, 5, 3}}, {5, {1, 1, 1}}, {7, {1, 9, 9}}},
       {{kLimit, 0}, {kSingular, 0}, {kFloat, 0}}, {0, 0, 0}, {0, 0, 0}},
      {"two roots of the map that the case takes for one",
       {{kSolved, 0, 4}, {kSolved, 1, 6}, {kSolved, 1, 2}, {kFloat, plane::kNoRoot, 3}},
       2, {1, 1}, MethodKind::Newton,
       {{1, {3, 12, 6}}},
       {{kLimit, 0}, {kSingular, 0}, {kFloat, 1}}, {0, 0, 0}, {0, 0, 0}},
      {"stray and unlisted starts are solved, apart from the roots",
       {{kSolved, plane::kStrayRoot, 8}, {kSolved, plane::kUnlistedRoot, 6}, {kSolved, 0, 2},
        {kSolved, plane::kStrayRoot, 4}},
       1, {}, MethodKind::Newton,
       {{1, {1, 2, 2}}},
       {{kLimit, 0}, {kSingular, 0}, {kFloat, 0}}, {2, 12, 8}, {1, 6, 6}},
      {"the line search's own failure",
       {{kLine, plane::kNoRoot, 2}, {kLine, plane::kNoRoot, 1}, {kSolved, 0, 5}, {kLimit, plane::kNoRoot, 10}},
       1, {}, MethodKind::LineSearch,
       {{1, {1, 5, 5}}},
       {{kLimit, 1}, {kSingular, 0}, {kFloat, 0}, {kLine, 2}}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MapStatistics s = plane::StatisticsOf(HandMap(c.cells, c.mapRoots, c.method), c.numbers);
    EXPECT_EQ(s.cells, c.cells.size());
    ASSERT_EQ(s.roots.size(), c.roots.size());
    for (std::size_t k = 0; k < c.roots.size(); ++k) {
      EXPECT_EQ(s.roots[k].number, c.roots[k].first) << k;
      EXPECT_TRUE(Of(s.roots[k]) == c.roots[k].second) << k;
    }
    ASSERT_EQ(s.failures.size(), c.failures.size());
    std::uint64_t failing = 0;
    for (std::size_t k = 0; k < c.failures.size(); ++k) {
      EXPECT_EQ(s.failures[k].outcome, c.failures[k].first) << k;
      EXPECT_EQ(s.failures[k].cells, c.failures[k].second) << k;
      // A failed start's iterations are no solved start's.
      EXPECT_EQ(s.failures[k].iterationSum, 0u) << k;
      failing += c.failures[k].second;
    }
    EXPECT_TRUE(Of(s.stray) == c.stray);
    EXPECT_TRUE(Of(s.unlisted) == c.unlisted);
    EXPECT_EQ(s.failing.cells, failing);
    EXPECT_EQ(s.solved.cells + s.failing.cells, s.cells);
    EXPECT_EQ(Total(s), s.cells);
  }
}

TEST(MapStatistics, LinesGiveSharesMeansAndMaxima) {
  const BasinMap map = HandMap({{kSolved, 0, 3}, {kSolved, 0, 5}, {kSolved, 1, 2}, {kLimit, plane::kNoRoot, 10},
                                {kSolved, 1, 7}, {kSingular, plane::kNoRoot, 1}, {kSolved, 0, 4},
                                {kSolved, plane::kStrayRoot, 9}},
                               2);
  const std::vector<std::string> expected = {
      "Starts: 4 x 2 by Newton-Raphson",
      "root 1: 37.50%, iterations mean 4.00, max 5",
      "root 2: 25.00%, iterations mean 4.50, max 7",
      "solved, not near a root: 12.50%, iterations mean 9.00, max 9",
      "iteration limit reached: 12.50%",
      "singular Jacobian: 12.50%",
      "floating-point error: 0.00%",
      "solved in all: 75.00%, iterations mean 5.00, max 9",
      "failing in all: 25.00%",
  };
  EXPECT_EQ(plane::StatisticsLines(plane::StatisticsOf(map, {})), expected);

  BasinMap damped = HandMap({{kSolved, 0, 1}, {kSolved, 0, 2}, {kSolved, 0, 2}, {kFloat, plane::kNoRoot, 4}}, 1,
                            MethodKind::Damped);
  damped.method.lambda = 0.25L;
  const std::vector<std::string> lines = plane::StatisticsLines(plane::StatisticsOf(damped, {3}));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Starts: 4 x 1 by Damped Newton, lambda = 0.25");
  EXPECT_EQ(lines[1], "root 3: 75.00%, iterations mean 1.67, max 2");
  EXPECT_EQ(lines[4], "floating-point error: 25.00%");
}

TEST(MapStatistics, CompareSetsTheTwoMapsSideBySide) {
  // Newton's map finds roots 1 and 2; the line search's roots 2 and 3, and
  // fails in a way of its own.
  const BasinMap newton = HandMap({{kSolved, 0, 3}, {kSolved, 1, 5}, {kLimit, plane::kNoRoot, 10},
                                   {kSolved, 0, 4}},
                                  2);
  const BasinMap search = HandMap({{kSolved, 0, 2}, {kSolved, 1, 6}, {kLine, plane::kNoRoot, 1},
                                   {kSolved, plane::kStrayRoot, 7}},
                                  2, MethodKind::LineSearch);
  const std::vector<std::string> expected = {
      "Starts: 4 x 1, left | right",
      "root 1: 50.00% | 0.00%",
      "root 2: 25.00% | 25.00%",
      "root 3: 0.00% | 25.00%",
      "solved, not near a root: 0.00% | 25.00%",
      "iteration limit reached: 25.00% | 0.00%",
      "singular Jacobian: 0.00% | 0.00%",
      "floating-point error: 0.00% | 0.00%",
      "line search failed: - | 25.00%",
      "iterations mean 4.00 | 5.00, max 5 | 7",
      "failing in all: 25.00% | 25.00%",
  };
  EXPECT_EQ(plane::CompareStatisticsLines(plane::StatisticsOf(newton, {1, 2}), plane::StatisticsOf(search, {2, 3})),
            expected);
  // A map with no solved start has no iteration counts to give.
  const BasinMap none = HandMap({{kLimit, plane::kNoRoot, 10}, {kLimit, plane::kNoRoot, 10},
                                 {kSingular, plane::kNoRoot, 1}, {kLimit, plane::kNoRoot, 10}},
                                0, MethodKind::Damped);
  const std::vector<std::string> lines =
      plane::CompareStatisticsLines(plane::StatisticsOf(newton, {}), plane::StatisticsOf(none, {}));
  EXPECT_EQ(lines[lines.size() - 2], "iterations mean 4.00 | -, max 5 | -");
  EXPECT_EQ(lines.back(), "failing in all: 25.00% | 100.00%");
}

TEST(MapStatistics, AnEmptyMapHasNoShares) {
  const MapStatistics s = plane::StatisticsOf(BasinMap{}, {});
  EXPECT_EQ(s.cells, 0u);
  EXPECT_EQ(s.Share(s.failing), 0);
  EXPECT_EQ(plane::StatisticsLines(s).back(), "failing in all: 0.00%");
}

// The start-up case on 8 x 8 starts over [-4, 4]^2: cell centres at
// +-0.5, +-1.5, ... The three rows below Y = -1/2 never rise above it, and
// every root lies above; on the row at Y = -1/2 itself det J = 0 at once.
TEST(MapStatistics, TheStartUpCaseFailsBelowYMinusOneHalf) {
  plane::BasinRequest request;
  request.system = Load(2, kDefaultRows);
  request.rect = {-4, 4, -4, 4};
  request.width = request.height = 8;
  // Damped Newton converges linearly: 10 iterations bring no start within the tolerance.
  request.maxIter = 50;
  for (const MethodKind kind : {MethodKind::Newton, MethodKind::Damped, MethodKind::LineSearch}) {
    SCOPED_TRACE(MethodName(kind));
    request.method.kind = kind;
    const BasinMap map = plane::ComputeBasinMap(request, 1);
    const MapStatistics s = plane::StatisticsOf(map, {});
    EXPECT_EQ(Total(s), 64u);
    std::uint64_t belowFailing = 0, belowCells = 0;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 8; ++i) {
        ++belowCells;
        belowFailing += map.At(i, j).outcome != kSolved;
      }
    EXPECT_EQ(belowFailing, belowCells);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(map.At(i, 3).outcome, kSingular) << i;
    EXPECT_GE(s.failing.cells, 32u);
    EXPECT_EQ(s.failing.cells, 64u - s.solved.cells);
    // Both roots above Y = -1/2 draw starts.
    EXPECT_EQ(s.roots.size(), 2u);
  }
}

}  // namespace
