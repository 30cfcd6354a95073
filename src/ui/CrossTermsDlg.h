#pragma once
// The cross-term grid: one row per equation of the system, one column per
// pair of its unknowns ("XY", "XZ", ...), with the cell rules of the
// coefficient dialog. It edits the cross cells of the coefficient grid; OK
// keeps them once every shown cell is valid, Cancel puts back what they held
// when it opened.

#include <QDialog>

#include "model/CoeffGrid.h"
#include "model/Quadratics.h"

class QLabel;
class QLineEdit;

namespace Ui {
class TCrossTermsDlg;
}

class TCrossTermsDlg : public QDialog {
  Q_OBJECT

 public:
  // The grid's rows 1 to n and the pairs of the first n unknowns, shown.
  TCrossTermsDlg(CoeffGrid& grid, int n, QWidget* parent = nullptr);
  ~TCrossTermsDlg() override;

  // Row and pair from 1.
  QLineEdit* Cell(int row, int pair) const { return edits_[row][pair]; }

  void reject() override;

 private slots:
  void CrossChange();
  void OKBtnClick();

 private:
  void ShowGrid();

  CoeffGrid& grid_;
  const int n_;
  const CoeffGrid::CrossCells accepted_;
  Ui::TCrossTermsDlg* ui = nullptr;
  QLineEdit* edits_[kMaxVars + 1][kCrossPairs + 1] = {};
};
