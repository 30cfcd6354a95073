#include "model/NewtonQuadratics.h"

#include "numeric/UNewtonMulti.h"
#include "rtl/FloatErrors.h"
#include "rtl/Messages.h"

bool NewtonQuadratics(const QuadraticSnapshot& System, int MaxIter, TVector& X, long double Tol, int& Iterations,
                      SolveControl* Control) {
  // The quiet solve decides everything; what NewtonMulti would show or
  // throw is made from its outcome, with X and the count left as NewtonMulti
  // leaves them: an error leaves the count as it was.
  const QuietResult quiet = QuietSolve(System, X, MaxIter, Tol, Control);
  X = quiet.X;
  if (quiet.outcome == SolveOutcome::FloatError) throw rtl::FloatError(rtl::FloatErrorText(quiet.error));
  Iterations = quiet.iterations;
  switch (quiet.outcome) {
    case SolveOutcome::Solved: return true;
    case SolveOutcome::Singular: rtl::ShowMessage(kJacobianFailedText); return false;
    case SolveOutcome::FloatError:
    case SolveOutcome::LimitReached:
    case SolveOutcome::Stopped:
    // Endings of the other methods, which Newton-Raphson never reaches.
    case SolveOutcome::LineSearchFailed:
    case SolveOutcome::BroydenVanished: break;
  }
  return false;
}
