#include "model/QuietSolve.h"

#include <cassert>

#include "model/QuadraticFastPath.h"
#include "numeric/MethodsGeneral.h"
#include "numeric/NewtonCore.h"
#include "numeric/NewtonStep.h"

namespace {

// The snapshot that EvalThreadSnapshot evaluates on this thread: an
// evaluator takes no context of its own.
thread_local const QuadraticSnapshot* threadSystem = nullptr;

// The iteration core itself on the snapshot, by the method, with no
// observer but the caller's stop request; it shows nothing, and its error is
// caught.
template <class Observer>
QuietResult GeneralSolve(const QuadraticSnapshot& system, const SolveMethod& how, int n, const TVector& start,
                         int maxIter, long double tol, Observer& observer) {
  QuietResult result;
  result.X = start;
  const auto evaluate = [&system](int, const TVector& X, TVector& F, TMatrix& J) { EvaluateSnapshot(system, X, F, J); };
  const auto residuals = [&system](int, const TVector& X, TVector& F) { SnapshotResiduals(system, X, F); };
  using Eval = decltype(evaluate);
  using Residuals = decltype(residuals);
  NewtonRun run;
  try {
    switch (how.kind) {
      case MethodKind::Newton: {
        GeneralNewton<Eval> method(n, result.X, evaluate);
        RunNewton(method, maxIter, tol, observer, run);
        break;
      }
      case MethodKind::Damped: {
        GeneralDamped<Eval> method(n, result.X, evaluate, how.lambda);
        RunNewton(method, maxIter, tol, observer, run);
        break;
      }
      case MethodKind::LineSearch: {
        GeneralLineSearch<Eval, Residuals> method(n, result.X, evaluate, residuals);
        RunNewton(method, maxIter, tol, observer, run);
        break;
      }
      case MethodKind::Broyden: {
        GeneralBroyden<Eval, Residuals> method(n, result.X, evaluate, residuals);
        RunNewton(method, maxIter, tol, observer, run);
        break;
      }
    }
  } catch (const rtl::FloatError& error) {
    run.outcome = SolveOutcome::FloatError;
    result.error = rtl::FloatErrorKindOf(error);
  }
  result.outcome = run.outcome;
  result.iterations = run.iterations;
  return result;
}

QuietResult GeneralSolve(const QuadraticSnapshot& system, const SolveMethod& method, int n, const TVector& start,
                         int maxIter, long double tol, SolveControl* control) {
  if (control == nullptr) {
    NewtonObserver none;
    return GeneralSolve(system, method, n, start, maxIter, tol, none);
  }
  StopWatch watch(*control);
  return GeneralSolve(system, method, n, start, maxIter, tol, watch);
}

}  // namespace

namespace {

template <int N>
void SnapshotResidualsOf(const QuadraticSnapshot& s, const TVector& X, TVector& F) {
  if (HasCrossTerms(N, s))
    QuadraticResiduals<N, true>(s, X.e, F.e);
  else
    QuadraticResiduals<N>(s, X.e, F.e);
}

template <int N>
void EvaluateSnapshotOf(const QuadraticSnapshot& s, const TVector& X, TVector& F, TMatrix& J) {
  if (HasCrossTerms(N, s))
    EvaluateQuadratics<N, true>(s, X, F, J);
  else
    EvaluateQuadratics<N>(s, X, F, J);
}

}  // namespace

void SnapshotResiduals(const QuadraticSnapshot& s, const TVector& X, TVector& F) {
  switch (s.n) {
    case 1: return SnapshotResidualsOf<1>(s, X, F);
    case 2: return SnapshotResidualsOf<2>(s, X, F);
    case 3: return SnapshotResidualsOf<3>(s, X, F);
    case 4: return SnapshotResidualsOf<4>(s, X, F);
  }
}

void EvaluateSnapshot(const QuadraticSnapshot& s, const TVector& X, TVector& F, TMatrix& J) {
  switch (s.n) {
    case 1: return EvaluateSnapshotOf<1>(s, X, F, J);
    case 2: return EvaluateSnapshotOf<2>(s, X, F, J);
    case 3: return EvaluateSnapshotOf<3>(s, X, F, J);
    case 4: return EvaluateSnapshotOf<4>(s, X, F, J);
  }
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

void ResidualsThreadSnapshot(int N, const TVector& X, TVector& F) {
  assert(threadSystem != nullptr && N == threadSystem->n);
  (void)N;
  SnapshotResiduals(*threadSystem, X, F);
}

QuadraticSnapshot TakeSnapshot(int n) {
  QuadraticSnapshot s;
  s.n = n < 1 ? 1 : (n > kMaxVars ? kMaxVars : n);
  for (int i = 0; i < s.n; ++i) {
    for (int j = 0; j < s.n; ++j) {
      s.quad[i][j] = QuadCoef.e[i][j];
      s.lin[i][j] = LinCoef.e[i][j];
    }
    s.cons[i] = ConstCoef.e[i];
    for (int p = 0; p < kCrossPairs; ++p)
      if (CrossPairUsed(s.n, p)) s.cross[i][p] = CrossCoef.e[i][p];
  }
  return s;
}

namespace {

// The quiet result of a fast run into `result`, or of the general path when
// the fast one declined or found a flag raised. X is made without clearing:
// the fast path wrote its first n elements, and the rest are written here.
void TakeFastResult(const FastResult& fast, QuietResult& result, const QuadraticSnapshot& system,
                    const SolveMethod& method, int n, const TVector& start, int maxIter, long double tol,
                    SolveControl* control) {
  if (fast.declined) {
    result = GeneralSolve(system, method, n, start, maxIter, tol, control);
    return;
  }
  if (fast.flagged) {
    // The error lies in the iterations already made, so the rerun reaches
    // it whatever is asked of the caller's control meanwhile.
    result = GeneralSolve(system, method, n, start, maxIter, tol, nullptr);
    if (control != nullptr) {
      control->begun.store(result.iterations, std::memory_order_relaxed);
      control->stopped = false;
    }
    return;
  }
  result.outcome = fast.outcome;
  if (fast.outcome == SolveOutcome::Stopped) control->stopped = true;
  for (int i = n; i < kMaxDim; ++i) result.X.e[i] = start.e[i];
  result.iterations = fast.iterations;
}

int ClampedSize(const QuadraticSnapshot& system) {
  assert(system.n <= kMaxVars);
  return system.n > kMaxVars ? kMaxVars : system.n;
}

QuadraticRows RowsOf(const QuadraticSnapshot& system) {
  return {&system.quad[0][0], &system.lin[0][0], system.cons, kMaxVars, &system.cross[0][0]};
}

}  // namespace

QuietResult QuietSolve(const QuadraticSnapshot& system, const TVector& start, int maxIter, long double tol,
                       SolveControl* control) {
  const int n = ClampedSize(system);
  QuietResult result{.X = TVector(Uninitialized{})};
  const FastResult fast = FastQuadraticSolve(n, RowsOf(system), start.e, maxIter, tol, control, result.X.e);
  TakeFastResult(fast, result, system, SolveMethod{}, n, start, maxIter, tol, control);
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
  TakeFastResult(fast, result, system, SolveMethod{}, n, start, maxIter, tol, control);
  return result;
}

QuietResult QuietSolve(const PreparedSnapshot& prepared, const SolveMethod& method, const TVector& start,
                       int maxIter, long double tol, SolveControl* control) {
  const QuadraticSnapshot& system = prepared.system;
  const int n = ClampedSize(system);
  QuietResult result{.X = TVector(Uninitialized{})};
  const FastResult fast =
      FastQuadraticSolve(prepared.fast, RowsOf(system), method, start.e, maxIter, tol, control, result.X.e);
  TakeFastResult(fast, result, system, method, n, start, maxIter, tol, control);
  return result;
}

QuietResult GeneralQuietSolve(const QuadraticSnapshot& system, const SolveMethod& method, const TVector& start,
                              int maxIter, long double tol, SolveControl* control) {
  return GeneralSolve(system, method, ClampedSize(system), start, maxIter, tol, control);
}
