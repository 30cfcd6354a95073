/*
 * Pins the ini text that a case is stored as and how single coefficients are read back from it.
 * The writing tests put the start-up case or a variant into an IniFile, then compare the whole
 * text or chosen cells. Rows and columns count from 1 in ReadCoefficient but from 0 in cells, so
 * column 9, the constant, is index 8.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/CaseFile.h"

namespace {

// The controls' texts right after start, before the dialog was ever shown.
CaseTexts StartUpCase() {
  CaseTexts c;
  c.nbrVars = 2;
  c.maxIter = "10";
  c.maxTol = "0.0001";
  c.description = "Circle intersects parabola opening upward";
  const char* row1[] = {"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"};
  const char* row2[] = {"1", "0.0", "0", "-1", "1.0", "0.0", "1.0", "0.0", "-1"};
  for (int j = 0; j < kCoeffColumns; ++j) {
    // Rows 3 and 4 hold row 1's texts although the count is 2, so the exact text below also proves
    // that cells outside the case stay out of the file.
    c.cells[0][j] = row1[j];
    c.cells[1][j] = row2[j];
    c.cells[2][j] = c.cells[3][j] = row1[j];
  }
  return c;
}

TEST(CaseFile, StartUpCaseGivesTheExampleFile) {
  rtl::IniFile ini;
  WriteCase(ini, StartUpCase());
  EXPECT_EQ(ini.Text(),
            "[General]\r\nNbrVars=2\r\nMaxIter=10\r\nMaxTol=0.0001\r\n"
            "Description=Circle intersects parabola opening upward\r\n"
            "[Eq1]\r\nVarNbr1=1.0\r\nVarNbr2=0.0\r\nVarNbr3=1.0\r\nVarNbr4=0.0\r\nConstant=-4.0\r\n"
            "[Eq2]\r\nVarNbr1=1\r\nVarNbr2=0.0\r\nVarNbr3=0\r\nVarNbr4=-1\r\nConstant=-1\r\n");
}

TEST(CaseFile, OneVariableWritesGeneralAndEq1Only) {
  CaseTexts c = StartUpCase();
  c.nbrVars = 1;
  rtl::IniFile ini;
  WriteCase(ini, c);
  EXPECT_EQ(ini.Text(),
            "[General]\r\nNbrVars=1\r\nMaxIter=10\r\nMaxTol=0.0001\r\n"
            "Description=Circle intersects parabola opening upward\r\n"
            "[Eq1]\r\nVarNbr1=1.0\r\nVarNbr2=0.0\r\nConstant=-4.0\r\n");
}

TEST(CaseFile, TwoVariablesOverFourKeepTheLeftovers) {
  CaseTexts four = StartUpCase();
  four.nbrVars = 4;
  for (int j = 0; j < kCoeffColumns; ++j) four.cells[0][j] = "4" + std::to_string(j);
  rtl::IniFile ini;
  WriteCase(ini, four);

  // Writing over the wider case replaces only columns 1 to 4 and 9 of the first two rows. Column 5
  // therefore still reads "44", stored by the loop at index 4, and Eq4 keeps its constant.
  WriteCase(ini, StartUpCase());
  EXPECT_EQ(ini.ReadInteger(kGeneralSection, kNbrVarsKey, 0), 2);
  EXPECT_EQ(ReadCoefficient(ini, 1, 1), "1.0");
  EXPECT_EQ(ReadCoefficient(ini, 1, 4), "0.0");
  EXPECT_EQ(ReadCoefficient(ini, 1, 5), "44");  // left over from the wider case
  EXPECT_EQ(ReadCoefficient(ini, 1, 8), "47");
  EXPECT_EQ(ReadCoefficient(ini, 1, 9), "-4.0");
  EXPECT_EQ(ReadCoefficient(ini, 4, 9), "-4.0");
}

TEST(CaseFile, MissingCoefficientsReadAsZero) {
  // Covers both gaps: a key absent from a section that exists, and a whole section that is absent.
  const rtl::IniFile ini("[Eq2]\r\nVarNbr1=5\r\n");
  EXPECT_EQ(ReadCoefficient(ini, 2, 1), "5");
  EXPECT_EQ(ReadCoefficient(ini, 2, 3), "0.0");
  EXPECT_EQ(ReadCoefficient(ini, 3, 9), "0.0");
}

TEST(CaseFile, Names) {
  EXPECT_EQ(EquationSection(1), "Eq1");
  EXPECT_EQ(EquationSection(4), "Eq4");
  EXPECT_EQ(CoefficientKey(1), "VarNbr1");
  EXPECT_EQ(CoefficientKey(8), "VarNbr8");
  EXPECT_EQ(CoefficientKey(9), "Constant");
}

}  // namespace
