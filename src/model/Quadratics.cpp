#include "model/Quadratics.h"

#include <cassert>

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

namespace {

// One size of the evaluator, unrolled, so that the running sums stay in
// registers: an extended real stored and read straight back waits for the
// store.
template <int N>
void Evaluate(const TVector& X, TVector& F, TMatrix& J) {
  // The order of operations is part of the result: the square term first,
  // then the running sum, then the linear term.
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) {
    long double f = ConstCoef.e[i];
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) f = ((QuadCoef.e[i][j] * X.e[j]) * X.e[j] + f) + LinCoef.e[i][j] * X.e[j];
    F.e[i] = f;
  }
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i)
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) J.e[i][j] = (QuadCoef.e[i][j] * 2) * X.e[j] + LinCoef.e[i][j];
}

}  // namespace

void EvalQuadratics(int N, const TVector& X, TVector& F, TMatrix& J) {
  switch (N) {
    case 1: return Evaluate<1>(X, F, J);
    case 2: return Evaluate<2>(X, F, J);
    case 3: return Evaluate<3>(X, F, J);
    case 4: return Evaluate<4>(X, F, J);
  }
  // The model has four rows; a system of no equations has nothing to evaluate.
  assert(N <= 0);
}
