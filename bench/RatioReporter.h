#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so
// that a run can print how its benchmarks compare.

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
        nanos_[name] = run.GetAdjustedRealTime();
        nanos_[full] = run.GetAdjustedRealTime();
      }
      if (median) medians_.insert(full);
    }
  }

  // Prints top's time over bottom's, when both ran.
  void PrintRatio(const char* what, const std::string& top, const std::string& bottom) const {
    const auto t = nanos_.find(top), b = nanos_.find(bottom);
    if (t == nanos_.end() || b == nanos_.end() || b->second <= 0) return;
    std::printf("%-58s %8.4f\n", what, t->second / b->second);
  }

 private:
  std::map<std::string, double> nanos_;
  std::set<std::string> medians_;
};
