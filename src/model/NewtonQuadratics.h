#pragma once
// The untraced Solve of a snapshot of the system: the same return value,
// iterations, point, errors and messages as NewtonMulti with EvalQuadratics
// on the model the snapshot was taken from, for every input, by the fast
// path.

#include "model/QuietSolve.h"
#include "numeric/SolveControl.h"
#include "numeric/UMatrix.h"

bool NewtonQuadratics(const QuadraticSnapshot& System, int MaxIter, TVector& X, long double Tol, int& Iterations,
                      SolveControl* Control = nullptr);
