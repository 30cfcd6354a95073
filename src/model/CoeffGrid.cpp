#include "model/CoeffGrid.h"

#include "model/CaseFile.h"
#include "rtl/NumberText.h"

namespace {

// The texts the dialog's layout gives its cells: the circle in rows 1, 3 and
// 4, the parabola in row 2.
const char* const kCircleTexts[kCoeffColumns] = {"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"};
const char* const kParabolaTexts[kCoeffColumns] = {"1", "0.0", "0", "-1", "1.0", "0.0", "1.0", "0.0", "-1"};

bool IsBlank(const std::string& text) {
  for (const char ch : text)
    if (static_cast<unsigned char>(ch) > 32) return false;
  return true;
}

}  // namespace

CoeffGrid::CoeffGrid() {
  for (auto& row : cross_)
    for (GridCell& cell : row) cell.text = "0.0";
  for (int row = 1; row <= kMaxVars; ++row) {
    const char* const* texts = row == 2 ? kParabolaTexts : kCircleTexts;
    for (int column = 1; column <= kCoeffColumns; ++column) {
      GridCell& cell = Cell(row, column);
      cell.text = texts[column - 1];
      cell.value = rtl::ReadReal(cell.text).value_or(0.0L);
    }
  }
}

bool CoeffGrid::SetText(int row, int column, const std::string& text) { return SetCellText(Cell(row, column), text); }

bool CoeffGrid::SetCellText(GridCell& cell, const std::string& text) {
  if (cell.text == text) return false;
  cell.text = text;
  cell.marked = false;
  return true;
}

void CoeffGrid::Validate() {
  for (int row = 1; row <= kMaxVars; ++row) {
    for (int column = 1; column <= kCoeffColumns; ++column) ValidateCell(Cell(row, column));
  }
}

void CoeffGrid::ValidateCell(GridCell& cell) {
  if (IsBlank(cell.text)) SetCellText(cell, "0.0");
  const rtl::CellNumber number = rtl::ParseCell(cell.text);
  cell.value = number.value;
  cell.valid = number.valid;
  if (!number.valid) cell.marked = true;
}

void CoeffGrid::LoadCell(GridCell& cell, long double value) {
  cell.value = value;
  cell.text = rtl::FormatGeneral(value);
  cell.marked = false;
}

bool CoeffGrid::CaseCellsValid(int n) const {
  for (int row = 1; row <= n; ++row)
    for (int column = 1; column <= kCoeffColumns; ++column)
      if (IsCaseCell(n, row, column) && !Valid(row, column)) return false;
  return true;
}

void CoeffGrid::LoadRow(int row, const long double (&values)[kCoeffColumns]) {
  for (int column = 1; column <= kCoeffColumns; ++column) LoadCell(Cell(row, column), values[column - 1]);
}

void CoeffGrid::GetRow(int row, long double (&values)[kCoeffColumns]) const {
  for (int column = 1; column <= kCoeffColumns; ++column) values[column - 1] = Value(row, column);
}

bool CoeffGrid::SetCrossText(int row, int pair, const std::string& text) {
  return SetCellText(cross_[row - 1][pair - 1], text);
}

void CoeffGrid::ValidateCross() {
  for (auto& row : cross_)
    for (GridCell& cell : row) ValidateCell(cell);
}

bool CoeffGrid::CaseCrossCellsValid(int n) const {
  for (int row = 1; row <= n; ++row)
    for (int pair = 1; pair <= kCrossPairs; ++pair)
      if (IsCaseCrossCell(n, row, pair) && !CrossValid(row, pair)) return false;
  return true;
}

void CoeffGrid::LoadCrossRow(int row, const long double (&values)[kCrossPairs]) {
  for (int pair = 1; pair <= kCrossPairs; ++pair) LoadCell(cross_[row - 1][pair - 1], values[pair - 1]);
}

void CoeffGrid::GetCrossRow(int row, long double (&values)[kCrossPairs]) const {
  for (int pair = 1; pair <= kCrossPairs; ++pair) values[pair - 1] = CrossValue(row, pair);
}

CoeffGrid::CrossCells CoeffGrid::SaveCross() const {
  CrossCells saved;
  for (int row = 0; row < kMaxVars; ++row)
    for (int pair = 0; pair < kCrossPairs; ++pair) saved.cells[row][pair] = cross_[row][pair];
  return saved;
}

void CoeffGrid::RestoreCross(const CrossCells& saved) {
  for (int row = 0; row < kMaxVars; ++row)
    for (int pair = 0; pair < kCrossPairs; ++pair) cross_[row][pair] = saved.cells[row][pair];
}
