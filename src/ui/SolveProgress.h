#pragma once
// A long Solve: the progress dialog with its Cancel button, and the loop
// that serves the solve's worker from the click handler until the report is
// complete.

#include <QDialog>
#include <memory>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class SolveRun;
class TMemoLines;

namespace Ui {
class TSolveProgressDlg;
}

// Iterations begun of the limit, and Cancel. Esc and the title bar's close
// button cancel too; the dialog stays until the solve has ended.
class TSolveProgressDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TSolveProgressDlg(QWidget* parent = nullptr);
  ~TSolveProgressDlg() override;

  QLabel* IterationsLbl;
  QProgressBar* ProgressBar;
  QPushButton* CancelBtn;

  void ShowProgress(int begun, int limit);
  bool CancelRequested() const { return cancelRequested_; }

 public slots:
  void CancelBtnClick();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui::TSolveProgressDlg> ui;
  bool cancelRequested_ = false;
};

// Runs a Solve to its end inside its click handler. For the first half
// second the handler just waits, as any handler does, so a quick Solve looks
// as it always has; a longer one shows the progress dialog, the windows are
// painted and Cancel stops the solve. From start to end no input reaches a
// window other than the dialog and the boxes over it, and what was clicked
// or typed meanwhile is dropped, never run afterwards.
class TSolveProgress final : public QObject {
 public:
  TSolveProgress(QWidget* owner, TMemoLines& memo);
  ~TSolveProgress() override;

  // Returns when the report is complete, its last slice of lines still
  // pending; throws what the run throws.
  void Run(SolveRun& run);
  // As the dialog's Cancel (when the main window is closed during the run).
  void Cancel() { cancel_ = true; }
  // Handles the events queued during the run, input dropped.
  void DropQueuedInput();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* owner_;
  TMemoLines& memo_;
  std::unique_ptr<TSolveProgressDlg> dialog_;
  bool cancel_ = false;
};
