#pragma once
// The Solve command's run and report, below the equation listing: the line
// of hyphens, the trace when asked for, the outcome and the solution line.

#include <string>
#include <string_view>

#include "rtl/LineList.h"

struct SolveSetup {
  int N;                          // the variable count in use, 1 to 4
  std::string_view start[4];      // the X, Y, Z and W boxes, hidden or not
  std::string_view maxIter;       // the iteration limit box
  std::string_view tolerance;     // the residual tolerance box
  bool trace;                     // "Show intermediate results"
};

// Reads the boxes (texts that are no number take their defaults), runs the
// solver on the model's system and appends the report to `memo`. A
// floating-point error ends it with rtl::FloatError, the lines so far kept.
void SolveAndReport(const SolveSetup& setup, rtl::LineList& memo);

// The number of decimals of the solution line for a tolerance: minus the
// truncated base-10 logarithm, or 2 where that is outside 0 to 18 or the
// tolerance has no logarithm.
int SolutionDecimals(long double tolerance);

// "  X = 1.5175  Y = 1.3028"
std::string SolutionLine(int N, const long double* x, int decimals);
