#pragma once
// The pieces of a Newton iteration that NewtonMulti and the iteration
// records make alike: the move by the step and the convergence test.

#include <cmath>

#include "numeric/UMatrix.h"
#include "rtl/FloatErrors.h"

// X[i] := X[i] + dX[i] for i = 1 .. N, and where a component overflows, X is
// left as that error found it: the components before it moved, it and the
// rest did not, and the error is thrown. The flags are low on entry.
inline void MoveByStep(int n, TVector& X, const TVector& dX) {
  long double moved[kMaxDim];
  for (int i = 0; i < n; ++i) {
    moved[i] = X.e[i] + dX.e[i];
    rtl::ComputedBeforeCheck(moved[i]);
  }
  if (rtl::FloatErrorPending()) {
    rtl::ClearFloatErrors();
    for (int i = 0; i < n; ++i) {
      const long double next = X.e[i] + dX.e[i];
      rtl::ComputedBeforeCheck(next);
      rtl::CheckFloatErrors();
      X.e[i] = next;
    }
  }
  for (int i = 0; i < n; ++i) X.e[i] = moved[i];
}

// Every residual within the tolerance (a NaN never is).
inline bool WithinTolerance(int n, const TVector& F, long double Tol) {
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(F.e[i]) <= Tol)) return false;
  return true;
}
