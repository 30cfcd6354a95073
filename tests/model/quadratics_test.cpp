#include <gtest/gtest.h>

#include "model/Quadratics.h"

namespace {

class Quadratics : public testing::Test {
 protected:
  void SetUp() override { ClearModel(); }
  void TearDown() override { ClearModel(); }

  static void Row(int i, std::initializer_list<long double> values) {
    long double row[kCoeffColumns] = {};
    int k = 0;
    for (long double v : values) row[k++] = v;
    SetModelRow(i, row);
  }
};

// At (1, 2) the residuals are 1 + 4 - 4 = 1 and 1 - 2 - 1 = -2. The Jacobian rows are (2x, 2y) =
// (2, 4) and (2x, -1) = (2, -1).
TEST_F(Quadratics, DefaultCaseAtTheDefaultStart) {
  Row(1, {1, 0, 1, 0, 1, 0, 1, 0, -4});
  Row(2, {1, 0, 0, -1, 1, 0, 1, 0, -1});
  TVector x;
  x[1] = 1;
  x[2] = 2;
  TVector f;
  TMatrix j;
  EvalQuadratics(2, x, f, j);
  EXPECT_EQ(f[1], 1);
  EXPECT_EQ(f[2], -2);
  EXPECT_EQ(j(1, 1), 2);
  EXPECT_EQ(j(1, 2), 4);
  EXPECT_EQ(j(2, 1), 2);
  EXPECT_EQ(j(2, 2), -1);
}

TEST_F(Quadratics, OneVariable) {
  // The 9s belong to variables outside the system; reading the Y pair would add 9*100^2 + 9*100 =
  // 90900.
  Row(1, {3, -5, 9, 9, 9, 9, 9, 9, 7});
  TVector x;
  x[1] = 2;
  x[2] = 100;  // not an unknown of a one-variable system
  TVector f;
  TMatrix j;
  EvalQuadratics(1, x, f, j);
  EXPECT_EQ(f[1], 3 * 4 - 5 * 2 + 7);
  EXPECT_EQ(j(1, 1), 2 * 3 * 2 - 5);
}

TEST_F(Quadratics, LeavesEntriesBeyondNAlone) {
  Row(1, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  Row(2, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  TVector x;
  x[1] = x[2] = x[3] = 1;
  TVector f;
  TMatrix j;
  // Sentinels just outside the 2 by 2 system; a loop running to 3 would overwrite them.
  f[3] = 42;
  j(1, 3) = j(3, 1) = j(3, 3) = 42;
  EvalQuadratics(2, x, f, j);
  EXPECT_EQ(f[3], 42);
  EXPECT_EQ(j(1, 3), 42);
  EXPECT_EQ(j(3, 1), 42);
  EXPECT_EQ(j(3, 3), 42);
  // Z and W coefficients of rows 1 and 2 take no part.
  EXPECT_EQ(f[1], 1 + 1 + 1 + 1 + 1);
}

TEST_F(Quadratics, KeepsTheOrderOfOperations) {
  // ((a*x)*x + F) + b*x: with F = -a*x*x exactly, the square term cancels
  // before the linear one is added; any other order loses the tiny b*x.
  const long double a = 1e20L, b = 1e-20L, c = -1e20L;
  Row(1, {a, b, 0, 0, 0, 0, 0, 0, c});
  TVector x;
  x[1] = 1;
  TVector f;
  TMatrix j;
  EvalQuadratics(1, x, f, j);
  EXPECT_EQ(f[1], b);
}

TEST_F(Quadratics, ClearModelZeroesEveryEntry) {
  for (int i = 1; i <= kMaxDim; ++i) {
    // Nonzero everywhere first, so an entry that ClearModel skipped would show.
    ConstCoef[i] = i;
    for (int k = 1; k <= kMaxDim; ++k) QuadCoef(i, k) = LinCoef(i, k) = k;
  }
  ClearModel();
  for (int i = 1; i <= kMaxDim; ++i) {
    EXPECT_EQ(ConstCoef[i], 0);
    for (int k = 1; k <= kMaxDim; ++k) {
      EXPECT_EQ(QuadCoef(i, k), 0);
      EXPECT_EQ(LinCoef(i, k), 0);
    }
  }
}

// Columns hold a square and linear pair for each variable, then the constant. Value 7 in
// zero-based column 6 is therefore the square coefficient of variable 4.
TEST_F(Quadratics, RowLayoutRoundTrips) {
  Row(3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(QuadCoef(3, 1), 1);
  EXPECT_EQ(LinCoef(3, 1), 2);
  EXPECT_EQ(QuadCoef(3, 4), 7);
  EXPECT_EQ(LinCoef(3, 4), 8);
  EXPECT_EQ(ConstCoef[3], 9);
  long double back[kCoeffColumns];
  GetModelRow(3, back);
  for (int k = 0; k < kCoeffColumns; ++k) EXPECT_EQ(back[k], k + 1);
}

}  // namespace

// The textbook system 4xy - x = 0, -xy - y^2 + 1 = 0 at (1, 2); and three
// unknowns with every pair of theirs, at (1, 2, 3), where F_1 gains
// 2xy + 3xz + 5yz = 4 + 9 + 30 and the Jacobian's row the sums over the
// other unknowns: 2y + 3z, 2x + 5z, 3x + 5y.
TEST_F(Quadratics, CrossTermsAddToTheResidualsAndTheJacobian) {
  struct Case {
    int n;
    std::initializer_list<long double> row1, row2;
    long double cross1[kCrossPairs], cross2[kCrossPairs];
    long double x[3];
    long double f1, f2;
    long double j1[3], j2[3];
  };
  const Case cases[] = {
      {2, {0, -1, 0, 0}, {0, 0, -1, 0, 0, 0, 0, 0, 1}, {4}, {-1}, {1, 2}, 7, -5, {7, 4}, {-2, -5}},
      {3, {0, 0, 0, 0, 0, 0, 0, 0, 1}, {}, {2, 3, 7, 5, 7, 7}, {}, {1, 2, 3}, 44, 0, {13, 17, 13}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    ClearModel();
    Row(1, c.row1);
    Row(2, c.row2);
    SetModelCrossRow(1, c.cross1);
    SetModelCrossRow(2, c.cross2);
    TVector x;
    for (int k = 0; k < c.n; ++k) x[k + 1] = c.x[k];
    TVector f;
    TMatrix j;
    EvalQuadratics(c.n, x, f, j);
    EXPECT_EQ(f[1], c.f1) << c.n;
    EXPECT_EQ(f[2], c.f2) << c.n;
    for (int k = 0; k < c.n; ++k) {
      EXPECT_EQ(j(1, k + 1), c.j1[k]) << c.n << " column " << k + 1;
      EXPECT_EQ(j(2, k + 1), c.j2[k]) << c.n << " column " << k + 1;
    }
  }
}

// A pair of unknowns beyond N (XZ, YZ in a system of two) changes nothing.
TEST_F(Quadratics, CrossTermsOfUnknownsBeyondNAreNotRead) {
  Row(1, {1, 0, 1, 0, 0, 0, 0, 0, -4});
  Row(2, {1, 0, 0, -1, 0, 0, 0, 0, -1});
  const long double beyond[kCrossPairs] = {0, 9, 9, 9, 9, 9};
  SetModelCrossRow(1, beyond);
  SetModelCrossRow(2, beyond);
  TVector x;
  x[1] = 1;
  x[2] = 2;
  x[3] = 5;
  TVector f;
  TMatrix j;
  EvalQuadratics(2, x, f, j);
  EXPECT_EQ(f[1], 1);
  EXPECT_EQ(f[2], -2);
  EXPECT_EQ(j(1, 2), 4);
  EXPECT_EQ(j(2, 1), 2);
}
