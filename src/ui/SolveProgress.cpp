#include "ui/SolveProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "model/SolveReport.h"
#include "ui/AppTitle.h"
#include "ui/MemoLines.h"
#include "ui_SolveProgressDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a Solve runs before the dialog shows, and how often the windows
// are painted after that. A trace that keeps coming fills the results box in
// well under a second even at its cap, so it is shown filling, with Cancel,
// much sooner: a long trace is long work however fast the box takes it.
constexpr auto kQuietTime = std::chrono::milliseconds(500);
constexpr auto kTraceQuietTime = std::chrono::milliseconds(100);
constexpr auto kEventsEvery = std::chrono::milliseconds(30);
// The trace reaches Memo1 a slice at a time (about 15 ms of laying out
// each), and the worker keeps at most this many lines waiting: what a
// Cancel still has to show.
constexpr long kSliceLines = 4096;
constexpr long kWaitingLinesMax = 4 * kSliceLines;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

TSolveProgressDlg::TSolveProgressDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSolveProgressDlg>()) {
  ui->setupUi(this);
  IterationsLbl = ui->IterationsLbl;
  ProgressBar = ui->ProgressBar;
  CancelBtn = ui->CancelBtn;
  setWindowTitle(ApplicationTitle(QCoreApplication::applicationFilePath()));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(CancelBtn, &QPushButton::clicked, this, &TSolveProgressDlg::CancelBtnClick);
}

TSolveProgressDlg::~TSolveProgressDlg() = default;

void TSolveProgressDlg::ShowProgress(int begun, int limit) {
  IterationsLbl->setText(QStringLiteral("Iteration %1 of %2").arg(begun).arg(limit));
  ProgressBar->setMaximum(limit);
  ProgressBar->setValue(std::min(begun, limit));
}

void TSolveProgressDlg::CancelBtnClick() {
  cancelRequested_ = true;
  CancelBtn->setEnabled(false);
}

void TSolveProgressDlg::reject() { CancelBtnClick(); }

void TSolveProgressDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  CancelBtnClick();
}

TSolveProgress::TSolveProgress(QWidget* owner, TMemoLines& memo) : owner_(owner), memo_(memo) {
  qApp->installEventFilter(this);
}

TSolveProgress::~TSolveProgress() { qApp->removeEventFilter(this); }

void TSolveProgress::Run(SolveRun& run) {
  // The dialog goes with the run, also when an error ends it.
  struct CloseDialog {
    std::unique_ptr<TSolveProgressDlg>& dialog;
    ~CloseDialog() { dialog.reset(); }
  } closeDialog{dialog_};

  const auto started = Clock::now();
  auto eventsAt = started + kQuietTime;
  for (;;) {
    if (cancel_ || (dialog_ != nullptr && dialog_->CancelRequested())) run.RequestStop();
    const long waiting = memo_.PendingLines();
    // Lines to show come first; otherwise the worker is waited for, until
    // the windows are due to be painted.
    const bool slice = waiting >= kSliceLines || (dialog_ != nullptr && waiting > 0);
    const auto wait = slice ? Clock::duration::zero() : std::max(eventsAt - Clock::now(), Clock::duration::zero());
    if (run.Serve(wait, std::max(kWaitingLinesMax - waiting, 0L))) break;
    if (slice) {
      memo_.Flush(kSliceLines);
      if (dialog_ == nullptr) eventsAt = std::min(eventsAt, started + kTraceQuietTime);
    }

    if (Clock::now() < eventsAt) continue;
    if (dialog_ == nullptr) {
      // Whatever the trace has written is in view when the dialog appears.
      memo_.Flush();
      dialog_ = std::make_unique<TSolveProgressDlg>(owner_);
      dialog_->ShowProgress(run.Begun(), run.Limit());
      dialog_->show();
      dialog_->activateWindow();
    } else {
      dialog_->ShowProgress(run.Begun(), run.Limit());
    }
    QCoreApplication::processEvents();
    eventsAt = Clock::now() + kEventsEvery;
  }
}

void TSolveProgress::DropQueuedInput() { QCoreApplication::processEvents(); }

bool TSolveProgress::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType() || !IsUserInput(event->type())) return false;
  const QWidget* window = static_cast<QWidget*>(watched)->window();
  if (dialog_ != nullptr && window == dialog_.get()) return false;
  if (const QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && window == modal)
    return false;
  // Taken, so that no shortcut acts on the key either.
  if (event->type() == QEvent::ShortcutOverride) event->accept();
  return true;
}
