#pragma once
// A console reporter that also keeps each benchmark's time per iteration (in
// nanoseconds, whatever unit it reports in) and its counters (the median over
// repetitions, where it repeats), so that a run can print how its benchmarks
// compare.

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
      // A benchmark repeated on a busy machine is represented by its median;
      // one run once, by that run.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && run.run_type != Run::RT_Iteration) continue;
      // By function name, and by the name with its arguments
      // ("BM_Solve/N:3") for benchmarks that run with several.
      const std::string& name = run.run_name.function_name;
      std::string full = run.run_name.function_name;
      if (!run.run_name.args.empty()) full += "/" + run.run_name.args;
      if (median || !medians_.count(full)) {
        const double nanos = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        nanos_[name] = nanos;
        nanos_[full] = nanos;
        counters_[name] = run.counters;
        counters_[full] = run.counters;
      }
      if (median) medians_.insert(full);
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

  // Prints top's time per unit of a counter over bottom's, when both have it.
  void PrintPerCounterRatio(const char* what, const std::string& counter, const std::string& top,
                            const std::string& bottom) const {
    const auto t = nanos_.find(top), b = nanos_.find(bottom);
    const double tc = Counter(top, counter), bc = Counter(bottom, counter);
    if (t == nanos_.end() || b == nanos_.end() || tc <= 0 || bc <= 0 || b->second <= 0) return;
    std::printf("%-58s %8.4f\n", what, (t->second / tc) / (b->second / bc));
  }

  // Prints a run's value of a counter, when it has it.
  void PrintCounter(const char* what, const std::string& counter, const std::string& run) const {
    const double value = Counter(run, counter);
    if (value < 0) return;
    std::printf("%-58s %8.4f\n", what, value);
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
