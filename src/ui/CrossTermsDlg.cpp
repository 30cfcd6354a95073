#include "ui/CrossTermsDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include "model/CaseFile.h"
#include "ui/EditBoxLimit.h"
#include "ui/U_CoeffDlg1.h"
#include "ui_CrossTermsDlg.h"

namespace {

constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

TCrossTermsDlg::TCrossTermsDlg(CoeffGrid& grid, int n, QWidget* parent)
    : QDialog(parent, kDialogFrame), grid_(grid), n_(n), accepted_(grid.SaveCross()), ui(new Ui::TCrossTermsDlg) {
  ui->setupUi(this);
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    const int tag = edit->property("tag").toInt();
    const int row = tag / 10, pair = tag % 10;
    if (row < 1 || row > kMaxVars || pair < 1 || pair > kCrossPairs) continue;
    edits_[row][pair] = edit;
    edit->setMaxLength(kEditBoxMaxLength);
    edit->setVisible(IsCaseCrossCell(n_, row, pair));
  }
  for (QLabel* label : findChildren<QLabel*>()) {
    const int tag = label->property("tag").toInt();
    // Pair headings carry their pair, row labels ten times their row.
    label->setVisible(tag < 10 ? CrossPairUsed(n_, tag - 1) : tag / 10 <= n_);
  }
  ShowGrid();
  for (int row = 1; row <= kMaxVars; ++row)
    for (int pair = 1; pair <= kCrossPairs; ++pair)
      connect(edits_[row][pair], &QLineEdit::textChanged, this, &TCrossTermsDlg::CrossChange);
  connect(ui->OKBtn, &QPushButton::clicked, this, &TCrossTermsDlg::OKBtnClick);
  connect(ui->CancelBtn, &QPushButton::clicked, this, &TCrossTermsDlg::reject);
}

TCrossTermsDlg::~TCrossTermsDlg() { delete ui; }

void TCrossTermsDlg::ShowGrid() {
  for (int row = 1; row <= kMaxVars; ++row)
    for (int pair = 1; pair <= kCrossPairs; ++pair) {
      QLineEdit* edit = edits_[row][pair];
      const QString text = QString::fromStdString(grid_.CrossText(row, pair));
      if (edit->text() != text) edit->setText(text);
      TCoeffDlg::SetCellMarked(edit, grid_.CrossMarked(row, pair));
    }
}

void TCrossTermsDlg::CrossChange() {
  auto* edit = qobject_cast<QLineEdit*>(sender());
  if (edit == nullptr) return;
  const int tag = edit->property("tag").toInt();
  grid_.SetCrossText(tag / 10, tag % 10, edit->text().toStdString());
  TCoeffDlg::SetCellMarked(edit, grid_.CrossMarked(tag / 10, tag % 10));
}

void TCrossTermsDlg::OKBtnClick() {
  grid_.ValidateCross();
  ShowGrid();
  if (grid_.CaseCrossCellsValid(n_)) accept();
}

void TCrossTermsDlg::reject() {
  grid_.RestoreCross(accepted_);
  QDialog::reject();
}
