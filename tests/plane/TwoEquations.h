#pragma once
// Systems of two equations written row by row, for the plane's tests.

#include "model/QuietSolve.h"

// a1 X^2 + b1 X + a2 Y^2 + b2 Y + k for each of the two equations.
inline QuadraticSnapshot System2(const long double (&e1)[5], const long double (&e2)[5]) {
  QuadraticSnapshot s;
  s.n = 2;
  const long double* rows[2] = {e1, e2};
  for (int i = 0; i < 2; ++i) {
    s.quad[i][0] = rows[i][0];
    s.lin[i][0] = rows[i][1];
    s.quad[i][1] = rows[i][2];
    s.lin[i][1] = rows[i][3];
    s.cons[i] = rows[i][4];
  }
  return s;
}
