#pragma once
// What a basin map says in numbers: for each root and each way of failing,
// its share of the starts in view, and how many iterations the solved starts
// took. The legend, the export's caption and --plot show the same lines.

#include <cstdint>
#include <string>
#include <vector>

#include "plane/BasinMap.h"

namespace plane {

// Starts that share an ending: a root, a failure, or a solved start whose
// root is not told.
struct StartGroup {
  std::uint64_t cells = 0;
  std::uint64_t iterationSum = 0;  // of the solved starts alone
  int maxIterations = 0;           // likewise

  long double MeanIterations() const {
    return cells == 0 ? 0 : static_cast<long double>(iterationSum) / static_cast<long double>(cells);
  }
};

struct RootStartGroup : StartGroup {
  int number = 0;  // the case's number of the root (from 1)
};

struct FailureStartGroup : StartGroup {
  SolveOutcome outcome = SolveOutcome::LimitReached;
};

struct MapStatistics {
  int width = 0, height = 0;
  SolveMethod method;
  std::uint64_t cells = 0;
  std::vector<RootStartGroup> roots;  // by number, each number once
  StartGroup stray;                   // solved, polishing to no root
  StartGroup unlisted;                // solved, beyond the map's root table
  // Every failure the method can end in, in the legend's order, each
  // listed even when no start ends so.
  std::vector<FailureStartGroup> failures;
  StartGroup solved;   // all solved starts
  StartGroup failing;  // all the others

  // part / cells, 0 for an empty map.
  long double Share(const StartGroup& part) const {
    return cells == 0 ? 0 : static_cast<long double>(part.cells) / static_cast<long double>(cells);
  }
};

// Root k of the map counts as number rootNumbers[k] (the case's numbering);
// without a number, as k + 1.
MapStatistics StatisticsOf(const BasinMap& map, const std::vector<int>& rootNumbers);

// The failures a method can end in, in the legend's order.
std::vector<SolveOutcome> FailureOutcomes(MethodKind method);

// The legend's name of an outcome ("iteration limit reached", ...).
const char* OutcomeName(SolveOutcome outcome);

// The statistics as text, a line each: the grid and the method, each root,
// the stray and unlisted starts when there are any, each failure, and the
// failing share in all. Shares in percent with two decimals.
std::vector<std::string> StatisticsLines(const MapStatistics& statistics);

// Compare's two maps of one grid side by side, a line each, "left | right":
// the grid, each root of either, each failure of either ("-" where that
// method cannot end so), the solved starts' mean and largest iteration
// counts, and the failing share in all.
std::vector<std::string> CompareStatisticsLines(const MapStatistics& left, const MapStatistics& right);

}  // namespace plane
