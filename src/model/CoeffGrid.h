#pragma once
// The coefficient dialog's grid without the dialog: four rows of nine cells,
// each with the number last accepted for it, its text and its red mark. It
// exists from the start, so that listing, loading and saving need no
// widgets; the dialog, once built, shows it and passes the user's typing on.

#include <string>

#include "model/Quadratics.h"

class CoeffGrid {
 public:
  // The initial texts of the layout, each cell's value parsed from its text
  // by the main window's real-number rule (a text that is no number counts
  // as 0).
  CoeffGrid();

  // Rows 1 to 4, columns 1 to 9 (the coefficient row layout).
  const std::string& Text(int row, int column) const { return Cell(row, column).text; }
  const long double& Value(int row, int column) const { return Cell(row, column).value; }
  bool Marked(int row, int column) const { return Cell(row, column).marked; }

  // A new text clears the cell's mark; the text it already holds is no
  // change. True when the text changed.
  bool SetText(int row, int column, const std::string& text);

  // The validation over all 36 cells, shown or not: a blank text becomes
  // "0.0", every text is parsed by the cell syntax into its cell's value
  // (also when the parse fails), and every invalid cell is marked.
  void Validate();
  // Whether the last validation found the cell valid; a cell the validation
  // has not yet seen counts as valid.
  bool Valid(int row, int column) const { return Cell(row, column).valid; }
  // True when the last validation found valid every cell of a case of `n`
  // unknowns: rows 1 to n, columns 1 to 2n and the constant.
  bool CaseCellsValid(int n) const;

  // A model row into grid row `row`: the nine values, each cell's text in
  // the general form, every cell unmarked.
  void LoadRow(int row, const long double (&values)[kCoeffColumns]);
  // The nine accepted values of a row.
  void GetRow(int row, long double (&values)[kCoeffColumns]) const;

  // The cross-term cells beside them: rows 1 to 4, pairs 1 to 6 (XY .. ZW),
  // with the same rules. Each starts as "0.0".
  const std::string& CrossText(int row, int pair) const { return cross_[row - 1][pair - 1].text; }
  const long double& CrossValue(int row, int pair) const { return cross_[row - 1][pair - 1].value; }
  bool CrossMarked(int row, int pair) const { return cross_[row - 1][pair - 1].marked; }
  bool CrossValid(int row, int pair) const { return cross_[row - 1][pair - 1].valid; }
  bool SetCrossText(int row, int pair, const std::string& text);
  // The validation of all 24 cross cells, as Validate.
  void ValidateCross();
  // True when the last validation found valid every cross cell of a case of
  // `n` unknowns: rows 1 to n, the pairs of the first n unknowns.
  bool CaseCrossCellsValid(int n) const;
  void LoadCrossRow(int row, const long double (&values)[kCrossPairs]);
  void GetCrossRow(int row, long double (&values)[kCrossPairs]) const;

 private:
  struct GridCell {
    long double value = 0;
    std::string text;
    bool marked = false;
    bool valid = true;
  };
  GridCell& Cell(int row, int column) { return cells_[row - 1][column - 1]; }
  static bool SetCellText(GridCell& cell, const std::string& text);
  static void ValidateCell(GridCell& cell);
  static void LoadCell(GridCell& cell, long double value);
  const GridCell& Cell(int row, int column) const { return cells_[row - 1][column - 1]; }

  GridCell cells_[kMaxVars][kCoeffColumns];
  GridCell cross_[kMaxVars][kCrossPairs];

 public:
  // The cross cells as they stand, to be put back by a dialog's Cancel.
  struct CrossCells {
    GridCell cells[kMaxVars][kCrossPairs];
  };
  CrossCells SaveCross() const;
  void RestoreCross(const CrossCells& saved);
};
