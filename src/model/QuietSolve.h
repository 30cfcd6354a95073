#pragma once
// The untraced solve of a quadratic system for callers that run many of
// them, on any thread: over an immutable copy of the coefficients, showing no
// message and throwing nothing. From the same start, tolerance and limit it
// reaches exactly what NewtonMulti with EvalQuadratics reaches on the model
// the copy was taken from.

#include <cstdint>

#include "model/Quadratics.h"
#include "numeric/SolveControl.h"
#include "numeric/UMatrix.h"
#include "rtl/FloatErrors.h"

// The coefficients of equations 1 to n, in the model's layout, indexed from 0.
struct QuadraticSnapshot {
  int n = 0;  // 1 to 4
  long double quad[kMaxVars][kMaxVars] = {};
  long double lin[kMaxVars][kMaxVars] = {};
  long double cons[kMaxVars] = {};
};

// A copy of rows and columns 1 to n of the model (n brought into 1 to 4).
QuadraticSnapshot TakeSnapshot(int n);

enum class SolveOutcome : std::uint8_t {
  Solved,        // every residual within the tolerance
  LimitReached,  // the iteration limit ran out first
  Singular,      // the Jacobian could not be inverted ("Jacobian invverse calc failed")
  FloatError,    // a floating-point error ended the solve
  Stopped,       // a stop was requested through the control
};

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
