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

// Cross keys follow the equation's other keys, only where the value is not
// 0 or the file has the key already; pairs beyond the count are not cases'.
TEST(CaseFile, CrossKeysAreWrittenWhenNotZeroOrAlreadyThere) {
  struct Case {
    const char* before;  // the file's text before the save
    const char* xy;      // the cross texts of row 1: XY, and XZ (beyond N = 2)
    const char* xz;
    std::string eq1;     // the [Eq1] section after it
  };
  const char* const plain = "[Eq1]\r\nVarNbr1=1.0\r\nVarNbr2=0.0\r\nVarNbr3=1.0\r\nVarNbr4=0.0\r\nConstant=-4.0\r\n";
  const std::string withXy = std::string(plain) + "CrossXY=";
  for (const Case& c : {
           Case{"", "", "", plain},
           Case{"", "0.0", "5", plain},
           Case{"", "-0", "", plain},
           Case{"", " ", "", plain},
           Case{"", "4", "", withXy + "4\r\n"},
           Case{"", "1e-4000", "", withXy + "1e-4000\r\n"},
           Case{"", "x", "", withXy + "x\r\n"},
           Case{"[Eq1]\r\nCrossXY=3\r\n", "0", "",
                "[Eq1]\r\nCrossXY=0\r\nVarNbr1=1.0\r\nVarNbr2=0.0\r\nVarNbr3=1.0\r\nVarNbr4=0.0\r\nConstant=-4.0\r\n"},
       }) {
    CaseTexts texts = StartUpCase();
    texts.cross[0][0] = c.xy;
    texts.cross[0][1] = c.xz;
    rtl::IniFile ini(c.before);
    WriteCase(ini, texts);
    const std::string text = ini.Text();
    const std::size_t at = text.find("[Eq1]"), end = text.find('[', at + 1);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at, end - at), c.eq1) << "XY \"" << c.xy << "\" over \"" << c.before << "\"";
  }
}

TEST(CaseFile, CrossKeysReadForThePairsOfTheCase) {
  const rtl::IniFile ini(
      "[General]\r\nNbrVars=3\r\n[Eq1]\r\ncrossxy = 4 \r\nCrossXW=9\r\nCrossYZ=oops\r\n[Eq3]\r\nCrossXZ=-1\r\n");
  const CaseTexts texts = ReadCase(ini);
  EXPECT_EQ(texts.cross[0][0], "4");
  EXPECT_EQ(texts.cross[0][1], "0.0");   // missing
  EXPECT_EQ(texts.cross[0][2], "");      // XW is no pair of three unknowns
  EXPECT_EQ(texts.cross[0][3], "oops");  // reported by the loader as any other bad text
  EXPECT_EQ(texts.cross[2][1], "-1");
  EXPECT_EQ(texts.cross[3][0], "");      // no fourth equation
}

TEST(CaseFile, Names) {
  EXPECT_EQ(EquationSection(1), "Eq1");
  EXPECT_EQ(EquationSection(4), "Eq4");
  EXPECT_EQ(CoefficientKey(1), "VarNbr1");
  EXPECT_EQ(CoefficientKey(8), "VarNbr8");
  EXPECT_EQ(CoefficientKey(9), "Constant");
  EXPECT_EQ(CrossKey(1), "CrossXY");
  EXPECT_EQ(CrossKey(3), "CrossXW");
  EXPECT_EQ(CrossKey(6), "CrossZW");
}

}  // namespace
