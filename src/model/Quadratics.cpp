#include "model/Quadratics.h"

std::int32_t NbrVars = 2;
TMatrix QuadCoef;
TMatrix LinCoef;
TVector ConstCoef;

void ClearModel() {
  for (int i = 1; i <= kMaxDim; ++i) {
    ConstCoef[i] = 0;
    for (int j = 1; j <= kMaxDim; ++j) {
      QuadCoef(i, j) = 0;
      LinCoef(i, j) = 0;
    }
  }
}

void SetModelRow(int i, const long double (&row)[kCoeffColumns]) {
  for (int k = 1; k <= kMaxVars; ++k) {
    QuadCoef(i, k) = row[2 * k - 2];
    LinCoef(i, k) = row[2 * k - 1];
  }
  ConstCoef[i] = row[kCoeffColumns - 1];
}

void GetModelRow(int i, long double (&row)[kCoeffColumns]) {
  for (int k = 1; k <= kMaxVars; ++k) {
    row[2 * k - 2] = QuadCoef(i, k);
    row[2 * k - 1] = LinCoef(i, k);
  }
  row[kCoeffColumns - 1] = ConstCoef[i];
}

void EvalQuadratics(int N, const TVector& X, TVector& F, TMatrix& J) {
  // The order of operations is part of the result: the square term first,
  // then the running sum, then the linear term. The sums are kept in locals,
  // which hold the same 64-bit-significand values as the arrays, so that
  // each partial result is not stored to memory and read back.
  for (int i = 1; i <= N; ++i) {
    long double f = ConstCoef[i];
    for (int j = 1; j <= N; ++j) f = ((QuadCoef(i, j) * X[j]) * X[j] + f) + LinCoef(i, j) * X[j];
    F[i] = f;
  }
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) J(i, j) = (QuadCoef(i, j) * 2) * X[j] + LinCoef(i, j);
}
