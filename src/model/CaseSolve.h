#pragma once
// Solving a case file without a window: the lines that loading the file and
// then pressing Solve leave in the results box, and the texts of the boxes
// the window would show on the way, which go to the message hook.

#include <optional>
#include <string>
#include <string_view>

#include "model/CaseInputs.h"
#include "model/ResultsBox.h"
#include "numeric/SolveMethod.h"
#include "rtl/LineList.h"

// The outcome, which is also the exit status of a solve from the command line.
enum class CaseSolveStatus {
  Solved = 0,
  NotSolved = 1,   // the limit was reached or the Jacobian is singular
  Unreadable = 2,  // the file does not exist or cannot be read
  FloatError = 3,  // a floating-point error ended the solve
};

// Loads the case file at `path` (a full path: the messages name it) into the
// model, as the Load command loads it, and solves it as the Solve command
// does from the start texts `start` (the X, Y, Z and W boxes), with the trace
// when `trace` is set. `out` receives the equation listing and the report as
// they are made, at most `boxLines` of them: a trace that would pass them
// ends as it ends in a results box of that many lines. A floating-point
// error's text, with its full stop, goes to the message hook like every other
// message. A method other than Newton-Raphson is named in the report's first
// line, and its own failures are NotSolved.
CaseSolveStatus SolveCaseFile(const std::string& path, const std::string_view (&start)[4],
                              bool trace, rtl::LineList& out, std::int64_t boxLines = kResultsBoxLines,
                              const SolveMethod& method = {});

// Loads the case file at `path` into the model as SolveCaseFile does, with
// its messages, and gives what the main window would publish after loading
// it with the start texts `start`: `label` names the case as the window's
// label does ("Current case: NAME"). None when the file cannot be read.
std::optional<CaseInputs> LoadCaseInputs(const std::string& path, const std::string& label,
                                         const std::string_view (&start)[4]);
