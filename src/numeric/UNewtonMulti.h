#pragma once
// The multivariate Newton-Raphson solver.

#include <cstdint>

#include "numeric/SolveControl.h"
#include "numeric/UMatrix.h"
#include "rtl/LineList.h"

// The system to solve: stores f_i(X) in F[i] and the partial derivative of
// f_i with respect to x_j in J[i, j], for i, j = 1 .. N. The point is read
// only, so the evaluator cannot move the solver's; it is not copied, since a
// copy of 10 extended reals per call costs more than a small system's
// arithmetic. F and J start at zero (their leading N entries and N x N block)
// and are not cleared between calls: what the evaluator leaves alone keeps
// the value it had after the previous call.
using TEvalProc = void (*)(int N, const TVector& X, TVector& F, TMatrix& J);

inline constexpr const char* kJacobianFailedText = "Jacobian invverse calc failed";

// Iterates from X until every residual is within Tol (true), MaxIter
// iterations have been made (false; a MaxIter below 1 acts as 1) or the
// Jacobian cannot be inverted (false, after the message box). X holds the last
// point reached, Iterations the number of iterations begun. With a trace box,
// every iteration appends its trace there.
//
// A floating-point error in the evaluator or the solver's own arithmetic
// throws rtl::FloatError at that point; X keeps what the steps before it
// wrote (the point the iteration started from, or, when moving X overflows,
// that point with the components before the overflowing one moved), with or
// without a trace. Iterations is not set, and the trace lines appended so far
// stay.
//
// With a control, the solve publishes the iterations begun and, when a stop
// is requested, ends before its next iteration: false, Control->stopped set,
// Iterations the iterations begun and X the point reached. A traced solve
// ends the same way, with Control->traceFull set, before an iteration whose
// lines could pass Control->traceLineLimit.
bool NewtonMulti(int N, int MaxIter, TVector& X, long double Tol, int& Iterations,
                 rtl::LineList* Trace, TEvalProc Eval, SolveControl* Control = nullptr);
