#include "numeric/UNewtonMulti.h"

#include "numeric/NewtonCore.h"
#include "numeric/NewtonStep.h"
#include "numeric/TraceWriter.h"
#include "rtl/FloatErrors.h"
#include "rtl/Messages.h"
#include "rtl/NumberText.h"

using trace_lines::Tracer;
using trace_lines::TraceWriter;

bool NewtonMulti(int N, int MaxIter, TVector& X, long double Tol, int& Iterations,
                 rtl::LineList* Trace, TEvalProc Eval, SolveControl* Control) {
  assert(N <= kMaxDim);
  const int n = N < 0 ? 0 : N;
  GeneralNewton<TEvalProc> method(N, X, Eval);
  NewtonRun run;
  if (Trace != nullptr) {
    const Tracer trace(Trace, n);
    TraceWriter writer(trace, n, Control);
    RunNewton(method, MaxIter, Tol, writer, run);
  } else if (Control != nullptr) {
    StopWatch watch(*Control);
    RunNewton(method, MaxIter, Tol, watch, run);
  } else {
    NewtonObserver none;
    RunNewton(method, MaxIter, Tol, none, run);
  }
  if (run.outcome == SolveOutcome::Singular) rtl::ShowMessage(kJacobianFailedText);
  Iterations = run.iterations;
  return run.outcome == SolveOutcome::Solved;
}
