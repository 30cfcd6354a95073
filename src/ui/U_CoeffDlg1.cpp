#include "ui/U_CoeffDlg1.h"

#include <QFont>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSize>
#include <QString>
#include <QVariant>
#include <string>

#include "ui/CrossTermsDlg.h"
#include "ui/EditBoxLimit.h"
#include "ui/PixelFonts.h"
#include "ui/WindowPlacement.h"
#include "ui_U_CoeffDlg1.h"

namespace {

// The dialog's modal result while an invalid cell keeps it open; distinct from
// both Accepted and Rejected.
constexpr int kModalResultNone = -1;

// The row panels are plain QFrames; labels are QFrames too, so the exact class
// tells a panel apart.
bool IsPanel(const QObject* object) {
  return object->metaObject() == &QFrame::staticMetaObject;
}

// A fixed dialog frame: a close box, no minimise, maximise or help button.
// Given at construction: set once the cells exist, it costs milliseconds.
constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

// The row labels carry the tag 0; the cells' labels their row and column.
bool IsRowLabel(const QWidget* label) {
  const QVariant tag = label->property("tag");
  return tag.isValid() && tag.toInt() == 0;
}

// The fonts of the layout, by kind of control. Set on each control rather
// than by a style sheet, which would be matched against every control again
// at each polish and re-parenting, for the same fonts.
void SetLayoutFonts(QDialog* dialog) {
  const QFont button = LayoutFont(QStringLiteral("MS Sans Serif"), 11, true);
  const QFont edit = LayoutFont(QStringLiteral("MS Sans Serif"), 13, true);
  const QFont label = LayoutFont(QStringLiteral("Arial"), 13, true);
  const QFont rowLabel = LayoutFont(QStringLiteral("Arial"), 16, false);
  for (QWidget* control : dialog->findChildren<QWidget*>()) {
    if (qobject_cast<QPushButton*>(control))
      control->setFont(button);
    else if (qobject_cast<QLineEdit*>(control))
      control->setFont(edit);
    else if (qobject_cast<QLabel*>(control))
      control->setFont(IsRowLabel(control) ? rowLabel : label);
  }
  // Last, so that the controls, which all have fonts of their own by now,
  // take it without a change.
  dialog->setFont(LayoutFont(QStringLiteral("Arial"), 11, false));
}

// Sizes each label to its text. The rows repeat the same nine texts in the
// same font, and working out a size is the costly part, so each is worked out
// once.
void FitLabelsToTexts(QDialog* dialog) {
  QHash<QString, QSize> fitted;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    const QString key = label->font().key() + QLatin1Char('|') +
                        QString::number(label->alignment()) + QLatin1Char('|') +
                        QString::number(label->wordWrap()) + QLatin1Char('|') + label->text();
    if (const auto known = fitted.constFind(key); known != fitted.cend()) {
      label->resize(*known);
    } else {
      label->adjustSize();
      fitted.insert(key, label->size());
    }
  }
}

}  // namespace

TCoeffDlg::TCoeffDlg(QWidget* parent)
    : QDialog(parent, kDialogFrame), ownGrid_(std::make_unique<CoeffGrid>()), grid_(*ownGrid_) {
  Build();
}

TCoeffDlg::TCoeffDlg(CoeffGrid& grid, QWidget* parent) : QDialog(parent, kDialogFrame), grid_(grid) { Build(); }

void TCoeffDlg::Build() {
  ui = new Ui::TCoeffDlg;
  ui->setupUi(this);
  setFixedSize(size());

  // The OK button first offers the modal result OK; the validation may take it
  // back. Cancel, Esc and the close box all end in reject().
  connect(ui->OKBtn, &QPushButton::clicked, this, &TCoeffDlg::OKBtnPressed);
  connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->CrossBtn, &QPushButton::clicked, this, &TCoeffDlg::CrossBtnClick);

  FormCreate();
  ShowGrid();

  SetLayoutFonts(this);
  FitLabelsToTexts(this);
}

TCoeffDlg::~TCoeffDlg() { delete ui; }


void TCoeffDlg::FormCreate() {
  for (QObject* child : children()) {
    if (!IsPanel(child)) continue;
    for (QObject* control : child->children()) {
      const int tag = control->property("tag").toInt();
      const int row = tag / 10;
      const int column = tag % 10;
      if (row < 1 || row > kMaxVars || column < 1 || column > kCoeffColumns) continue;
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edits_[row][column] = edit;
        edit->setMaxLength(kEditBoxMaxLength);
        connect(edit, &QLineEdit::textChanged, this, &TCoeffDlg::CoeffChange);
      } else if (auto* label = qobject_cast<QLabel*>(control)) {
        labels_[row][column] = label;
      }
    }
  }
}

void TCoeffDlg::OKBtnPressed() {
  setResult(QDialog::Accepted);
  OKBtnClick();
  if (result() == QDialog::Accepted) accept();
}

void TCoeffDlg::OKBtnClick() {
  grid_.Validate();
  ShowGrid();
  bool shown_valid = true;
  for (int row = 1; row <= kMaxVars; ++row)
    for (int column = 1; column <= kCoeffColumns; ++column)
      if (!grid_.Valid(row, column) && edits_[row][column]->isVisibleTo(this)) shown_valid = false;
  if (!shown_valid) setResult(kModalResultNone);
}

int TCoeffDlg::ShownRows() const {
  // Each row's constant is shown for the rows of the system alone.
  int n = 0;
  for (int row = 1; row <= kMaxVars; ++row)
    if (edits_[row][kCoeffColumns]->isVisibleTo(this)) n = row;
  return n;
}

void TCoeffDlg::CrossBtnClick() {
  const int n = ShownRows();
  if (n < 2) return;
  TCrossTermsDlg grid(grid_, n, this);
  grid.exec();
}

void TCoeffDlg::ShowGrid() {
  for (int row = 1; row <= kMaxVars; ++row) {
    for (int column = 1; column <= kCoeffColumns; ++column) {
      QLineEdit* edit = edits_[row][column];
      // Compared as the grid holds it, so that a text is written back only
      // when it really differs.
      if (edit->text().toStdString() != grid_.Text(row, column))
        edit->setText(QString::fromStdString(grid_.Text(row, column)));
      if (IsCellMarked(edit) != grid_.Marked(row, column)) SetCellMarked(edit, grid_.Marked(row, column));
    }
  }
}

void TCoeffDlg::CoeffChange() {
  auto* edit = qobject_cast<QLineEdit*>(sender());
  if (edit == nullptr) return;
  const int tag = edit->property("tag").toInt();
  grid_.SetText(tag / 10, tag % 10, edit->text().toStdString());
  SetCellMarked(edit, grid_.Marked(tag / 10, tag % 10));
}

void TCoeffDlg::SetCellMarked(QLineEdit* edit, bool marked) {
  if (marked) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(255, 0, 0));
    edit->setPalette(palette);
  } else {
    // An empty palette sets nothing of its own, so the box takes the normal
    // window colour again.
    edit->setPalette(QPalette());
  }
}

bool TCoeffDlg::IsCellMarked(const QLineEdit* edit) {
  return edit->palette().color(QPalette::Base) == QColor(255, 0, 0);
}

void TCoeffDlg::setVisible(bool visible) {
  // Centred on the screen at every showing, not over the main window as a
  // dialog with a parent would be; placed before the dialog first exists, so
  // that the place is its frame's.
  // One unknown has no pair to cross.
  if (visible) ui->CrossBtn->setEnabled(ShownRows() >= 2);
  if (visible && !isVisible()) {
    const QWidget* anchor = parentWidget() ? parentWidget() : this;
    if (QScreen* screen = anchor->screen()) PlaceOnScreen(this, *screen);
  }
  QDialog::setVisible(visible);
}
