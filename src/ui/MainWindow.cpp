#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHideEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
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
#include "model/QuietSolve.h"
#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "rtl/IniFile.h"
#include "rtl/NumberText.h"
#include "ui/Application.h"
#include "ui/EditBoxLimit.h"
#include "ui/ExplanatoryText.h"
#include "ui/LinkLabel.h"
#include "ui/NbrSpinEdit.h"
#include "ui/PathBytes.h"
#include "ui/PixelFonts.h"
#include "ui/SolveProgress.h"
#include "ui/U_CoeffDlg1.h"
#include "ui/WindowPlacement.h"
#include "ui_MainWindow.h"

#ifndef ROOTWISE_HOMEPAGE_URL
#error "ROOTWISE_HOMEPAGE_URL must name the page the credit line opens"
#endif

TForm1* Form1 = nullptr;

namespace {

// With N unknowns rows 1 to N show columns 1 to 2N and the constant.
void ShowCellsFor(TCoeffDlg& dialog, int n) {
  for (int i = 1; i <= kMaxVars; ++i) {
    for (int j = 1; j <= kCoeffColumns; ++j) {
      const bool shown = IsCaseCell(n, i, j);
      const TCoeffCell cell = dialog.Coeffs[i][j];
      cell.Edit->setVisible(shown);
      cell.Lbl->setVisible(shown);
    }
  }
}

// A text as an edit box of the layout holds it once set: cut to the longest
// text the box takes.
std::string AsEditBoxText(const std::string& text) {
  return QString::fromStdString(text).left(kEditBoxMaxLength).toStdString();
}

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

  for (QLineEdit* edit : {ui->Xedt, ui->YEdt, ui->ZEdt, ui->WEdt, ui->MaxiterEdt, ui->MaxTolEdt,
                          static_cast<QLineEdit*>(ui->NbrVar)})
    edit->setMaxLength(kEditBoxMaxLength);

  for (QLabel* label : {ui->XLbl, ui->YLbl, ui->ZLbl, ui->WLbl, ui->Label8, ui->CurrentLbl})
    autoSizeLabels_.emplace_back(label, label->size());
  FitAutoSizeLabels();

  ui->Memo2->setPlainText(ExplanatoryText());

  OpenDialog1 = IniDialogSettings();
  SaveDialog1 = IniDialogSettings();

  memo1Lines_ = std::make_unique<TMemoLines>(ui->Memo1);
  services_.SetBeforeModal([this] { memo1Lines_->Flush(); });
  previousMessageHook_ = rtl::SetMessageHandler(&messageHook_);

  // The first control of the tab order has the focus when the window opens.
  ui->Solvebtn->setFocus();

  FormCreate();

  // Connected only now: loading the layout raises no change of the count.
  connect(ui->NbrVar, &TNbrSpinEdit::Change, this, &TForm1::NbrVarChange);
  connect(ui->StaticText1, &TLinkLabel::clicked, this, &TForm1::StaticText1Click);
  connect(ui->Solvebtn, &QPushButton::clicked, this, &TForm1::SolvebtnClick);
  connect(ui->SetCoeffBtn, &QPushButton::clicked, this, &TForm1::SetCoeffBtnClick);
  connect(ui->LoadBtn, &QPushButton::clicked, this, &TForm1::LoadBtnClick);
  connect(ui->SaveBtn, &QPushButton::clicked, this, &TForm1::SaveBtnClick);
  connect(ui->PlotBtn, &QPushButton::clicked, this, &TForm1::PlotBtnClick);
  for (QLineEdit* edit : {ui->Xedt, ui->YEdt, ui->ZEdt, ui->WEdt, ui->MaxiterEdt, ui->MaxTolEdt})
    connect(edit, &QLineEdit::textChanged, this, &TForm1::PublishInputs);
  connect(ui->VerboseBox, &QCheckBox::toggled, this, &TForm1::PublishInputs);
}

TForm1::~TForm1() {
  rtl::SetMessageHandler(previousMessageHook_);
  services_.SetBeforeModal({});
}

int TForm1::VariableCountInUse() const { return ui->NbrVar->Value(); }

CaseInputs TForm1::Inputs() const {
  CaseInputs inputs;
  inputs.n = VariableCountInUse();
  const QLineEdit* start[4] = {ui->Xedt, ui->YEdt, ui->ZEdt, ui->WEdt};
  for (int j = 0; j < 4; ++j) inputs.start[j] = start[j]->text().toStdString();
  inputs.maxIter = ui->MaxiterEdt->text().toStdString();
  inputs.tolerance = ui->MaxTolEdt->text().toStdString();
  inputs.trace = ui->VerboseBox->isChecked();
  inputs.system = TakeSnapshot(inputs.n);
  QString name = ui->CurrentLbl->text();
  const QString description = ui->DescLbl->text().simplified();
  if (!description.isEmpty()) name += QStringLiteral(": ") + description;
  inputs.caption.push_back(name.toStdString());
  for (int i = 1; i <= inputs.n; ++i)
    inputs.caption.push_back(
        QStringLiteral("Eq %1: %2").arg(i).arg(QString::fromStdString(EquationText(i)).trimmed()).toStdString());
  return inputs;
}

void TForm1::PublishInputs() {
  // Nobody follows the case until the plot window opens.
  if (isSignalConnected(QMetaMethod::fromSignal(&TForm1::InputsChanged))) emit InputsChanged(Inputs());
}

void TForm1::SetStartPoint(const StartPointChange& change) {
  QLineEdit* boxes[4] = {ui->Xedt, ui->YEdt, ui->ZEdt, ui->WEdt};
  for (int j = 0; j < 4; ++j)
    if (change.coordinate[j]) boxes[j]->setText(QString::fromStdString(rtl::FormatGeneral(*change.coordinate[j])));
}

TCoeffDlg& TForm1::CoeffDialog() {
  if (coeffDlg_ == nullptr) {
    // A dialog of this window, so the window manager keeps it with its owner
    // (no minimising it alone); only ever shown modally.
    coeffDlg_ = new TCoeffDlg(coeffs_, this);
    if (cellsShownFor_ > 0) ShowCellsFor(*coeffDlg_, cellsShownFor_);
  }
  return *coeffDlg_;
}

bool TForm1::ValidateCells(int n) {
  if (coeffDlg_ != nullptr)
    coeffDlg_->OKBtnClick();
  else
    coeffs_.Validate();
  coeffs_.ValidateCross();
  return coeffs_.CaseCellsValid(n) && coeffs_.CaseCrossCellsValid(n);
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
    cellsShownFor_ = n;
    if (coeffDlg_ != nullptr) ShowCellsFor(*coeffDlg_, n);
    ui->WLbl->setVisible(n >= 4);
    ui->WEdt->setVisible(n >= 4);
    ui->ZLbl->setVisible(n >= 3);
    ui->ZEdt->setVisible(n >= 3);
    ui->YLbl->setVisible(n >= 2);
    ui->YEdt->setVisible(n >= 2);
    memo1Lines_->Clear();
    ShowEquations();
  });
}

void TForm1::ShowEquations() {
  for (int i = 1; i <= NbrVars; ++i) {
    long double row[kCoeffColumns];
    coeffs_.GetRow(i, row);
    SetModelRow(i, row);
    long double cross[kCrossPairs];
    coeffs_.GetCrossRow(i, cross);
    SetModelCrossRow(i, cross);
  }
  ListEquations(*memo1Lines_);
  PublishInputs();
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
      const CaseInputs inputs = Inputs();
      SolveSetup setup = inputs.Setup();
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
    coeffs_.LoadRow(i, row);
    long double cross[kCrossPairs];
    GetModelCrossRow(i, cross);
    coeffs_.LoadCrossRow(i, cross);
  }
  if (coeffDlg_ != nullptr) coeffDlg_->ShowGrid();
}

void TForm1::SetCoeffBtnClick() {
  RunHandler([this] {
    LoadDialogCells();
    // The dialog is modal like the boxes: the window behind it shows all
    // that was written.
    memo1Lines_->Flush();
    if (CoeffDialog().exec() == QDialog::Accepted) {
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

void TForm1::LoadStartCase() { LoadCaseFile(std::exchange(startCase_, QString())); }

void TForm1::LoadCaseFile(const QString& path) {
  const QString proposed = OpenDialog1.FileName;
  OpenDialog1.FileName = path;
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
    ui->NbrVar->SetValue(loaded.nbrVars);
    ui->MaxiterEdt->setText(QString::fromStdString(loaded.maxIter));
    ui->MaxTolEdt->setText(QString::fromStdString(loaded.maxTol));
    ui->DescLbl->setText(QString::fromStdString(loaded.description));

    NbrVars = VariableCountInUse();
    const int n = NbrVars;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= kCoeffColumns; ++j)
        if (IsCaseCell(n, i, j)) coeffs_.SetText(i, j, AsEditBoxText(loaded.cells[i - 1][j - 1]));
    for (int i = 1; i <= n; ++i)
      for (int p = 1; p <= kCrossPairs; ++p)
        if (IsCaseCrossCell(n, i, p)) coeffs_.SetCrossText(i, p, AsEditBoxText(loaded.cross[i - 1][p - 1]));
    if (coeffDlg_ != nullptr) coeffDlg_->ShowGrid();

    // Only the cells this file set: a hidden cell may keep an earlier case's text.
    const bool allValid = ValidateCells(n);
    ShowEquations();
    ui->CurrentLbl->setText(QStringLiteral("Current case: ") + ShownPath(QFileInfo(path).fileName()));
    PublishInputs();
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
                           ui->DescLbl->text());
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
      texts.maxIter = ui->MaxiterEdt->text().toStdString();
      texts.maxTol = ui->MaxTolEdt->text().toStdString();
      texts.description = description.toStdString();
      for (int i = 1; i <= NbrVars; ++i)
        for (int j = 1; j <= kCoeffColumns; ++j)
          texts.cells[i - 1][j - 1] = coeffs_.Text(i, j);
      for (int i = 1; i <= NbrVars; ++i)
        for (int p = 1; p <= kCrossPairs; ++p) texts.cross[i - 1][p - 1] = coeffs_.CrossText(i, p);
      WriteCase(ini, texts);
      saved = ini.Save(target);
    }
    if (!saved) {
      SaveDialog1.FileName = proposed;
      services_.ShowMessage(QString::fromStdString(UnwritableCaseText(target)));
      return;
    }

    OpenDialog1.FileName = path;
    ui->CurrentLbl->setText(QStringLiteral("Current case: ") + ShownPath(QFileInfo(path).fileName()));
    // As the file holds it: a line break typed or pasted was written as a blank.
    ui->DescLbl->setText(
        QString::fromStdString(ini.ReadString(kGeneralSection, kDescriptionKey, "")));
    PublishInputs();
  });
}

void TForm1::PlotBtnClick() {
  if (!plotWindow_ && plotWindowMaker_) plotWindow_ = plotWindowMaker_(*this);
  if (!plotWindow_) return;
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

void TForm1::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Closing this window ends the program: the plot window goes with it, once
  // this one has really gone (a close during a Solve waits for the Solve).
  if (plotWindow_ && !event->spontaneous()) plotWindow_->close();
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
  const int height = ui->StaticText1->height();
  ui->StaticText1->setGeometry(0, this->height() - height, width(), height);
}
