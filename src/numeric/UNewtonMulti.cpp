#include "numeric/UNewtonMulti.h"

#include "numeric/NewtonCore.h"
#include "numeric/NewtonStep.h"
#include "numeric/TraceWriter.h"
#include "rtl/FloatErrors.h"
#include "rtl/Messages.h"
#include "rtl/NumberText.h"

bool NewtonMulti(int N, int MaxIter, TVector& X, long double Tol, int& Iterations,
                 rtl::LineList* Trace, TEvalProc Eval, SolveControl* Control) {
  assert(N <= kMaxDim);
  const int n = N < 0 ? 0 : N;
  GeneralNewton<TEvalProc> method(N, X, Eval);
  NewtonRun run;
  trace_lines::RunObserved(method, MaxIter, Tol, Trace, n, Control, run);
  if (run.outcome == SolveOutcome::Singular) rtl::ShowMessage(kJacobianFailedText);
  Iterations = run.iterations;
  return run.outcome == SolveOutcome::Solved;
}
