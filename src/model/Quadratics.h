#pragma once
// The one system of quadratic equations the program works on, and its
// evaluator. Equation i reads
//   sum_j ( QuadCoef[i,j] * X_j^2 + LinCoef[i,j] * X_j ) + ConstCoef[i] = 0.

#include <cstdint>

#include "numeric/UMatrix.h"

inline constexpr int kMaxVars = 4;
inline constexpr int kCoeffColumns = 9;  // X^2 X Y^2 Y Z^2 Z W^2 W constant
inline constexpr const char* kVariableLetters = "XYZW";

extern std::int32_t NbrVars;
extern TMatrix QuadCoef;
extern TMatrix LinCoef;
extern TVector ConstCoef;

// Sets every coefficient (all 10 x 10 and 10 entries) to 0.
void ClearModel();

// Copies one coefficient row (the nine columns of the row layout) into
// equation i of the model.
void SetModelRow(int i, const long double (&row)[kCoeffColumns]);

// The nine columns of equation i of the model, in the row layout.
void GetModelRow(int i, long double (&row)[kCoeffColumns]);

// The evaluator of the system, of the shape TEvalProc.
void EvalQuadratics(int N, const TVector& X, TVector& F, TMatrix& J);
