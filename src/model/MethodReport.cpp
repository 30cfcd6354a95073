#include "model/MethodReport.h"

#include <algorithm>

#include "model/QuietSolve.h"
#include "numeric/MethodSolve.h"
#include "rtl/NumberText.h"

namespace {

// What follows the trace at most: the outcome, the title and the solution.
constexpr std::int64_t kOutcomeLines = 3;
// The lines before the trace: the method's and the hyphens.
constexpr std::int64_t kHeadLines = 2;

std::string Counted(std::string_view before, int count, std::string_view after = {}) {
  return std::string(before) + rtl::FormatInt(count) + std::string(after);
}

}  // namespace

std::string MethodLine(const SolveMethod& method) {
  std::string line = std::string("Method: ") + MethodName(method.kind);
  if (method.kind == MethodKind::Damped) line += ", lambda = " + rtl::FormatGeneral(method.lambda);
  return line;
}

bool MethodSolveAndReport(const SolveSetup& setup, const SolveMethod& method, rtl::LineList& memo) {
  const SolveInputs inputs = ReadSolveInputs(setup);
  const QuadraticSnapshot system = TakeSnapshot(setup.N);
  const int n = system.n;
  memo.Append(MethodLine(method));
  memo.Append("-----------------------------");

  SolveControl control;
  control.traceLineLimit = std::max<std::int64_t>(setup.lineRoom - kHeadLines - kOutcomeLines, 0);
  TVector x = inputs.start;
  NewtonRun run;
  {
    const ThreadSnapshot evaluated(system);
    MethodMulti(n, inputs.maxIter, x, inputs.tol, method, setup.trace ? &memo : nullptr, EvalThreadSnapshot,
                ResidualsThreadSnapshot, run, &control);
  }

  const int k = run.iterations;
  std::string outcome;
  switch (run.outcome) {
    case SolveOutcome::Solved: outcome = Counted("Solved in ", k, " iterations"); break;
    case SolveOutcome::LimitReached: outcome = Counted("Residual tolerance not met in ", k, " iterations"); break;
    case SolveOutcome::Singular:
      if (k < 2) {
        memo.Append("Singular matrix prevents finding solution");
        return false;
      }
      outcome = Counted("Singular matrix in iteration ", k, " prevents finding solution");
      break;
    case SolveOutcome::LineSearchFailed:
      outcome = Counted("Line search failed in iteration ", k, ": no step factor lowered the residuals enough");
      break;
    case SolveOutcome::BroydenVanished:
      outcome = Counted("Broyden update failed in iteration ", k, ": its denominator vanished");
      break;
    case SolveOutcome::Stopped:
    case SolveOutcome::FloatError:
      // Without a stop request only the trace's line cap stops the solve;
      // an error was thrown.
      outcome = Counted("Trace stopped: the results box is full after ", k, " iterations");
      break;
  }
  memo.Append(outcome);
  memo.Append("SOLUTION");
  memo.Append(SolutionLine(n, x.e, SolutionDecimals(inputs.tol)));
  return run.outcome == SolveOutcome::Solved;
}
