#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <string>
#include <utility>

#include "model/CaseFile.h"
#include "model/EquationText.h"
#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "rtl/IniFile.h"
#include "rtl/NumberText.h"
#include "ui/Application.h"
#include "ui/EditBoxLimit.h"
#include "ui/NbrSpinEdit.h"
#include "ui/PathBytes.h"
#include "ui/PixelFonts.h"
#include "ui/SolveProgress.h"
#include "ui/U_CoeffDlg1.h"
#include "ui/plot/PlotWindow.h"
#include "ui/WindowPlacement.h"
#include "ui_MainWindow.h"

#ifndef ROOTWISE_HOMEPAGE_URL
#error "ROOTWISE_HOMEPAGE_URL must name the page the credit line opens"
#endif

TForm1* Form1 = nullptr;

namespace {

const char* const kExplanatoryText[] = {
    "This is an intial version to test our NewtonMulti",
    "procedure which finds zeros of a system of non-linear ",
    "(or linear) equations.  It works by successively ",
    "estimating variable values which satisfy the equations.  ",
    "Each estimate moves closer to the solution by ",
    "calculating where the function would equal zero if it ",
    "were on a straight line passing through the previous ",
    "estimate and with a slope represented by the partial ",
    "derivative of that variable at that point.",
    "",
    "For simplicity, this program solves a 1 to 4  variable ",
    "systems with the same number of quadratic ",
    "equations.  The initial equations are:  ",
    "",
    "   f1(x,y) = x^2 + y^2 - 4 = 0  (A circle with radius 2 ",
    "                                        centered at the origin)",
    "",
    "   f2(x,y) = x^2 - y - 1 = 0  (A parabola opening upward ",
    "                                and crossing the Y axis at (0,-1)",
    "",
    "This example is adapted from lecture notes found at",
    "https://en.wikipedia.org/wiki/Newton%27s_method#Systems_of_equations.  ",
    "The code was developed based largely on information ",
    "contained there. ",
    "",
    "The \"Nbr of Variables\" field  sets the size of the ",
    "system ",
    "to be solved.  A \"Set Coefficients\" button allows ",
    "equation coeffiecients to be  set for the specified ",
    "system size.",
    "",
    "For the above initial equations, the partial derivatives",
    "are:",
    "",
    "   d(f1)/d(x)= 2x  d(f1)/d(y) = 2y",
    "   d(f2)/d(x)= 2X  d(f2)/d(y))= -1",
    "",
    "This matrix, called the Jacobian matrix, is required to ",
    "calculate the next guess for each variable as the ",
    "Newton-Raphson method is applied.  For this demo ",
    "the code to evaluate the Jacobian for quadratic ",
    "equations is included in the code.  It is possible to ",
    "define a set of coordinates for which no solution ",
    "exists, specifically if the Jacobian is \"singular\", it ",
    "determinant =0 which occurs if any row of column of ",
    "coefficients is zero, or ant two row or columns of ",
    "coefficients have matching values.   ",
    "",
    "The user can set the maximum error for any variable ",
    "value before terminatinbg the N-R search as well as ",
    "the maximum number of iterations before stopping..",
};

const QStringList kIniFilter = {QStringLiteral("Ini files (*.ini)"),
                                QStringLiteral("All files(*.*)")};

TFileDialogSettings IniDialogSettings() {
  TFileDialogSettings settings;
  settings.Filter = kIniFilter;
  settings.DefaultExt = QStringLiteral("ini");
  return settings;
}

}  // namespace

TForm1::TForm1(Services& services, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TForm1>()),
      services_(services),
      messageHook_(services) {
  ui->setupUi(this);
  UsePixelFontSizes(this);

  XLbl = ui->XLbl;
  YLbl = ui->YLbl;
  Label3 = ui->Label3;
  Label5 = ui->Label5;
  Label4 = ui->Label4;
  ZLbl = ui->ZLbl;
  WLbl = ui->WLbl;
  Label8 = ui->Label8;
  CurrentLbl = ui->CurrentLbl;
  DescLbl = ui->DescLbl;
  Solvebtn = ui->Solvebtn;
  Memo1 = ui->Memo1;
  Memo2 = ui->Memo2;
  Xedt = ui->Xedt;
  YEdt = ui->YEdt;
  MaxiterEdt = ui->MaxiterEdt;
  MaxTolEdt = ui->MaxTolEdt;
  StaticText1 = ui->StaticText1;
  VerboseBox = ui->VerboseBox;
  SetCoeffBtn = ui->SetCoeffBtn;
  ZEdt = ui->ZEdt;
  WEdt = ui->WEdt;
  NbrVar = ui->NbrVar;
  LoadBtn = ui->LoadBtn;
  SaveBtn = ui->SaveBtn;
  PlotBtn = ui->PlotBtn;

  for (QLineEdit* edit : {Xedt, YEdt, ZEdt, WEdt, MaxiterEdt, MaxTolEdt,
                          static_cast<QLineEdit*>(NbrVar)})
    edit->setMaxLength(kEditBoxMaxLength);

  for (QLabel* label : {XLbl, YLbl, ZLbl, WLbl, Label8, CurrentLbl})
    autoSizeLabels_.emplace_back(label, label->size());
  FitAutoSizeLabels();

  QStringList lines;
  for (const char* line : kExplanatoryText) lines << QString::fromUtf8(line);
  Memo2->setPlainText(lines.join(QLatin1Char('\n')));

  OpenDialog1 = IniDialogSettings();
  SaveDialog1 = IniDialogSettings();

  memo1Lines_ = std::make_unique<TMemoLines>(Memo1);
  services_.SetBeforeModal([this] { memo1Lines_->Flush(); });
  previousMessageHook_ = rtl::SetMessageHandler(&messageHook_);

  // The first control of the tab order has the focus when the window opens.
  Solvebtn->setFocus();

  FormCreate();

  // Connected only now: loading the layout raises no change of the count.
  connect(NbrVar, &TNbrSpinEdit::Change, this, &TForm1::NbrVarChange);
  connect(StaticText1, &TLinkLabel::clicked, this, &TForm1::StaticText1Click);
  connect(Solvebtn, &QPushButton::clicked, this, &TForm1::SolvebtnClick);
  connect(SetCoeffBtn, &QPushButton::clicked, this, &TForm1::SetCoeffBtnClick);
  connect(LoadBtn, &QPushButton::clicked, this, &TForm1::LoadBtnClick);
  connect(SaveBtn, &QPushButton::clicked, this, &TForm1::SaveBtnClick);
  connect(PlotBtn, &QPushButton::clicked, this, &TForm1::PlotBtnClick);
}

TForm1::~TForm1() {
  rtl::SetMessageHandler(previousMessageHook_);
  services_.SetBeforeModal({});
}

int TForm1::VariableCountInUse() const { return NbrVar->Value(); }

TForm1::SolveBoxes TForm1::ReadSolveBoxes(bool trace) const {
  return {VariableCountInUse(),
          {Xedt->text().toStdString(), YEdt->text().toStdString(), ZEdt->text().toStdString(),
           WEdt->text().toStdString()},
          MaxiterEdt->text().toStdString(),
          MaxTolEdt->text().toStdString(),
          trace};
}

void TForm1::FormCreate() {
  ClearModel();
  NbrVars = VariableCountInUse();
  const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  const QString withSeparator =
      folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
  OpenDialog1.InitialDir = withSeparator;
  SaveDialog1.InitialDir = OpenDialog1.InitialDir;
  // A mistyped name must not replace the current case with the defaults.
  OpenDialog1.FileMustExist = true;
}

void TForm1::FormActivate() {
  NbrVarChange();
  ShowEquations();
}

void TForm1::NbrVarChange() {
  RunHandler([this] {
    const int n = VariableCountInUse();
    NbrVars = n;
    if (CoeffDlg != nullptr) {
      for (int i = 1; i <= kMaxVars; ++i) {
        for (int j = 1; j <= kCoeffColumns; ++j) {
          const bool shown = i <= n && (j <= 2 * n || j == kCoeffColumns);
          TCoeffCell& cell = CoeffDlg->Coeffs[i][j];
          cell.Edit->setVisible(shown);
          cell.Lbl->setVisible(shown);
        }
      }
    }
    WLbl->setVisible(n >= 4);
    WEdt->setVisible(n >= 4);
    ZLbl->setVisible(n >= 3);
    ZEdt->setVisible(n >= 3);
    YLbl->setVisible(n >= 2);
    YEdt->setVisible(n >= 2);
    memo1Lines_->Clear();
    ShowEquations();
  });
}

void TForm1::ShowEquations() {
  if (CoeffDlg != nullptr) {
    for (int i = 1; i <= NbrVars; ++i) {
      long double row[kCoeffColumns];
      for (int j = 1; j <= kCoeffColumns; ++j) row[j - 1] = CoeffDlg->Coeffs[i][j].Value;
      SetModelRow(i, row);
    }
  }
  ListEquations(*memo1Lines_);
  emit EquationsShown();
}

void TForm1::StaticText1Click() {
  RunHandler([this] { services_.OpenUrl(QStringLiteral(ROOTWISE_HOMEPAGE_URL)); });
}

void TForm1::SolvebtnClick() {
  // The solver runs on a worker thread over a copy of the system; this
  // handler writes its report and keeps the windows painted, and takes no
  // input but the progress dialog's until the report is complete.
  if (solveProgress_ != nullptr) return;
  {
    TSolveProgress progress(this, *memo1Lines_);
    const QScopedValueRollback<TSolveProgress*> during(solveProgress_, &progress);
    RunHandler([this, &progress] {
      ShowEquations();
      const SolveBoxes boxes = ReadSolveBoxes(VerboseBox->isChecked());
      SolveSetup setup = boxes.Setup();
      setup.lineRoom = resultsBoxLines_ - memo1Lines_->LineCount();
      SolveRun run(setup, *memo1Lines_);
      progress.Run(run);
    });
    progress.DropQueuedInput();
  }
  if (std::exchange(closeAfterSolve_, false)) close();
}

void TForm1::LoadDialogCells() {
  const int n = VariableCountInUse();
  for (int i = 1; i <= n; ++i) {
    long double row[kCoeffColumns];
    GetModelRow(i, row);
    for (int j = 1; j <= kCoeffColumns; ++j) {
      TCoeffCell& cell = CoeffDlg->Coeffs[i][j];
      cell.Value = row[j - 1];
      cell.Edit->setText(QString::fromStdString(rtl::FormatGeneral(cell.Value)));
      TCoeffDlg::SetCellMarked(cell.Edit, false);
    }
  }
}

void TForm1::SetCoeffBtnClick() {
  RunHandler([this] {
    LoadDialogCells();
    // The dialog is modal like the boxes: the window behind it shows all
    // that was written.
    memo1Lines_->Flush();
    if (CoeffDlg->exec() == QDialog::Accepted) {
      ShowEquations();
    } else {
      LoadDialogCells();
      services_.ShowMessage(QStringLiteral("Coefficients not changed"));
    }
  });
}

void TForm1::LoadBtnClick() {
  const QString proposed = OpenDialog1.FileName;
  if (services_.ExecuteOpen(OpenDialog1)) LoadChosenCase(proposed);
}

void TForm1::OpenAtStart(const QString& path) { startCase_ = path; }

void TForm1::LoadStartCase() {
  const QString proposed = OpenDialog1.FileName;
  OpenDialog1.FileName = startCase_;
  startCase_.clear();
  LoadChosenCase(proposed);
}

void TForm1::LoadChosenCase(const QString& proposed) {
  RunHandler([this, &proposed] {
    const QString path = OpenDialog1.FileName;

    // The whole file is read before anything changes, so a file that cannot
    // be read leaves the current case as it was. The open dialog takes
    // existing files only: one that is gone by now is no case to load either.
    rtl::IniFile ini;
    if (ini.Load(PathBytes(path)) != rtl::IniFile::LoadResult::Loaded) {
      OpenDialog1.FileName = proposed;
      services_.ShowMessage(QString::fromStdString(UnreadableCaseText(PathBytes(path))));
      return;
    }
    SaveDialog1.FileName = path;

    // The case as --solve reads it too.
    const CaseTexts loaded = ReadCase(ini);
    NbrVar->SetValue(loaded.nbrVars);
    MaxiterEdt->setText(QString::fromStdString(loaded.maxIter));
    MaxTolEdt->setText(QString::fromStdString(loaded.maxTol));
    DescLbl->setText(QString::fromStdString(loaded.description));

    NbrVars = VariableCountInUse();
    const int n = NbrVars;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= kCoeffColumns; ++j)
        if (IsCaseCell(n, i, j))
          CoeffDlg->Coeffs[i][j].Edit->setText(QString::fromStdString(loaded.cells[i - 1][j - 1]));

    CoeffDlg->OKBtnClick();
    // Only the cells this file set: a hidden cell may keep an earlier case's text.
    const bool allValid = CoeffDlg->CaseCellsValid(n);
    ShowEquations();
    CurrentLbl->setText(QStringLiteral("Current case: ") + ShownPath(QFileInfo(path).fileName()));
    // A text that is no number reaches the model as the parse's failure
    // value; the user must not solve a system the file does not hold unawares.
    if (!allValid)
      services_.ShowMessage(QString::fromStdString(InvalidCoefficientsText(PathBytes(path))));
  });
}

void TForm1::SaveBtnClick() {
  RunHandler([this] {
    const QString description =
        services_.InputBox(QStringLiteral("Enter/change case description if desired"), QString(),
                           DescLbl->text());
    const QString proposed = SaveDialog1.FileName;
    if (!services_.ExecuteSave(SaveDialog1)) return;
    const QString path = SaveDialog1.FileName;
    const std::string target = PathBytes(path);

    // The new content is built from the whole old file and written in one
    // piece; until that has succeeded nothing on screen changes.
    rtl::IniFile ini;
    bool saved = ini.Load(target) != rtl::IniFile::LoadResult::Unreadable;
    if (saved) {
      CaseTexts texts;
      texts.nbrVars = NbrVars;
      texts.maxIter = MaxiterEdt->text().toStdString();
      texts.maxTol = MaxTolEdt->text().toStdString();
      texts.description = description.toStdString();
      for (int i = 1; i <= NbrVars; ++i)
        for (int j = 1; j <= kCoeffColumns; ++j)
          texts.cells[i - 1][j - 1] = CoeffDlg->Coeffs[i][j].Edit->text().toStdString();
      WriteCase(ini, texts);
      saved = ini.Save(target);
    }
    if (!saved) {
      SaveDialog1.FileName = proposed;
      services_.ShowMessage(QString::fromStdString(UnwritableCaseText(target)));
      return;
    }

    OpenDialog1.FileName = path;
    CurrentLbl->setText(QStringLiteral("Current case: ") + ShownPath(QFileInfo(path).fileName()));
    // As the file holds it: a line break typed or pasted was written as a blank.
    DescLbl->setText(
        QString::fromStdString(ini.ReadString(kGeneralSection, kDescriptionKey, "")));
  });
}

void TForm1::PlotBtnClick() {
  if (!plotWindow_) plotWindow_ = std::make_unique<TPlotWindow>(*this);
  plotWindow_->show();
  plotWindow_->raise();
  plotWindow_->activateWindow();
}

void TForm1::FitAutoSizeLabels() {
  for (const auto& [label, designed] : autoSizeLabels_) {
    const QSize text = label->sizeHint();
    label->resize(std::max(designed.width(), text.width()),
                  std::max(designed.height(), text.height()));
  }
}

void TForm1::ShowFloatError(const rtl::FloatError& error) {
  memo1Lines_->Flush();
  services_.ShowFloatError(QString::fromUtf8(error.what()));
}

void TForm1::ShowOutOfMemory() {
  try {
    memo1Lines_->Flush();
  } catch (const std::bad_alloc&) {
    memo1Lines_->DropPending();
  }
  services_.ShowMessage(QString::fromUtf8(kOutOfMemoryText));
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (solveProgress_ != nullptr) {
    solveProgress_->Cancel();
    closeAfterSolve_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A label's new text asks its parent for a new layout.
  if (event->type() == QEvent::LayoutRequest) FitAutoSizeLabels();
  // Only the first activation lists the default case; coming back from a
  // dialog, a message box or another application changes nothing.
  if (event->type() == QEvent::WindowActivate && !activated_) {
    activated_ = true;
    RunHandler([this] { FormActivate(); });
    // A case named on the command line replaces the listed default case
    // once the window is up, so that its messages have a window to show on.
    if (!startCase_.isEmpty())
      QMetaObject::invokeMethod(this, &TForm1::LoadStartCase, Qt::QueuedConnection);
  }
  return handled;
}

void TForm1::setVisible(bool visible) {
  // Placed before the window first exists, so that the place is its frame's.
  if (visible && !placed_) {
    placed_ = true;
    if (QScreen* screen = this->screen()) PlaceOnScreen(this, *screen);
  }
  QWidget::setVisible(visible);
}

void TForm1::showEvent(QShowEvent* event) {
  FitAutoSizeLabels();
  QWidget::showEvent(event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // A button outside a dialog takes Space only; Return and Enter reach the
  // window, which presses the focused button as Space does (once per press).
  const bool enter =
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if (enter && button != nullptr && button->window() == this && button->isEnabled()) {
    if (!event->isAutoRepeat()) button->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Docked at the bottom over the full width; the other controls stay put.
  const int height = StaticText1->height();
  StaticText1->setGeometry(0, this->height() - height, width(), height);
}
