#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/CaseFile.h"
#include "model/CaseSolve.h"
#include "model/Quadratics.h"
#include "support/CoreFakes.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kDefaultCase =
    "[General]\r\nNbrVars=2\r\nMaxIter=10\r\nMaxTol=0.0001\r\n"
    "Description=Circle intersects parabola opening upward\r\n"
    "[Eq1]\r\nVarNbr1=1.0\r\nVarNbr2=0.0\r\nVarNbr3=1.0\r\nVarNbr4=0.0\r\nConstant=-4.0\r\n"
    "[Eq2]\r\nVarNbr1=1\r\nVarNbr2=0.0\r\nVarNbr3=0\r\nVarNbr4=-1\r\nConstant=-1\r\n";

// Terms with a zero coefficient are left out, a factor of 1 is not printed, and the constant gets
// two decimals.
const Lines kDefaultListing = {"Current equations:", "Eq 1: ", " X^2 + Y^2 - 4.00 = 0", "",
                               "Eq 2: ", " X^2 - Y - 1.00 = 0", ""};

TEST(ReadCase, TheCountIsBroughtIntoOneToFourAndOnlyTheCaseCellsAreRead) {
  struct Case {
    const char* nbrVars;
    int n;
  };
  // Out-of-range counts go to the nearest bound, "0x2" reads as hexadecimal, and "abc" falls back
  // to the default of 3.
  for (const Case& c : {Case{"7", 4}, Case{"0", 1}, Case{"-3", 1}, Case{"0x2", 2}, Case{"abc", 3}}) {
    std::string text = std::string("[General]\r\nNbrVars=") + c.nbrVars + "\r\n";
    for (int i = 1; i <= 4; ++i) {
      // Each cell's text names its place, row 2 column 3 being "23", so a swapped or shifted read
      // shows up. Cells outside the case must stay empty even though the file has them.
      text += "[Eq" + std::to_string(i) + "]\r\n";
      for (int j = 1; j <= 9; ++j) text += CoefficientKey(j) + "=" + std::to_string(10 * i + j) + "\r\n";
    }
    const CaseTexts loaded = ReadCase(rtl::IniFile(text));
    EXPECT_EQ(loaded.nbrVars, c.n) << c.nbrVars;
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 9; ++j)
        EXPECT_EQ(loaded.cells[i - 1][j - 1], IsCaseCell(c.n, i, j) ? std::to_string(10 * i + j) : "")
            << c.nbrVars << " row " << i << " column " << j;
  }
}

TEST(ReadCase, MissingKeysTakeTheDefaults) {
  const CaseTexts loaded = ReadCase(rtl::IniFile("[Eq2]\r\nVarNbr1=5\r\n"));
  EXPECT_EQ(loaded.nbrVars, 3);
  EXPECT_EQ(loaded.maxIter, "20");
  EXPECT_EQ(loaded.maxTol, "1E-4");
  EXPECT_EQ(loaded.description, "");
  EXPECT_EQ(loaded.cells[1][0], "5");
  EXPECT_EQ(loaded.cells[1][1], "0.0");
  EXPECT_EQ(loaded.cells[2][8], "0.0");
}

TEST(ParseLoadedCell, BlankCountsAsZeroAndOtherTextsAsTheCellSyntax) {
  struct Case {
    std::string text;
    bool valid;
    long double value;
  };
  // The explicit length of 2 keeps the NUL in the string; without it the text would end before the
  // first character. An invalid text can still carry a value, as "2.5x" does.
  for (const Case& c : {Case{"", true, 0}, Case{"  \t", true, 0}, Case{std::string("\0 ", 2), true, 0},
                        Case{"2.5", true, 2.5L}, Case{"abc", false, 0}, Case{"2.5x", false, 25}}) {
    const rtl::CellNumber cell = ParseLoadedCell(c.text);
    EXPECT_EQ(cell.valid, c.valid) << '"' << c.text << '"';
    EXPECT_EQ(cell.value, c.value) << '"' << c.text << '"';
  }
}

class SolveCaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearModel();
    // mkdtemp writes the folder's name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rootwise-case-solve.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed on.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  CaseSolveStatus Solve(const std::string& path, std::initializer_list<std::string_view> start = {},
                        bool trace = false) {
    std::string_view boxes[4] = {"1.0", "2.0", "1.0", "2.0"};
    int k = 0;
    // Given texts replace the start boxes from the first on and the others keep their defaults.
    // The array has four places, so pass at most four.
    for (std::string_view s : start) boxes[k++] = s;
    return SolveCaseFile(path, boxes, trace, out);
  }

  std::string folder;
  RecordedLines out;
  RecordedMessages messages;
};

TEST_F(SolveCaseFileTest, TheDefaultCaseSolvesWithTheListingFirst) {
  EXPECT_EQ(Solve(Write("c.ini", kDefaultCase)), CaseSolveStatus::Solved);
  Lines expected = kDefaultListing;
  for (const char* line : {"-----------------------------", "Solved in 5 iterations", "SOLUTION",
                           "  X = 1.5175  Y = 1.3028"})
    expected.emplace_back(line);
  EXPECT_EQ(out.lines, expected);
  EXPECT_EQ(messages.shown, Lines{});
}

TEST_F(SolveCaseFileTest, OutcomesAndMessages) {
  struct Case {
    const char* what;
    std::string text;
    std::string_view x;
    CaseSolveStatus status;
    Lines messages;  // {path} in a message stands for the file's path
    const char* last;
  };
  std::string limit2 = kDefaultCase;
  // The lengths must match the searched texts exactly. A text that is no longer in kDefaultCase
  // makes find return npos, and replace then throws.
  limit2.replace(limit2.find("MaxIter=10"), 10, "MaxIter=2");
  std::string negative = kDefaultCase;
  negative.replace(negative.find("MaxTol=0.0001"), 13, "MaxTol=-1");
  std::string invalid = kDefaultCase;
  invalid.replace(invalid.find("VarNbr4=-1"), 10, "VarNbr4=-1x");
  std::string overflow = kDefaultCase;
  overflow.replace(overflow.find("Constant=-4.0"), 13, "Constant=1e4000");
  for (const Case& c : {
           // Two Newton steps from (1, 2) lead to (1.7, 1.4) and then (1.5280, 1.3053), the last
           // point printed when the limit stops the run.
           Case{"limit reached", limit2, "1.0", CaseSolveStatus::NotSolved, {}, "  X = 1.5280  Y = 1.3053"},
           Case{"singular start", kDefaultCase, "0", CaseSolveStatus::NotSolved,
                {"Jacobian invverse calc failed"}, "Singular matrix prevents finding solution"},
           Case{"no number in the X box", kDefaultCase, "x", CaseSolveStatus::Solved, {}, "  X = 1.5175  Y = 1.3028"},
           Case{"negative tolerance", negative, "1.0", CaseSolveStatus::NotSolved, {}, "  X = 1.52  Y = 1.30"},
           Case{"overflow", overflow, "1.0", CaseSolveStatus::FloatError, {"Floating point overflow."},
                "-----------------------------"},
           Case{"invalid coefficient", invalid, "1.0", CaseSolveStatus::NotSolved,
                {"Some coefficients in {path} are not valid numbers"}, "  X = -0.4778  Y = 2.3028"},
       }) {
    // The message does not stop the solve. Y = 2.3028 satisfies Y^2 - Y = 3, which the equations
    // give for a Y coefficient of +1; X^2 would then have to be negative, so no real root exists.
    out.lines.clear();
    messages.shown.clear();
    const std::string path = Write("case.ini", c.text);
    EXPECT_EQ(Solve(path, {c.x}), c.status) << c.what;
    Lines expected;
    for (std::string m : c.messages) {
      if (const auto at = m.find("{path}"); at != std::string::npos) m.replace(at, 6, path);
      expected.push_back(m);
    }
    EXPECT_EQ(messages.shown, expected) << c.what;
    // Ends the test here on empty output, since back() on an empty vector is undefined.
    ASSERT_FALSE(out.lines.empty()) << c.what;
    EXPECT_EQ(out.lines.back(), c.last) << c.what;
  }
}

// 4xy - x = 0 with -xy - y^2 + 1 = 0: the cross terms are read, listed and
// solved, each start reaching its root; a cross text that is no number is
// reported as any other coefficient's.
TEST_F(SolveCaseFileTest, CrossTermsAreReadListedAndSolved) {
  const std::string textbook =
      "[General]\r\nNbrVars=2\r\nMaxIter=20\r\nMaxTol=1E-12\r\n"
      "[Eq1]\r\nVarNbr2=-1\r\nCrossXY=4\r\n[Eq2]\r\nVarNbr3=-1\r\nConstant=1\r\nCrossXY=-1\r\n";
  struct Case {
    std::string_view x, y;
    const char* solution;
  };
  for (const Case& c : {Case{"0.5", "1.5", "  X = 0.000000000000  Y = 1.000000000000"},
                        Case{"0.5", "-1.5", "  X = 0.000000000000  Y = -1.000000000000"},
                        Case{"3", "0.5", "  X = 3.750000000000  Y = 0.250000000000"}}) {
    out.lines.clear();
    EXPECT_EQ(Solve(Write("textbook.ini", textbook), {c.x, c.y}), CaseSolveStatus::Solved) << c.solution;
    ASSERT_GE(out.lines.size(), 7u);
    EXPECT_EQ(Lines(out.lines.begin(), out.lines.begin() + 7),
              (Lines{"Current equations:", "Eq 1: ", " - X + 4.00 XY = 0", "", "Eq 2: ", " - Y^2 - XY + 1.00 = 0", ""}));
    EXPECT_EQ(out.lines.back(), c.solution);
  }
  EXPECT_EQ(messages.shown, Lines{});

  std::string invalid = textbook;
  invalid.replace(invalid.find("CrossXY=4"), 9, "CrossXY=4x");
  const std::string path = Write("invalid.ini", invalid);
  Solve(path, {"0.5", "1.5"});
  EXPECT_EQ(messages.shown, Lines{"Some coefficients in " + path + " are not valid numbers"});
}

TEST_F(SolveCaseFileTest, AFileThatCannotBeReadWritesNothing) {
  // The second path is the folder itself, which exists but has no contents to read as a file.
  for (const std::string& path : {folder + "/missing.ini", folder}) {
    out.lines.clear();
    messages.shown.clear();
    EXPECT_EQ(Solve(path), CaseSolveStatus::Unreadable) << path;
    EXPECT_EQ(out.lines, Lines{}) << path;
    EXPECT_EQ(messages.shown, Lines{"Unable to read " + path}) << path;
  }
}

}  // namespace

namespace {

CaseSolveStatus SolveBy(const std::string& path, std::string_view x, std::string_view y, bool trace,
                        const SolveMethod& method, RecordedLines& out) {
  const std::string_view boxes[4] = {x, y, "1.0", "2.0"};
  return SolveCaseFile(path, boxes, trace, out, kResultsBoxLines, method);
}

TEST_F(SolveCaseFileTest, NewtonByNameIsTheSolveOfTodayLineForLine) {
  const std::string path = Write("c.ini", kDefaultCase);
  for (bool trace : {false, true})
    for (std::string_view x : {"1.0", "0", "-3"}) {
      RecordedLines plain, named;
      EXPECT_EQ(SolveBy(path, x, "2.0", trace, {}, plain),
                SolveBy(path, x, "2.0", trace, SolveMethod{MethodKind::Newton}, named));
      EXPECT_EQ(named.lines, plain.lines) << x;
    }
}

TEST_F(SolveCaseFileTest, AnotherMethodIsNamedFirstWithItsOwnEndingsAndTraceLines) {
  const std::string path = Write("c.ini", kDefaultCase);
  const SolveMethod damped{MethodKind::Damped, 0.5L}, lineSearch{MethodKind::LineSearch},
      broyden{MethodKind::Broyden};
  struct Case {
    SolveMethod method;
    std::string_view x, y;
    CaseSolveStatus status;
    const char* first;    // the report's first line, after the listing
    const char* outcome;  // the line after the trace
    const char* traced;   // a line of the trace
  };
  for (const Case& c : {
           Case{broyden, "1.0", "2.0", CaseSolveStatus::Solved, "Method: Broyden's method", "Solved in 7 iterations",
                "Broyden matrix (approximate Jacobian)"},
           Case{damped, "1.0", "2.0", CaseSolveStatus::NotSolved, "Method: Damped Newton, lambda = 0.5",
                "Residual tolerance not met in 10 iterations", "Damping factor lambda"},
           Case{lineSearch, "1.0", "2.0", CaseSolveStatus::Solved, "Method: Newton with a backtracking line search",
                "Solved in 5 iterations", "Line search: step factor lambda after 0 halvings"},
           Case{lineSearch, "0.5", "-1.5", CaseSolveStatus::NotSolved,
                "Method: Newton with a backtracking line search",
                "Line search failed in iteration 6: no step factor lowered the residuals enough",
                "Line search failed: no step factor lowered the residuals enough in 30 halvings"},
           Case{broyden, "0", "2.0", CaseSolveStatus::NotSolved, "Method: Broyden's method",
                "Singular matrix prevents finding solution", "Jacobian Matrix (Function partial derivatives with respect to each variable)"},
       }) {
    for (bool trace : {false, true}) {
      RecordedLines lines;
      EXPECT_EQ(SolveBy(path, c.x, c.y, trace, c.method, lines), c.status) << c.first;
      ASSERT_GT(lines.lines.size(), kDefaultListing.size() + 2);
      EXPECT_EQ(lines.lines[kDefaultListing.size()], c.first);
      EXPECT_EQ(lines.lines[kDefaultListing.size() + 1], "-----------------------------");
      const auto outcome = std::find(lines.lines.begin(), lines.lines.end(), c.outcome);
      EXPECT_NE(outcome, lines.lines.end()) << c.outcome;
      const bool hasTraced = std::find(lines.lines.begin(), lines.lines.end(), c.traced) != lines.lines.end();
      EXPECT_EQ(hasTraced, trace) << c.traced;
    }
  }
  EXPECT_EQ(messages.shown, Lines{});
}

}  // namespace
