#pragma once
// The multivariate Newton-Raphson solver.

#include <cstdint>

#include "numeric/UMatrix.h"
#include "rtl/LineList.h"

// The system to solve: stores f_i(X) in F[i] and the partial derivative of
// f_i with respect to x_j in J[i, j], for i, j = 1 .. N. It gets a copy of the
// point, so it cannot move the solver's.
using TEvalProc = void (*)(int N, TVector X, TVector& F, TMatrix& J);

inline constexpr const char* kJacobianFailedText = "Jacobian invverse calc failed";

// Iterates from X until every residual is within Tol (true), MaxIter
// iterations have been made (false; a MaxIter below 1 acts as 1) or the
// Jacobian cannot be inverted (false, after the message box). X holds the last
// point reached, Iterations the number of iterations begun. With a trace box,
// every iteration appends its trace there.
//
// A floating-point error in the evaluator or the solver's own arithmetic
// throws rtl::FloatError at that point; X keeps what the steps before it
// wrote, Iterations is not set, and the trace lines appended so far stay.
bool NewtonMulti(int N, int MaxIter, TVector& X, long double Tol, int& Iterations,
                 rtl::LineList* Trace, TEvalProc Eval);
