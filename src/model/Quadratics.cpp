#include "model/Quadratics.h"

#include <cassert>

#include "model/QuadraticFastPath.h"

std::int32_t NbrVars = 2;
TMatrix QuadCoef;
TMatrix LinCoef;
TVector ConstCoef;
TMatrix CrossCoef;

void ClearModel() {
  for (int i = 1; i <= kMaxDim; ++i) {
    ConstCoef[i] = 0;
    for (int j = 1; j <= kMaxDim; ++j) {
      QuadCoef(i, j) = 0;
      LinCoef(i, j) = 0;
      CrossCoef(i, j) = 0;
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

void SetModelCrossRow(int i, const long double (&row)[kCrossPairs]) {
  for (int p = 1; p <= kCrossPairs; ++p) CrossCoef(i, p) = row[p - 1];
}

void GetModelCrossRow(int i, long double (&row)[kCrossPairs]) {
  for (int p = 1; p <= kCrossPairs; ++p) row[p - 1] = CrossCoef(i, p);
}

namespace {

// The model as the evaluator reads it, in place.
struct ModelCoefficients {
  const long double (&quad)[kMaxDim][kMaxDim];
  const long double (&lin)[kMaxDim][kMaxDim];
  const long double (&cons)[kMaxDim];
  const long double (&cross)[kMaxDim][kMaxDim];
};

template <int N>
void EvaluateModel(const ModelCoefficients& model, const TVector& X, TVector& F, TMatrix& J) {
  if (HasCrossTerms(N, model))
    EvaluateQuadratics<N, true>(model, X, F, J);
  else
    EvaluateQuadratics<N>(model, X, F, J);
}

}  // namespace

// One size of the evaluator for each N, unrolled, so that the running sums
// stay in registers: an extended real stored and read straight back waits
// for the store.
void EvalQuadratics(int N, const TVector& X, TVector& F, TMatrix& J) {
  const ModelCoefficients model{QuadCoef.e, LinCoef.e, ConstCoef.e, CrossCoef.e};
  switch (N) {
    case 1: return EvaluateQuadratics<1>(model, X, F, J);
    case 2: return EvaluateModel<2>(model, X, F, J);
    case 3: return EvaluateModel<3>(model, X, F, J);
    case 4: return EvaluateModel<4>(model, X, F, J);
  }
  // The model has four rows; a system of no equations has nothing to evaluate.
  assert(N <= 0);
}
