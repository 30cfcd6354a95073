#pragma once
// A console reporter that also keeps each benchmark's time per iteration (in
// nanoseconds, whatever unit it reports in) and
// its counters (the median over repetitions, where it repeats), so that a run
// can print how its benchmarks compare.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      // A benchmark that repeats is compared by the median of its repetitions.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median) medians_.insert(name);
      if (median || (run.run_type == Run::RT_Iteration && medians_.count(name) == 0)) {
        nanos_[name] = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        counters_[name] = run.counters;
      }
    }
  }

  // Prints a benchmark's time over a goal given in milliseconds, when it ran.
  void PrintGoal(const char* what, const std::string& name, double goalMs) const {
    const auto t = nanos_.find(name);
    if (t == nanos_.end()) return;
    std::printf("%-58s %8.4f\n", what, t->second / (goalMs * 1e6));
  }

  // Prints top's time over bottom's, when both ran.
  void PrintRatio(const char* what, const std::string& top, const std::string& bottom) const {
    const auto t = nanos_.find(top), b = nanos_.find(bottom);
    if (t == nanos_.end() || b == nanos_.end() || b->second <= 0) return;
    std::printf("%-58s %8.4f\n", what, t->second / b->second);
  }

  // Prints top's value of a counter over bottom's, when both have it.
  void PrintCounterRatio(const char* what, const std::string& counter, const std::string& top,
                         const std::string& bottom) const {
    const double t = Counter(top, counter), b = Counter(bottom, counter);
    if (t < 0 || b <= 0) return;
    std::printf("%-58s %8.4f\n", what, t / b);
  }

 private:
  double Counter(const std::string& run, const std::string& counter) const {
    const auto r = counters_.find(run);
    if (r == counters_.end()) return -1;
    const auto c = r->second.find(counter);
    return c == r->second.end() ? -1 : c->second.value;
  }

  std::map<std::string, double> nanos_;
  std::map<std::string, benchmark::UserCounters> counters_;
  std::set<std::string> medians_;
};
