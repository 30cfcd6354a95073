#include "model/QuietSolve.h"

#include <cmath>

namespace {

// The evaluator's arithmetic in its order: square term, running sum, linear
// term; the Jacobian as 2a * x + b.
void Evaluate(const QuadraticSnapshot& s, const TVector& X, TVector& F, TMatrix& J) {
  for (int i = 0; i < s.n; ++i) {
    long double f = s.cons[i];
    for (int j = 0; j < s.n; ++j) f = ((s.quad[i][j] * X.e[j]) * X.e[j] + f) + s.lin[i][j] * X.e[j];
    F.e[i] = f;
  }
  for (int i = 0; i < s.n; ++i)
    for (int j = 0; j < s.n; ++j) J.e[i][j] = (s.quad[i][j] * 2) * X.e[j] + s.lin[i][j];
}

bool WithinTolerance(int n, const TVector& F, long double tol) {
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(F.e[i]) <= tol)) return false;
  return true;
}

}  // namespace

QuadraticSnapshot TakeSnapshot(int n) {
  QuadraticSnapshot s;
  s.n = n < 1 ? 1 : (n > kMaxVars ? kMaxVars : n);
  for (int i = 0; i < s.n; ++i) {
    for (int j = 0; j < s.n; ++j) {
      s.quad[i][j] = QuadCoef.e[i][j];
      s.lin[i][j] = LinCoef.e[i][j];
    }
    s.cons[i] = ConstCoef.e[i];
  }
  return s;
}

QuietResult QuietSolve(const QuadraticSnapshot& system, const TVector& start, int maxIter,
                       long double tol, SolveControl* control) {
  QuietResult result;
  result.X = start;
  const int n = system.n;
  TVector F;
  TMatrix J;
  TVector next{Uninitialized{}};
  bool converged = false;
  int k = 0;
  rtl::ClearFloatErrors();
  do {
    if (control != nullptr) {
      if (control->stopRequested.load(std::memory_order_relaxed)) {
        control->stopped = true;
        result.outcome = SolveOutcome::Stopped;
        result.iterations = k;
        return result;
      }
      control->begun.store(k + 1, std::memory_order_relaxed);
    }
    ++k;
    Evaluate(system, result.X, F, J);
    next = result.X;
    const std::uint8_t code = InvertAndStep(n, J, F, nullptr, nullptr, &next);
    if (rtl::FloatErrorPending()) {
      try {
        rtl::ThrowPendingFloatError();
      } catch (const rtl::FloatError& error) {
        result.error = rtl::FloatErrorKindOf(error);
      }
      result.outcome = SolveOutcome::FloatError;
      result.iterations = k;
      return result;
    }
    if (code != kInverted) {
      result.outcome = SolveOutcome::Singular;
      result.iterations = k;
      return result;
    }
    result.X = next;
    converged = WithinTolerance(n, F, tol);
  } while (!converged && k < maxIter);
  result.outcome = converged ? SolveOutcome::Solved : SolveOutcome::LimitReached;
  result.iterations = k;
  return result;
}
