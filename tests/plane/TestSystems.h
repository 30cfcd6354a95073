#pragma once
// Systems for the plane's tests, loaded into the model and taken as a
// snapshot, so that the model's own evaluator and the snapshot's agree on them.

#include <cstddef>
#include <random>
#include <vector>

#include "model/QuietSolve.h"
#include "model/Quadratics.h"

using Rows = std::vector<std::vector<long double>>;

// Equations 1 to rows.size(), each row's missing columns zero.
inline QuadraticSnapshot Load(int n, const Rows& rows) {
  ClearModel();
  NbrVars = n;
  int i = 1;
  for (const auto& values : rows) {
    long double row[kCoeffColumns] = {};
    for (std::size_t k = 0; k < values.size(); ++k) row[k] = values[k];
    SetModelRow(i++, row);
  }
  return TakeSnapshot(n);
}

inline const Rows kDefaultRows = {{1, 0, 1, 0, 1, 0, 1, 0, -4}, {1, 0, 0, -1, 1, 0, 1, 0, -1}};

// Equations 1 to n with every coefficient drawn from [-2, 2), row by row.
inline QuadraticSnapshot RandomSnapshot(int n, std::mt19937& random) {
  std::uniform_real_distribution<double> coeff(-2, 2);
  ClearModel();
  NbrVars = n;
  for (int i = 1; i <= n; ++i) {
    long double row[kCoeffColumns] = {};
    for (long double& v : row) v = static_cast<long double>(coeff(random));
    SetModelRow(i, row);
  }
  return TakeSnapshot(n);
}

// As Load, with each equation's cross terms (XY, XZ, XW, YZ, YW, ZW) from
// `cross`, row by row.
inline QuadraticSnapshot LoadWithCross(int n, const Rows& rows, const Rows& cross) {
  Load(n, rows);
  int i = 1;
  for (const auto& values : cross) {
    long double row[kCrossPairs] = {};
    for (std::size_t k = 0; k < values.size() && k < kCrossPairs; ++k) row[k] = values[k];
    SetModelCrossRow(i++, row);
  }
  return TakeSnapshot(n);
}

// RandomSnapshot with every cross term drawn from [-2, 2) as well.
inline QuadraticSnapshot RandomCrossSnapshot(int n, std::mt19937& random) {
  std::uniform_real_distribution<double> coeff(-2, 2);
  RandomSnapshot(n, random);
  for (int i = 1; i <= n; ++i) {
    long double row[kCrossPairs] = {};
    for (long double& v : row) v = static_cast<long double>(coeff(random));
    SetModelCrossRow(i, row);
  }
  return TakeSnapshot(n);
}
