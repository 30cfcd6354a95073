#pragma once
// The coefficient dialog: four rows of nine cells, the editable copy of the
// coefficients. Each cell keeps the number last accepted for it together with
// the edit box that shows it and the label beside it.

#include <QDialog>

#include "model/Quadratics.h"

class QLabel;
class QLineEdit;

namespace Ui {
class TCoeffDlg;
}

struct TCoeffCell {
  long double Value = 0;
  QLineEdit* Edit = nullptr;
  QLabel* Lbl = nullptr;
};

class TCoeffDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TCoeffDlg(QWidget* parent = nullptr);
  ~TCoeffDlg() override;

  // Coeffs[row][column], both from 1 (row 1..4, column 1..9); index 0 unused.
  TCoeffCell Coeffs[kMaxVars + 1][kCoeffColumns + 1];

  // The validation: parses every cell (visible or not) and marks the invalid
  // ones red; only an invalid cell the user can see keeps the dialog open
  // (modal result none), since a hidden one could be mended only by Cancel,
  // which drops the edits. Also run directly on the hidden dialog after a
  // case is loaded.
  void OKBtnClick();

  // True when the last validation found every cell valid: those of a case
  // of kMaxVars unknowns are all the cells.
  bool AllCellsValid() const { return CaseCellsValid(kMaxVars); }
  // True when the last validation found valid every cell of a case of `n`
  // unknowns: rows 1 to n, columns 1 to 2n and the constant.
  bool CaseCellsValid(int n) const;

  // A cell's mark: its edit box in pure red, or back in the normal window
  // colour. For whoever rewrites cells outside the dialog's own handlers.
  static void SetCellMarked(QLineEdit* edit, bool marked);
  static bool IsCellMarked(const QLineEdit* edit);

  void setVisible(bool visible) override;

 private slots:
  void CoeffChange();
  // The OK button: modal result OK, then the validation, which may withdraw it.
  void OKBtnPressed();

 private:
  void FormCreate();

  Ui::TCoeffDlg* ui;
  bool cellValid_[kMaxVars + 1][kCoeffColumns + 1] = {};
};

// The one instance, created at start right after the main window.
extern TCoeffDlg* CoeffDlg;
