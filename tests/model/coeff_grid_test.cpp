#include <gtest/gtest.h>

#include <string>

#include "model/CoeffGrid.h"

namespace {

// The layout's texts and their numbers, row by row.
struct InitialRow {
  int row;
  const char* texts[kCoeffColumns];
  long double values[kCoeffColumns];
};
const InitialRow kInitialRows[] = {
    {1, {"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"}, {1, 0, 1, 0, 1, 0, 1, 0, -4}},
    {2, {"1", "0.0", "0", "-1", "1.0", "0.0", "1.0", "0.0", "-1"}, {1, 0, 0, -1, 1, 0, 1, 0, -1}},
    {3, {"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"}, {1, 0, 1, 0, 1, 0, 1, 0, -4}},
    {4, {"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"}, {1, 0, 1, 0, 1, 0, 1, 0, -4}},
};

TEST(CoeffGrid, StartsWithTheLayoutsTextsParsed) {
  const CoeffGrid grid;
  for (const InitialRow& r : kInitialRows) {
    for (int j = 1; j <= kCoeffColumns; ++j) {
      SCOPED_TRACE("cell " + std::to_string(r.row) + "," + std::to_string(j));
      EXPECT_EQ(grid.Text(r.row, j), r.texts[j - 1]);
      EXPECT_EQ(grid.Value(r.row, j), r.values[j - 1]);
      EXPECT_FALSE(grid.Marked(r.row, j));
      EXPECT_TRUE(grid.Valid(r.row, j));
    }
  }
}

// One cell's text through the validation: what it holds afterwards.
struct ValidationCase {
  const char* text;
  bool valid;
  long double value;
  const char* textAfter;
};
const ValidationCase kValidationCases[] = {
    {"2.5", true, 2.5L, "2.5"},
    {" 7", true, 7, " 7"},
    {"7 ", false, 7, "7 "},
    {".", true, 0, "."},
    {"e3", true, 0, "e3"},
    {"+.5", true, 0.5L, "+.5"},
    {"1.5e3", true, 1500, "1.5e3"},
    {"-2E-1", true, -0.2L, "-2E-1"},
    {"1e", false, 1, "1e"},
    {"-", false, 0, "-"},
    {"1,5", false, 1, "1,5"},
    {"2,5", false, 2, "2,5"},
    {"2.5x", false, 25, "2.5x"},
    {"-3.1e", false, 31, "-3.1e"},
    {"abc", false, 0, "abc"},
    {"\t1", false, 0, "\t1"},
    {"", true, 0, "0.0"},
    {"   ", true, 0, "0.0"},
    {"\t \r", true, 0, "0.0"},
};

TEST(CoeffGrid, ValidationParsesMarksAndFillsBlanks) {
  for (const ValidationCase& c : kValidationCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    CoeffGrid grid;
    grid.SetText(3, 6, c.text);
    grid.Validate();
    EXPECT_EQ(grid.Valid(3, 6), c.valid);
    EXPECT_EQ(grid.Marked(3, 6), !c.valid);
    EXPECT_EQ(grid.Value(3, 6), c.value);
    EXPECT_EQ(grid.Text(3, 6), c.textAfter);
    // The other cells are valid and keep their texts and numbers.
    EXPECT_EQ(grid.Text(1, 9), "-4.0");
    EXPECT_EQ(grid.Value(1, 9), -4);
    EXPECT_FALSE(grid.Marked(1, 9));
  }
}

TEST(CoeffGrid, EveryInvalidCellIsMarkedInOnePass) {
  CoeffGrid grid;
  grid.SetText(1, 1, "x");
  grid.SetText(4, 8, "1,0");
  grid.SetText(2, 9, "");
  grid.Validate();
  EXPECT_TRUE(grid.Marked(1, 1));
  EXPECT_TRUE(grid.Marked(4, 8));
  EXPECT_FALSE(grid.Marked(2, 9));
  EXPECT_EQ(grid.Text(2, 9), "0.0");
  EXPECT_EQ(grid.Value(4, 8), 1);
}

// A mark and a change of text: only a real change clears it.
struct MarkCase {
  const char* newText;
  bool changed;
  bool markedAfter;
};
const MarkCase kMarkCases[] = {
    {"2,5", false, true},
    {"2,55", true, false},
    {"2.5", true, false},
    {"", true, false},
};

TEST(CoeffGrid, AChangeOfTextClearsTheMark) {
  for (const MarkCase& c : kMarkCases) {
    SCOPED_TRACE(std::string("new text \"") + c.newText + "\"");
    CoeffGrid grid;
    grid.SetText(2, 4, "2,5");
    grid.Validate();
    ASSERT_TRUE(grid.Marked(2, 4));
    EXPECT_EQ(grid.SetText(2, 4, c.newText), c.changed);
    EXPECT_EQ(grid.Marked(2, 4), c.markedAfter);
    // The number stays the last accepted one until the next validation.
    EXPECT_EQ(grid.Value(2, 4), 2);
  }
}

TEST(CoeffGrid, LoadRowWritesTheGeneralFormUnmarked) {
  CoeffGrid grid;
  grid.SetText(1, 5, "bad");
  grid.SetText(2, 1, "also bad");
  grid.Validate();
  const long double row[kCoeffColumns] = {1, 0.5L, 1e15L, -4, 0.00005L, 123.456L, 1.0L / 3, -0.0L, 0.0001L};
  const char* const texts[kCoeffColumns] = {"1",   "0.5", "1E15", "-4", "5E-5", "123.456", "0.333333333333333",
                                            "0", "0.0001"};
  grid.LoadRow(1, row);
  for (int j = 1; j <= kCoeffColumns; ++j) {
    SCOPED_TRACE("column " + std::to_string(j));
    EXPECT_EQ(grid.Text(1, j), texts[j - 1]);
    EXPECT_EQ(grid.Value(1, j), row[j - 1]);
    EXPECT_FALSE(grid.Marked(1, j));
  }
  // Rows not loaded stay as they were, mark included.
  EXPECT_EQ(grid.Text(2, 1), "also bad");
  EXPECT_TRUE(grid.Marked(2, 1));
  long double back[kCoeffColumns];
  grid.GetRow(1, back);
  for (int j = 0; j < kCoeffColumns; ++j) EXPECT_EQ(back[j], row[j]);
}

// An invalid cell and the counts whose case holds it.
struct CaseCellCase {
  int row;
  int column;
  bool validFor[kMaxVars + 1];  // by n, index 0 unused
};
const CaseCellCase kCaseCellCases[] = {
    {1, 1, {false, false, false, false, false}},
    {1, 9, {false, false, false, false, false}},
    {1, 3, {false, true, false, false, false}},
    {1, 8, {false, true, true, true, false}},
    {2, 2, {false, true, false, false, false}},
    {3, 9, {false, true, true, false, false}},
    {4, 7, {false, true, true, true, false}},
};

TEST(CoeffGrid, CaseCellsValidLooksAtTheCasesCellsOnly) {
  for (const CaseCellCase& c : kCaseCellCases) {
    SCOPED_TRACE("cell " + std::to_string(c.row) + "," + std::to_string(c.column));
    CoeffGrid grid;
    grid.SetText(c.row, c.column, "?");
    grid.Validate();
    for (int n = 1; n <= kMaxVars; ++n) EXPECT_EQ(grid.CaseCellsValid(n), c.validFor[n]) << "n = " << n;
  }
}

TEST(CoeffGrid, TheValidationLeavesAValidCellsNumberAsParsed) {
  // Before any validation a cell keeps the number parsed at creation, which
  // the cell syntax and the real-number rule agree on for these texts.
  CoeffGrid grid;
  grid.Validate();
  for (const InitialRow& r : kInitialRows)
    for (int j = 1; j <= kCoeffColumns; ++j) EXPECT_EQ(grid.Value(r.row, j), r.values[j - 1]);
}

}  // namespace
