#pragma once
// A solve by any of the methods, traced or not, as NewtonMulti makes
// Newton-Raphson's: for the command line's --method. NewtonMulti stays the
// Solve command's solver.

#include "numeric/SolveControl.h"
#include "numeric/SolveMethod.h"
#include "numeric/SolveOutcome.h"
#include "numeric/UMatrix.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/LineList.h"

// The residuals alone, as TEvalProc gives them: for the points at which a
// method wants no Jacobian.
using TResidualsProc = void (*)(int N, const TVector& X, TVector& F);

inline constexpr const char* kBroydenMatrixTitle = "Broyden matrix (approximate Jacobian)";

// From X by `Method` with the limit, the tolerance and the outcomes of
// NewtonMulti, and the method's own. Shows no message; a floating-point error
// throws rtl::FloatError as NewtonMulti's does, with `Run.iterations` the
// iteration it was raised in. With a trace box each iteration writes
// NewtonMulti's lines and the method's own numbers (lambda, the halvings,
// Broyden's matrix). A control acts as for NewtonMulti.
void MethodMulti(int N, int MaxIter, TVector& X, long double Tol, const SolveMethod& Method, rtl::LineList* Trace,
                 TEvalProc Eval, TResidualsProc Residuals, NewtonRun& Run, SolveControl* Control = nullptr);
