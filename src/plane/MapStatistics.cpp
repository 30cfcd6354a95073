#include "plane/MapStatistics.h"

#include <algorithm>
#include <map>

#include "model/MethodReport.h"
#include "rtl/NumberText.h"

namespace plane {

namespace {

void Count(StartGroup& group, const BasinCell& cell) {
  ++group.cells;
  if (cell.outcome != SolveOutcome::Solved) return;
  group.iterationSum += cell.iterations;
  group.maxIterations = std::max<int>(group.maxIterations, cell.iterations);
}

std::string Percent(const MapStatistics& s, const StartGroup& group) {
  return rtl::FormatFixed(100 * s.Share(group), 2) + "%";
}

std::string SolvedLine(const MapStatistics& s, const std::string& name, const StartGroup& group) {
  std::string line = name + ": " + Percent(s, group);
  if (group.cells > 0)
    line += ", iterations mean " + rtl::FormatFixed(group.MeanIterations(), 2) + ", max " +
            std::to_string(group.maxIterations);
  return line;
}

}  // namespace

std::vector<SolveOutcome> FailureOutcomes(MethodKind method) {
  std::vector<SolveOutcome> outcomes = {SolveOutcome::LimitReached, SolveOutcome::Singular, SolveOutcome::FloatError};
  switch (method) {
    case MethodKind::Newton:
    case MethodKind::Damped:
      break;
    case MethodKind::LineSearch:
      outcomes.push_back(SolveOutcome::LineSearchFailed);
      break;
    case MethodKind::Broyden:
      outcomes.push_back(SolveOutcome::BroydenVanished);
      break;
  }
  return outcomes;
}

const char* OutcomeName(SolveOutcome outcome) {
  switch (outcome) {
    case SolveOutcome::Solved: return "solved";
    case SolveOutcome::LimitReached: return "iteration limit reached";
    case SolveOutcome::Singular: return "singular Jacobian";
    case SolveOutcome::FloatError: return "floating-point error";
    case SolveOutcome::Stopped: return "stopped";
    case SolveOutcome::LineSearchFailed: return "line search failed";
    case SolveOutcome::BroydenVanished: return "Broyden update: denominator vanished";
  }
  return "";
}

MapStatistics StatisticsOf(const BasinMap& map, const std::vector<int>& rootNumbers) {
  MapStatistics s;
  s.width = map.width;
  s.height = map.height;
  s.method = map.method;
  for (const SolveOutcome outcome : FailureOutcomes(map.method.kind)) {
    FailureStartGroup group;
    group.outcome = outcome;
    s.failures.push_back(group);
  }
  std::vector<StartGroup> byRoot(map.roots.size());
  for (const BasinCell& cell : map.cells) {
    ++s.cells;
    if (cell.outcome == SolveOutcome::Solved) {
      Count(s.solved, cell);
      if (cell.root < byRoot.size()) {
        Count(byRoot[cell.root], cell);
      } else if (cell.root == kStrayRoot) {
        Count(s.stray, cell);
      } else {
        Count(s.unlisted, cell);
      }
      continue;
    }
    Count(s.failing, cell);
    const auto failure = std::find_if(s.failures.begin(), s.failures.end(),
                                      [&cell](const FailureStartGroup& f) { return f.outcome == cell.outcome; });
    // An ending the method is not known to give still shows, after the others.
    if (failure == s.failures.end()) {
      FailureStartGroup group;
      group.outcome = cell.outcome;
      Count(group, cell);
      s.failures.push_back(group);
    } else {
      Count(*failure, cell);
    }
  }
  // Two roots of the map that the case takes for one are one root here.
  std::map<int, RootStartGroup> numbered;
  for (std::size_t k = 0; k < byRoot.size(); ++k) {
    const int number = k < rootNumbers.size() ? rootNumbers[k] : static_cast<int>(k) + 1;
    RootStartGroup& group = numbered[number];
    group.number = number;
    group.cells += byRoot[k].cells;
    group.iterationSum += byRoot[k].iterationSum;
    group.maxIterations = std::max(group.maxIterations, byRoot[k].maxIterations);
  }
  for (const auto& [number, group] : numbered) s.roots.push_back(group);
  return s;
}

std::vector<std::string> StatisticsLines(const MapStatistics& s) {
  std::string method = MethodLine(s.method);
  const std::string head = "Method: ";
  if (method.rfind(head, 0) == 0) method.erase(0, head.size());
  std::vector<std::string> lines;
  lines.push_back("Starts: " + std::to_string(s.width) + " x " + std::to_string(s.height) + " by " + method);
  for (const RootStartGroup& root : s.roots) lines.push_back(SolvedLine(s, "root " + std::to_string(root.number), root));
  if (s.stray.cells > 0) lines.push_back(SolvedLine(s, "solved, not near a root", s.stray));
  if (s.unlisted.cells > 0) lines.push_back(SolvedLine(s, "solved, root not listed", s.unlisted));
  for (const FailureStartGroup& failure : s.failures) lines.push_back(std::string(OutcomeName(failure.outcome)) + ": " + Percent(s, failure));
  lines.push_back(SolvedLine(s, "solved in all", s.solved));
  lines.push_back("failing in all: " + Percent(s, s.failing));
  return lines;
}

std::vector<std::string> CompareStatisticsLines(const MapStatistics& left, const MapStatistics& right) {
  const auto pair = [](const std::string& a, const std::string& b) { return a + " | " + b; };
  std::vector<std::string> lines;
  lines.push_back("Starts: " + std::to_string(right.width) + " x " + std::to_string(right.height) +
                  ", left | right");
  std::vector<int> numbers;
  for (const MapStatistics* s : {&left, &right})
    for (const RootStartGroup& root : s->roots) numbers.push_back(root.number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  const auto rootShare = [](const MapStatistics& s, int number) {
    for (const RootStartGroup& root : s.roots)
      if (root.number == number) return Percent(s, root);
    return Percent(s, StartGroup{});
  };
  for (const int number : numbers)
    lines.push_back("root " + std::to_string(number) + ": " + pair(rootShare(left, number), rootShare(right, number)));
  if (left.stray.cells > 0 || right.stray.cells > 0)
    lines.push_back("solved, not near a root: " + pair(Percent(left, left.stray), Percent(right, right.stray)));
  if (left.unlisted.cells > 0 || right.unlisted.cells > 0)
    lines.push_back("solved, root not listed: " + pair(Percent(left, left.unlisted), Percent(right, right.unlisted)));
  std::vector<SolveOutcome> outcomes;
  for (const MapStatistics* s : {&left, &right})
    for (const FailureStartGroup& failure : s->failures)
      if (std::find(outcomes.begin(), outcomes.end(), failure.outcome) == outcomes.end())
        outcomes.push_back(failure.outcome);
  const auto failureShare = [](const MapStatistics& s, SolveOutcome outcome) -> std::string {
    for (const FailureStartGroup& failure : s.failures)
      if (failure.outcome == outcome) return Percent(s, failure);
    return "-";
  };
  for (const SolveOutcome outcome : outcomes)
    lines.push_back(std::string(OutcomeName(outcome)) + ": " +
                    pair(failureShare(left, outcome), failureShare(right, outcome)));
  const auto mean = [](const StartGroup& g) { return g.cells > 0 ? rtl::FormatFixed(g.MeanIterations(), 2) : "-"; };
  const auto most = [](const StartGroup& g) { return g.cells > 0 ? std::to_string(g.maxIterations) : "-"; };
  lines.push_back("iterations mean " + pair(mean(left.solved), mean(right.solved)) + ", max " +
                  pair(most(left.solved), most(right.solved)));
  lines.push_back("failing in all: " + pair(Percent(left, left.failing), Percent(right, right.failing)));
  return lines;
}

}  // namespace plane
