#pragma once
// The coefficient dialog: four rows of nine cells, the editable copy of the
// coefficients. The cells' numbers, texts and marks live in a grid of their
// own (model/CoeffGrid.h); the dialog shows it, each cell in an edit box with
// a label beside it, and passes the user's typing on to it.

#include <QDialog>
#include <memory>

#include "model/CoeffGrid.h"
#include "model/Quadratics.h"

class QLabel;
class QLineEdit;

namespace Ui {
class TCoeffDlg;
}

// One cell as the dialog shows it: the grid's accepted number, the edit box
// and the label.
struct TCoeffCell {
  const long double& Value;
  QLineEdit* Edit;
  QLabel* Lbl;
};

class TCoeffDlg : public QDialog {
  Q_OBJECT

 public:
  // A dialog over a grid of its own, as the layout gives it.
  explicit TCoeffDlg(QWidget* parent = nullptr);
  // A dialog that shows `grid`, which outlives it.
  explicit TCoeffDlg(CoeffGrid& grid, QWidget* parent = nullptr);
  ~TCoeffDlg() override;

  // Coeffs[row][column], both from 1 (row 1..4, column 1..9).
  class Cells {
   public:
    class Row {
     public:
      TCoeffCell operator[](int column) const {
        return {dialog_.grid_.Value(row_, column), dialog_.edits_[row_][column], dialog_.labels_[row_][column]};
      }

     private:
      friend class Cells;
      Row(const TCoeffDlg& dialog, int row) : dialog_(dialog), row_(row) {}
      const TCoeffDlg& dialog_;
      int row_;
    };
    Row operator[](int row) const { return {dialog_, row}; }

   private:
    friend class TCoeffDlg;
    explicit Cells(const TCoeffDlg& dialog) : dialog_(dialog) {}
    const TCoeffDlg& dialog_;
  };
  const Cells Coeffs{*this};

  // Shows the grid's texts and marks, after the grid changed other than by
  // the user's typing.
  void ShowGrid();

  // The validation: parses every cell (visible or not) and marks the invalid
  // ones red; only an invalid cell the user can see keeps the dialog open
  // (modal result none), since a hidden one could be mended only by Cancel,
  // which drops the edits. Also run directly on the hidden dialog after a
  // case is loaded.
  void OKBtnClick();

  // True when the last validation found every cell valid: those of a case
  // of kMaxVars unknowns are all the cells.
  bool AllCellsValid() const { return grid_.CaseCellsValid(kMaxVars); }
  // True when the last validation found valid every cell of a case of `n`
  // unknowns: rows 1 to n, columns 1 to 2n and the constant.
  bool CaseCellsValid(int n) const { return grid_.CaseCellsValid(n); }

  // A cell's mark: its edit box in pure red, or back in the normal window
  // colour. For whoever rewrites cells outside the dialog's own handlers.
  static void SetCellMarked(QLineEdit* edit, bool marked);
  static bool IsCellMarked(const QLineEdit* edit);

  void setVisible(bool visible) override;

 private slots:
  void CoeffChange();
  // The OK button: modal result OK, then the validation, which may withdraw it.
  void OKBtnPressed();
  // Opens the cross-term grid over the cross cells of the rows shown.
  void CrossBtnClick();

 private:
  void Build();
  int ShownRows() const;
  void FormCreate();

  std::unique_ptr<CoeffGrid> ownGrid_;
  CoeffGrid& grid_;
  Ui::TCoeffDlg* ui = nullptr;
  // By row and column from 1; index 0 unused.
  QLineEdit* edits_[kMaxVars + 1][kCoeffColumns + 1] = {};
  QLabel* labels_[kMaxVars + 1][kCoeffColumns + 1] = {};
};
