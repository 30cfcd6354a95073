#pragma once
// The default case, x^2 + y^2 - 4 = 0 and x^2 - y - 1 = 0, in the model, for
// the benchmarks of the solver and of the basin maps.

#include "model/Quadratics.h"

inline void LoadDefaultCase() {
  ClearModel();
  NbrVars = 2;
  const long double eq1[kCoeffColumns] = {1, 0, 1, 0, 1, 0, 1, 0, -4};
  const long double eq2[kCoeffColumns] = {1, 0, 0, -1, 1, 0, 1, 0, -1};
  SetModelRow(1, eq1);
  SetModelRow(2, eq2);
}
