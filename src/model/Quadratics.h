#pragma once
// The one system of quadratic equations the program works on, and its
// evaluator. Equation i reads
//   sum_j ( QuadCoef[i,j] * X_j^2 + LinCoef[i,j] * X_j ) + ConstCoef[i]
//     + sum_{j<k} CrossCoef[i, pair(j,k)] * X_j * X_k = 0.
// A system whose cross coefficients are all zero is evaluated without them,
// operation for operation as one that has none.

#include <cstdint>

#include "numeric/UMatrix.h"

inline constexpr int kMaxVars = 4;
inline constexpr int kCoeffColumns = 9;  // X^2 X Y^2 Y Z^2 Z W^2 W constant
inline constexpr const char* kVariableLetters = "XYZW";

// The cross terms of an equation, one per pair of the four unknowns, in the
// order XY, XZ, XW, YZ, YW, ZW; a system of N unknowns uses the pairs of the
// first N.
inline constexpr int kCrossPairs = 6;
inline constexpr const char* kCrossPairNames[kCrossPairs] = {"XY", "XZ", "XW", "YZ", "YW", "ZW"};

// The pair of unknowns j < k (from 0) as an index into the six.
constexpr int CrossPairIndex(int j, int k) { return j * (7 - j) / 2 + (k - j - 1); }
// The two unknowns (from 0) of pair p.
constexpr int CrossPairFirst(int p) { return p < 3 ? 0 : (p < 5 ? 1 : 2); }
constexpr int CrossPairSecond(int p) { return p < 3 ? p + 1 : (p < 5 ? p - 1 : 3); }
// Whether pair p joins two of the first n unknowns.
constexpr bool CrossPairUsed(int n, int p) { return CrossPairSecond(p) < n; }

extern std::int32_t NbrVars;
extern TMatrix QuadCoef;
extern TMatrix LinCoef;
extern TVector ConstCoef;
// CrossCoef[i, p] = coefficient of pair p (from 1, in the order above) in
// equation i.
extern TMatrix CrossCoef;

// Sets every coefficient (all 10 x 10 and 10 entries) to 0.
void ClearModel();

// Copies one coefficient row (the nine columns of the row layout) into
// equation i of the model.
void SetModelRow(int i, const long double (&row)[kCoeffColumns]);

// The nine columns of equation i of the model, in the row layout.
void GetModelRow(int i, long double (&row)[kCoeffColumns]);

// The six cross coefficients of equation i, in pair order.
void SetModelCrossRow(int i, const long double (&row)[kCrossPairs]);
void GetModelCrossRow(int i, long double (&row)[kCrossPairs]);

// The evaluator of the system, of the shape TEvalProc.
void EvalQuadratics(int N, const TVector& X, TVector& F, TMatrix& J);
