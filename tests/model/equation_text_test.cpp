#include <gtest/gtest.h>

#include <initializer_list>

#include "model/EquationText.h"
#include "model/Quadratics.h"

namespace {

struct EquationCase {
  int nbrVars;
  std::initializer_list<long double> row;  // the nine columns of equation 1
  const char* text;
};

TEST(EquationText, Table) {
  // Exact in binary, so it is a true tie at two decimals: 0.13 shows rounding away from zero,
  // where half-to-even would give 0.12.
  const long double half = 0.125L;
  for (const EquationCase& c : {
           // Z^2 and W^2 have coefficient 1 here, yet with two variables their columns stay out of
           // the text.
           EquationCase{2, {1, 0, 1, 0, 1, 0, 1, 0, -4}, " X^2 + Y^2 - 4.00 = 0"},
           EquationCase{2, {1, 0, 0, -1, 1, 0, 1, 0, -1}, " X^2 - Y - 1.00 = 0"},
           EquationCase{3, {1, 0, 1, 0, 1, 0, 1, 0, -4}, " X^2 + Y^2 + Z^2 - 4.00 = 0"},
           EquationCase{3, {1, 0, 0, -1, 1, 0, 1, 0, -1}, " X^2 - Y + Z^2 - 1.00 = 0"},
           EquationCase{4, {1, 2, 3, 4, 5, 6, 7, 8, 9},
                        " X^2 + 2.00 X + 3.00 Y^2 + 4.00 Y + 5.00 Z^2 + 6.00 Z + 7.00 W^2 + 8.00 W + 9.00 = 0"},
           EquationCase{2, {1.000001L, 0, 0, -1, 0, 0, 0, 0, 0}, " 1.00 X^2 - Y = 0"},
           EquationCase{2, {1, 0, 0, -1, 0, 0, 0, 0, 0}, " X^2 - Y = 0"},
           EquationCase{1, {0.004L, -0.004L, 0, 0, 0, 0, 0, 0, 0}, " 0.00 X^2 - 0.00 X = 0"},
           EquationCase{1, {half, 2.675L, 0, 0, 0, 0, 0, 0, 0}, " 0.13 X^2 + 2.68 X = 0"},
           EquationCase{1, {2.5L, 0, 0, 0, 0, 0, 0, 0, 0}, " 2.50 X^2 = 0"},
           EquationCase{1, {-2.5L, 0, 0, 0, 0, 0, 0, 0, 0}, " - 2.50 X^2 = 0"},
           EquationCase{1, {0, 3, 0, 0, 0, 0, 0, 0, -6}, " + 3.00 X - 6.00 = 0"},
           EquationCase{1, {-1, 1, 0, 0, 0, 0, 0, 0, 1}, " - X^2 + X + 1.00 = 0"},
           EquationCase{2, {0, 0, -1, -1, 0, 0, 0, 0, 0.5L}, " - Y^2 - Y + 0.50 = 0"},
           EquationCase{2, {0, 0, 0, 0, 0, 0, 0, 0, 0}, " = 0"},
           EquationCase{2, {-0.0L, -0.0L, 0, 0, 0, 0, 0, 0, -0.0L}, " = 0"},
           EquationCase{1, {1e20L, 0, 0, 0, 0, 0, 0, 0, 0}, " 1E020 X^2 = 0"},
       }) {
    ClearModel();
    NbrVars = c.nbrVars;
    long double row[kCoeffColumns] = {};
    int k = 0;
    for (long double v : c.row) row[k++] = v;
    SetModelRow(1, row);
    EXPECT_EQ(EquationText(1), c.text);
  }
  ClearModel();
  NbrVars = 2;
}

struct CrossEquationCase {
  int nbrVars;
  std::initializer_list<long double> row;    // the nine columns of equation 1
  std::initializer_list<long double> cross;  // XY, XZ, XW, YZ, YW, ZW
  const char* text;
};

// Cross terms after the per-unknown terms and before the constant, as linear
// terms are written; pairs beyond the count of unknowns are not listed.
TEST(EquationText, CrossTerms) {
  for (const CrossEquationCase& c : {
           CrossEquationCase{2, {0, -1, 0, 0, 0, 0, 0, 0, 0}, {4}, " - X + 4.00 XY = 0"},
           CrossEquationCase{2, {0, 0, -1, 0, 0, 0, 0, 0, 1}, {-1}, " - Y^2 - XY + 1.00 = 0"},
           CrossEquationCase{2, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {2}, " + 2.00 XY = 0"},
           CrossEquationCase{2, {1, 0, 0, 0, 0, 0, 0, 0, -1}, {-0.0L, 5, 5, 5, 5, 5}, " X^2 - 1.00 = 0"},
           CrossEquationCase{3, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, -2.5L, 7, 0.125L, 7, 7},
                             " X^2 + XY - 2.50 XZ + 0.13 YZ = 0"},
           CrossEquationCase{4, {0, 0, 0, 0, 0, 0, 0, 0, 9}, {1, 2, 3, 4, 5, 6},
                             " + XY + 2.00 XZ + 3.00 XW + 4.00 YZ + 5.00 YW + 6.00 ZW + 9.00 = 0"},
           CrossEquationCase{1, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 3, 3, 3, 3, 3}, " X^2 = 0"},
       }) {
    ClearModel();
    NbrVars = c.nbrVars;
    long double row[kCoeffColumns] = {};
    int k = 0;
    for (long double v : c.row) row[k++] = v;
    SetModelRow(1, row);
    long double cross[kCrossPairs] = {};
    k = 0;
    for (long double v : c.cross) cross[k++] = v;
    SetModelCrossRow(1, cross);
    EXPECT_EQ(EquationText(1), c.text);
  }
  ClearModel();
  NbrVars = 2;
}

TEST(EquationText, ReadsOnlyItsOwnRow) {
  ClearModel();
  NbrVars = 2;
  long double row[kCoeffColumns] = {1, 0, 1, 0, 0, 0, 0, 0, -4};
  SetModelRow(2, row);
  EXPECT_EQ(EquationText(1), " = 0");
  EXPECT_EQ(EquationText(2), " X^2 + Y^2 - 4.00 = 0");
  ClearModel();
}

}  // namespace
