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
  for (int row = 1; row <= kMaxVars; ++row) {
    const char* const* texts = row == 2 ? kParabolaTexts : kCircleTexts;
    for (int column = 1; column <= kCoeffColumns; ++column) {
      GridCell& cell = Cell(row, column);
      cell.text = texts[column - 1];
      cell.value = rtl::ReadReal(cell.text).value_or(0.0L);
    }
  }
}

bool CoeffGrid::SetText(int row, int column, const std::string& text) {
  GridCell& cell = Cell(row, column);
  if (cell.text == text) return false;
  cell.text = text;
  cell.marked = false;
  return true;
}

void CoeffGrid::Validate() {
  for (int row = 1; row <= kMaxVars; ++row) {
    for (int column = 1; column <= kCoeffColumns; ++column) {
      if (IsBlank(Text(row, column))) SetText(row, column, "0.0");
      GridCell& cell = Cell(row, column);
      const rtl::CellNumber number = rtl::ParseCell(cell.text);
      cell.value = number.value;
      cell.valid = number.valid;
      if (!number.valid) cell.marked = true;
    }
  }
}

bool CoeffGrid::CaseCellsValid(int n) const {
  for (int row = 1; row <= n; ++row)
    for (int column = 1; column <= kCoeffColumns; ++column)
      if (IsCaseCell(n, row, column) && !Valid(row, column)) return false;
  return true;
}

void CoeffGrid::LoadRow(int row, const long double (&values)[kCoeffColumns]) {
  for (int column = 1; column <= kCoeffColumns; ++column) {
    GridCell& cell = Cell(row, column);
    cell.value = values[column - 1];
    cell.text = rtl::FormatGeneral(cell.value);
    cell.marked = false;
  }
}

void CoeffGrid::GetRow(int row, long double (&values)[kCoeffColumns]) const {
  for (int column = 1; column <= kCoeffColumns; ++column) values[column - 1] = Value(row, column);
}
