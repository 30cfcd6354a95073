#pragma once
// The fast path of the untraced quadratic solve (N = 1 to 4): NewtonMulti's
// results with EvalQuadratics, bit for bit, at a fraction of its cost. Its
// code lives in a translation unit of its own, which the build checks for
// SSE arithmetic and calls: it reads only the x87 flags, so it must do no
// arithmetic anywhere else.

#include <cstdint>

#include "numeric/SolveControl.h"

// Coefficients of equations 1 to n in the model's layout, indexed from 0:
// quad[i * stride + j], lin[i * stride + j] and cons[i].
struct QuadraticRows {
  const long double* quad;
  const long double* lin;
  const long double* cons;
  int stride;
};

enum class FastEnding : std::uint8_t {
  Converged,     // every residual within the tolerance
  LimitReached,  // the iteration limit ran out first
  Singular,      // the Jacobian could not be inverted (no message shown yet)
  Stopped,       // a stop was requested through the control
  Flagged,       // an error flag was raised: the general path, run again
                 // from the start, raises the error and leaves its point
  Declined,      // n is not 1 to 4, or an input is not finite: the general
                 // path makes the solve
};

struct FastResult {
  FastEnding ending;
  int iterations;  // iterations begun, except with Flagged and Declined
};

// The untraced solve of the n x n system from start (n leading values).
// Except with Flagged and Declined, `reached` receives the n values of the
// point reached and the control (if any) the exact count of iterations
// begun; with those two nothing is decided and nothing written, so
// `reached` may be `start` itself. Error flags raised before the
// call are lowered. Thread-safe; shows nothing and allocates nothing.
// The tolerance is passed by reference so that its bits can be read where it
// lies (an extended real copied through the x87 unit and read back as
// integers waits for the store).
FastResult FastQuadraticSolve(int n, const QuadraticRows& system, const long double* start, int maxIter,
                              const long double& tol, SolveControl* control, long double* reached) noexcept;
