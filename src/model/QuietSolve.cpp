/*
 * Solves a snapshot of the quadratic system without showing messages, reporting the ending as a
 * value. Both QuietSolve overloads run the fast path first and pass its ending to TakeFastResult,
 * which either completes the result or repeats the solve through GeneralSolve. That fallback runs
 * NewtonMulti, whose evaluator has no context parameter, so a ThreadSnapshot must be alive on the
 * same thread to say which system is meant. Snapshots are passed by reference and must outlive the
 * call.
 */
#include "model/QuietSolve.h"

#include <cassert>
#include <string_view>

#include "model/QuadraticFastPath.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/Messages.h"

namespace {

// The snapshot that EvalThreadSnapshot evaluates on this thread: an
// evaluator takes no context of its own.
thread_local const QuadraticSnapshot* threadSystem = nullptr;

// The count matters only as zero or not: it is how GeneralSolve tells a singular Jacobian from an
// exhausted limit, since NewtonMulti returns false for both.
struct CountedMessages : rtl::MessageHandler {
  int shown = 0;
  void ShowMessage(std::string_view) override { ++shown; }
};

// NewtonMulti itself on the snapshot, with its message counted instead of
// shown and its error caught; `control` counts the iterations begun.
QuietResult GeneralSolve(const QuadraticSnapshot& system, int n, const TVector& start, int maxIter, long double tol,
                         SolveControl& control) {
  QuietResult result;
  result.X = start;
  CountedMessages messages;
  const rtl::ThreadMessageRedirect redirect(&messages);
  const ThreadSnapshot evaluated(system);
  try {
    int iterations = 0;
    // Iterates on result.X in place, so the point reached so far survives a throw.
    const bool solved = NewtonMulti(n, maxIter, result.X, tol, iterations, nullptr, EvalThreadSnapshot, &control);
    result.iterations = iterations;
    // The order of the tests decides: a stop also returns false, so it is ruled out before the
    // message count is consulted.
    result.outcome = solved             ? SolveOutcome::Solved
                     : control.stopped  ? SolveOutcome::Stopped
                     : messages.shown   ? SolveOutcome::Singular
                                        : SolveOutcome::LimitReached;
  } catch (const rtl::FloatError& error) {
    result.outcome = SolveOutcome::FloatError;
    result.error = rtl::FloatErrorKindOf(error);
    // A throw skips the copy from the local count above, so the number comes from the control
    // instead.
    result.iterations = control.begun.load(std::memory_order_relaxed);
  }
  return result;
}

}  // namespace

void SnapshotResiduals(const QuadraticSnapshot& s, const TVector& X, TVector& F) {
  for (int i = 0; i < s.n; ++i) {
    long double f = s.cons[i];
    // With quad 3, lin 1, X 2 and a constant of -5, this gives 12, then 7, then 9. Regrouping the
    // terms could change the rounding and break the exact match with EvalQuadratics.
    for (int j = 0; j < s.n; ++j) f = ((s.quad[i][j] * X.e[j]) * X.e[j] + f) + s.lin[i][j] * X.e[j];
    F.e[i] = f;
  }
}

void EvaluateSnapshot(const QuadraticSnapshot& s, const TVector& X, TVector& F, TMatrix& J) {
  SnapshotResiduals(s, X, F);
  for (int i = 0; i < s.n; ++i)
    for (int j = 0; j < s.n; ++j) J.e[i][j] = (s.quad[i][j] * 2) * X.e[j] + s.lin[i][j];
}

// Keeps the previous pointer so that nested instances restore it in reverse order; only the
// address is stored, so the system must outlive this object.
ThreadSnapshot::ThreadSnapshot(const QuadraticSnapshot& system) noexcept : outer_(threadSystem) {
  threadSystem = &system;
}

ThreadSnapshot::~ThreadSnapshot() { threadSystem = outer_; }

void EvalThreadSnapshot(int N, const TVector& X, TVector& F, TMatrix& J) {
  assert(threadSystem != nullptr && N == threadSystem->n);
  (void)N;
  EvaluateSnapshot(*threadSystem, X, F, J);
}

QuadraticSnapshot TakeSnapshot(int n) {
  QuadraticSnapshot s;
  // A size of 0 becomes 1 and 7 becomes 4, which keeps the loops below inside the snapshot's
  // arrays.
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

namespace {

// The quiet result of a fast run into `result`, or of the general path when
// the fast one declined or found a flag raised. X is made without clearing:
// the fast path wrote its first n elements, and the rest are written here.
void TakeFastResult(const FastResult& fast, QuietResult& result, const QuadraticSnapshot& system, int n,
                    const TVector& start, int maxIter, long double tol, SolveControl* control) {
  switch (fast.ending) {
    case FastEnding::Converged: result.outcome = SolveOutcome::Solved; break;
    case FastEnding::LimitReached: result.outcome = SolveOutcome::LimitReached; break;
    case FastEnding::Singular: result.outcome = SolveOutcome::Singular; break;
    case FastEnding::Stopped:
      result.outcome = SolveOutcome::Stopped;
      control->stopped = true;
      break;
    case FastEnding::Declined: {
      // Stands in when the caller gave no control, because GeneralSolve needs one to count
      // iterations.
      SolveControl counting;
      result = GeneralSolve(system, n, start, maxIter, tol, control != nullptr ? *control : counting);
      return;
    }
    case FastEnding::Flagged: {
      // The error lies in the iterations already made, so the rerun reaches
      // it whatever is asked of the caller's control meanwhile.
      SolveControl again;
      result = GeneralSolve(system, n, start, maxIter, tol, again);
      if (control != nullptr) {
        // Carries the rerun's count and stop state back, so the caller's control agrees with the
        // result returned.
        control->begun.store(again.begun.load(std::memory_order_relaxed), std::memory_order_relaxed);
        control->stopped = again.stopped;
      }
      return;
    }
  }
  // For n = 2 this fills e[2] onwards from the start. The two rerun cases return earlier because
  // they replace the whole result, X included.
  for (int i = n; i < kMaxDim; ++i) result.X.e[i] = start.e[i];
  result.iterations = fast.iterations;
}

int ClampedSize(const QuadraticSnapshot& system) {
  assert(system.n <= kMaxVars);
  return system.n > kMaxVars ? kMaxVars : system.n;
}

// The result points into the snapshot, so it must not outlive it. Rows lie kMaxVars elements apart
// even when n is smaller.
QuadraticRows RowsOf(const QuadraticSnapshot& system) {
  return {&system.quad[0][0], &system.lin[0][0], system.cons, kMaxVars};
}

}  // namespace

QuietResult QuietSolve(const QuadraticSnapshot& system, const TVector& start, int maxIter, long double tol,
                       SolveControl* control) {
  const int n = ClampedSize(system);
  QuietResult result{.X = TVector(Uninitialized{})};
  const FastResult fast = FastQuadraticSolve(n, RowsOf(system), start.e, maxIter, tol, control, result.X.e);
  TakeFastResult(fast, result, system, n, start, maxIter, tol, control);
  return result;
}

PreparedSnapshot PrepareSnapshot(const QuadraticSnapshot& system) {
  PreparedSnapshot prepared;
  prepared.system = system;
  // Built from the copy just stored, so the prepared form and the system kept beside it describe
  // the same coefficients.
  prepared.fast = PrepareQuadratics(ClampedSize(system), RowsOf(prepared.system));
  return prepared;
}

QuietResult QuietSolve(const PreparedSnapshot& prepared, const TVector& start, int maxIter, long double tol,
                       SolveControl* control) {
  const QuadraticSnapshot& system = prepared.system;
  const int n = ClampedSize(system);
  QuietResult result{.X = TVector(Uninitialized{})};
  const FastResult fast =
      FastQuadraticSolve(prepared.fast, RowsOf(system), start.e, maxIter, tol, control, result.X.e);
  TakeFastResult(fast, result, system, n, start, maxIter, tol, control);
  return result;
}
