#pragma once
// NewtonMulti on the model's system: the same return value, iterations,
// point, errors and messages as NewtonMulti with EvalQuadratics, for every
// input. Without a trace box it takes the fast path.

#include "numeric/SolveControl.h"
#include "numeric/UMatrix.h"
#include "rtl/LineList.h"

bool NewtonQuadratics(int N, int MaxIter, TVector& X, long double Tol, int& Iterations, rtl::LineList* Trace,
                      SolveControl* Control = nullptr);
