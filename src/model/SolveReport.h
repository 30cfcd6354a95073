#pragma once
// The Solve command's run and report, below the equation listing: the line
// of hyphens, the trace when asked for, the outcome and the solution line.

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "numeric/UMatrix.h"
#include "rtl/LineList.h"

struct SolveSetup {
  int N;                          // the variable count in use, 1 to 4
  std::string_view start[4];      // the X, Y, Z and W boxes, hidden or not
  std::string_view maxIter;       // the iteration limit box
  std::string_view tolerance;     // the residual tolerance box
  bool trace;                     // "Show intermediate results"
  // The most lines the report may add to the results box. A trace that
  // would pass it ends at an iteration's end, with a line that says so.
  std::int64_t lineRoom = std::numeric_limits<std::int64_t>::max();
};

// The numbers a Solve takes from the boxes: a text that is no number takes
// its box's default (start 1, 2, 1, 2; limit 0; tolerance 0.0001).
struct SolveInputs {
  TVector start;  // entries 1 to 4
  int maxIter = 0;
  long double tol = 0;
};
SolveInputs ReadSolveInputs(const SolveSetup& setup);

struct SolveRunState;

// A Solve whose solver runs on a worker thread, over a copy of the model's
// system taken at the start, while the thread that started it writes the
// report. That thread serves the worker: the trace reaches `memo` in order,
// the solver's message is shown through that thread's message hook at its
// point in the run (the worker waits until the box is closed), and a
// floating-point error or an allocation failure that ended the solve is
// thrown there, after every line written before it.
class SolveRun {
 public:
  static constexpr long kAllLines = std::numeric_limits<long>::max();

  // Reads the boxes (texts that are no number take their defaults), appends
  // the line of hyphens and starts the worker.
  SolveRun(const SolveSetup& setup, rtl::LineList& memo);
  // A run given up before its end stops the worker and waits for it.
  ~SolveRun();
  SolveRun(const SolveRun&) = delete;
  SolveRun& operator=(const SolveRun&) = delete;

  // Waits up to `wait` for the worker to have something for this thread,
  // passes on up to about `maxLines` of its trace lines (all of them ahead of
  // its message or its end), shows its message, and once the solve has
  // ended appends the outcome. True when the report is complete.
  bool Serve(std::chrono::nanoseconds wait, long maxLines = kAllLines);

  // The solve ends at its next check, and the report says it was stopped.
  void RequestStop();
  // The iterations begun so far, and the limit (a limit below 1 counts as 1).
  int Begun() const;
  int Limit() const;
  // Once the report is complete: whether the system was solved.
  bool Solved() const;

 private:
  void AppendOutcome();

  std::unique_ptr<SolveRunState> state_;
  rtl::LineList& memo_;
  std::thread worker_;
  bool reported_ = false;
};

// The whole run on the calling thread's behalf, to its end; true when the
// system was solved.
bool SolveAndReport(const SolveSetup& setup, rtl::LineList& memo);

// The number of decimals of the solution line for a tolerance: minus the
// truncated base-10 logarithm, or 2 where that is outside 0 to 18 or the
// tolerance has no logarithm.
int SolutionDecimals(long double tolerance);

// "  X = 1.5175  Y = 1.3028"
std::string SolutionLine(int N, const long double* x, int decimals);
