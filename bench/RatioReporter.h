#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so
// that a run can print how its benchmarks compare.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        // By function name, and by the full name with arguments
        // ("BM_Solve/N:3") for benchmarks that run with several.
        nanos_[run.run_name.function_name] = run.GetAdjustedRealTime();
        nanos_[run.run_name.str()] = run.GetAdjustedRealTime();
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
};
