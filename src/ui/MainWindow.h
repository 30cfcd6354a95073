#pragma once
// The main window: the inputs of a solve, the four commands, the results box
// Memo1, the explanatory text and the link to the program's page.

#include <QWidget>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "model/CaseInputs.h"
#include "model/CoeffGrid.h"
#include "model/ResultsBox.h"
#include "model/SolveReport.h"
#include "rtl/FloatErrors.h"
#include "ui/MemoLines.h"
#include "ui/Services.h"

class QLabel;
class TCoeffDlg;
class TSolveProgress;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(Services& services, QWidget* parent = nullptr);
  ~TForm1() override;

  TFileDialogSettings OpenDialog1;
  TFileDialogSettings SaveDialog1;

  // Memo1 as the core's list of lines; appends show at the next Flush.
  TMemoLines& Memo1Lines() { return *memo1Lines_; }

  // The number of variables as every reader takes it: the spin box's text
  // as a whole number, brought into 1 to 4.
  int VariableCountInUse() const;

  // What a Solve would read now: the boxes, the model's system and the
  // case's caption.
  CaseInputs Inputs() const;

  // The coefficient dialog, built when first asked for; its cells show the
  // grid, which lives from the start.
  TCoeffDlg& CoeffDialog();

  // Loads the case file at `path` (a full path) as the Load command loads a
  // file chosen in its dialog, right after the first activation has listed
  // the default case.
  void OpenAtStart(const QString& path);
  // The most lines Memo1 holds: a Solve's trace ends before it would pass
  // them. Tests make it smaller.
  static constexpr long kResultsBoxLines = ::kResultsBoxLines;
  void SetResultsBoxLines(long lines) { resultsBoxLines_ = lines; }

  // Runs the body of an event handler. A floating-point error ends the body
  // and shows its error box, an allocation failure the box "Not enough
  // memory to finish this command", and the program goes on; whatever was
  // written to Memo1 is on screen when the handler returns.
  template <class Body>
  void RunHandler(Body&& body) {
    try {
      try {
        body();
      } catch (const rtl::FloatError& error) {
        ShowFloatError(error);
      }
      memo1Lines_->Flush();
    } catch (const std::bad_alloc&) {
      ShowOutOfMemory();
    }
  }

 public slots:
  void NbrVarChange();
  void StaticText1Click();
  // The four commands.
  void SolvebtnClick();
  void SetCoeffBtnClick();
  void LoadBtnClick();
  void SaveBtnClick();
  // Opens the plot window, or raises it when it is open.
  void PlotBtnClick();
  // Writes the coordinates given into the initial-value boxes.
  void SetStartPoint(const StartPointChange& change);
  // Loads the case file at `path` (a full path) as Load... loads the file
  // chosen in its dialog.
  void LoadCaseFile(const QString& path);

 signals:
  // Any of what Inputs() gives has changed: a box, the count, the equations
  // listed, the case's name or description.
  void InputsChanged(const CaseInputs& inputs);

 public:
  // What makes the plot window when Plot... is first pressed: the maker
  // connects it to InputsChanged and SetStartPoint. Without one, Plot...
  // opens nothing.
  using PlotWindowMaker = std::function<std::unique_ptr<QWidget>(TForm1& form)>;
  void SetPlotWindowMaker(PlotWindowMaker maker) { plotWindowMaker_ = std::move(maker); }
  // The plot window once it has been opened, else null.
  QWidget* PlotWindow() const { return plotWindow_.get(); }

  void setVisible(bool visible) override;

 protected:
  bool event(QEvent* event) override;
  // Closing the window during a Solve stops it; the window closes when the
  // report is written.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void FormActivate();
  // The Load command once a file is chosen: loads the case file that
  // OpenDialog1 names; one that cannot be read changes nothing and puts
  // `proposed` back as the dialog's file name.
  void LoadChosenCase(const QString& proposed);
  void LoadStartCase();
  // Copies rows 1 to NbrVars of the dialog's grid into the model and lists
  // the current equations as the whole content of Memo1.
  void ShowEquations();
  // Copies the model back into rows 1 to N of the dialog's grid, each cell
  // in the general form and unmarked; rows above N stay as they are.
  void LoadDialogCells();
  // Runs the dialog's validation over the grid, on the dialog when it is
  // built; true when every cell of a case of `n` unknowns is valid.
  bool ValidateCells(int n);
  void PublishInputs();
  void ShowFloatError(const rtl::FloatError& error);
  void ShowOutOfMemory();
  // Labels that are not word-wrapped grow to show their whole text (a case
  // file name, say), and never get smaller than the layout draws them.
  void FitAutoSizeLabels();

  std::unique_ptr<Ui::TForm1> ui;
  Services& services_;
  CoeffGrid coeffs_;
  TCoeffDlg* coeffDlg_ = nullptr;  // a child of this window once built
  // The count whose cells the dialog shows; 0 before the first change, when
  // all cells are shown.
  int cellsShownFor_ = 0;
  std::unique_ptr<TMemoLines> memo1Lines_;
  ServicesMessageHandler messageHook_;
  rtl::MessageHandler* previousMessageHook_ = nullptr;
  std::vector<std::pair<QLabel*, QSize>> autoSizeLabels_;
  QString startCase_;
  bool activated_ = false;
  bool placed_ = false;
  PlotWindowMaker plotWindowMaker_;
  std::unique_ptr<QWidget> plotWindow_;
  long resultsBoxLines_ = kResultsBoxLines;
  TSolveProgress* solveProgress_ = nullptr;  // during a Solve
  bool closeAfterSolve_ = false;
};

// The one instance, created first at start.
extern TForm1* Form1;
