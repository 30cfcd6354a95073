#pragma once
// The untraced solve of a quadratic system for callers that run many of
// them, on any thread: over an immutable copy of the coefficients, showing no
// message and throwing nothing. From the same start, tolerance and limit it
// reaches exactly what NewtonMulti with EvalQuadratics reaches on the model
// the copy was taken from.

#include <cstdint>

#include "model/QuadraticFastPath.h"
#include "model/Quadratics.h"
#include "numeric/SolveControl.h"
#include "numeric/SolveMethod.h"
#include "numeric/SolveOutcome.h"
#include "numeric/UMatrix.h"
#include "rtl/FloatErrors.h"

// The coefficients of equations 1 to n, in the model's layout, indexed from 0.
struct QuadraticSnapshot {
  int n = 0;  // 1 to 4
  long double quad[kMaxVars][kMaxVars] = {};
  long double lin[kMaxVars][kMaxVars] = {};
  long double cons[kMaxVars] = {};
  long double cross[kMaxVars][kCrossPairs] = {};  // pairs of the first n unknowns; the others 0

  bool operator==(const QuadraticSnapshot&) const = default;
};

// A copy of rows and columns 1 to n of the model (n brought into 1 to 4).
QuadraticSnapshot TakeSnapshot(int n);

// EvalQuadratics on a snapshot, operation for operation: the square term,
// the running sum, the linear term, the cross terms if any is not zero; the
// Jacobian as (2a) * x + b, then its cross terms.
void EvaluateSnapshot(const QuadraticSnapshot& system, const TVector& X, TVector& F, TMatrix& J);

// The residuals of EvaluateSnapshot alone, for callers that want no Jacobian.
void SnapshotResiduals(const QuadraticSnapshot& system, const TVector& X, TVector& F);

// NewtonMulti on a snapshot: an evaluator takes no context, so while one of
// these lives, EvalThreadSnapshot evaluates `system` on the calling thread.
class ThreadSnapshot {
 public:
  explicit ThreadSnapshot(const QuadraticSnapshot& system) noexcept;
  ~ThreadSnapshot();
  ThreadSnapshot(const ThreadSnapshot&) = delete;
  ThreadSnapshot& operator=(const ThreadSnapshot&) = delete;

 private:
  const QuadraticSnapshot* outer_;
};

// The evaluator, of the shape TEvalProc, of the calling thread's snapshot.
void EvalThreadSnapshot(int N, const TVector& X, TVector& F, TMatrix& J);
// Its residuals alone.
void ResidualsThreadSnapshot(int N, const TVector& X, TVector& F);

struct QuietResult {
  SolveOutcome outcome = SolveOutcome::LimitReached;
  rtl::FloatErrorKind error = rtl::FloatErrorKind::None;  // with FloatError
  // Iterations begun; with FloatError the iteration in which it was raised.
  int iterations = 0;
  // The point reached; after a floating-point error, what the steps before
  // it wrote.
  TVector X;
};

QuietResult QuietSolve(const QuadraticSnapshot& system, const TVector& start, int maxIter,
                       long double tol, SolveControl* control = nullptr);

// A snapshot with its coefficients looked at once, for many quiet solves of
// it: the fast path's form of them is decided and built here rather than in
// every solve. Copyable; holds no pointer into the snapshot it was taken from.
struct PreparedSnapshot {
  QuadraticSnapshot system;
  PreparedQuadratics fast;
};

PreparedSnapshot PrepareSnapshot(const QuadraticSnapshot& system);

// QuietSolve on the prepared snapshot's system, with the same results.
QuietResult QuietSolve(const PreparedSnapshot& prepared, const TVector& start, int maxIter, long double tol,
                       SolveControl* control = nullptr);

// QuietSolve by any method: the general methods' results, by the fast path
// where it takes the case. With Newton it is the solve above.
QuietResult QuietSolve(const PreparedSnapshot& prepared, const SolveMethod& method, const TVector& start,
                       int maxIter, long double tol, SolveControl* control = nullptr);

// The same by the general path alone: the yardstick of the fast one.
QuietResult GeneralQuietSolve(const QuadraticSnapshot& system, const SolveMethod& method, const TVector& start,
                              int maxIter, long double tol, SolveControl* control = nullptr);
