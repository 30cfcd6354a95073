#include "model/NewtonQuadratics.h"

#include "model/QuadraticFastPath.h"
#include "model/Quadratics.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/Messages.h"

namespace {

// The general path again from the start, after the fast one found an error
// flag raised. The error lies in the iterations already made, so the rerun
// reaches it whatever is asked of the caller's control meanwhile; what it
// counts is passed on.
bool RunAgain(int N, int MaxIter, TVector& X, long double Tol, int& Iterations, SolveControl* Control) {
  if (Control == nullptr) return NewtonMulti(N, MaxIter, X, Tol, Iterations, nullptr, EvalQuadratics);
  SolveControl again;
  struct PassOn {
    SolveControl& from;
    SolveControl& to;
    ~PassOn() {
      to.begun.store(from.begun.load(std::memory_order_relaxed), std::memory_order_relaxed);
      to.stopped = from.stopped;
    }
  } passOn{again, *Control};
  return NewtonMulti(N, MaxIter, X, Tol, Iterations, nullptr, EvalQuadratics, &again);
}

}  // namespace

bool NewtonQuadratics(int N, int MaxIter, TVector& X, long double Tol, int& Iterations, rtl::LineList* Trace,
                      SolveControl* Control) {
  if (Trace != nullptr || N < 1 || N > kMaxVars)
    return NewtonMulti(N, MaxIter, X, Tol, Iterations, Trace, EvalQuadratics, Control);

  const QuadraticRows rows{&QuadCoef.e[0][0], &LinCoef.e[0][0], ConstCoef.e, kMaxDim};
  const FastResult fast = FastQuadraticSolve(N, rows, X.e, MaxIter, Tol, Control, X.e);
  if (fast.ending == FastEnding::Declined)
    return NewtonMulti(N, MaxIter, X, Tol, Iterations, nullptr, EvalQuadratics, Control);
  if (fast.ending == FastEnding::Flagged) return RunAgain(N, MaxIter, X, Tol, Iterations, Control);

  Iterations = fast.iterations;
  switch (fast.ending) {
    case FastEnding::Converged: return true;
    case FastEnding::Singular: rtl::ShowMessage(kJacobianFailedText); return false;
    case FastEnding::Stopped: Control->stopped = true; return false;
    default: return false;
  }
}
