// A long Solve on the shown main window, on the offscreen platform: the
// progress dialog and the ways to cancel, no input reaching the windows
// during a run, the trace cut when the results box is full, and allocation
// failures, injected through this executable's operator new.

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>

#include "FailingAllocations.h"
// GCC takes the scripted input box's optional answer for unset when it
// inlines it here (a false alarm).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "ui/FakeServices.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include "ui/MainWindow.h"
#include "ui/NbrSpinEdit.h"
#include "ui/SolveProgress.h"
#include "ui/U_CoeffDlg1.h"
#include "ui/WindowDriver.h"

namespace {

const char* const kLongLimit = "2000000000";

void TickTrace(Program& p) {
  QTest::mouseClick(p.ui.VerboseBox, Qt::LeftButton, {}, QPoint(6, p.ui.VerboseBox->height() / 2));
}

// A Solve that would run for ever: the limit 2,000,000,000 and a tolerance
// that is never met.
void SetUpALongSolve(Program& p, bool trace) {
  TypeInto(p.ui.MaxiterEdt, kLongLimit);
  TypeInto(p.ui.MaxTolEdt, "-1");
  if (trace) TickTrace(p);
  QCOMPARE(p.ui.VerboseBox->isChecked(), trace);
}

TSolveProgressDlg* ShownProgress(Program& p) {
  auto* dialog = p.form.findChild<TSolveProgressDlg*>();
  return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

// Calls `act` while the progress dialog is shown, once `ready` holds (it is
// asked every few milliseconds, the run going on meanwhile). The poll goes
// with the windows, so that one that never acted cannot reach a later test.
void WhenProgressShown(Program& p, std::function<void(TSolveProgressDlg*)> act,
                       std::function<bool(TSolveProgressDlg*)> ready = {}) {
  auto* timer = new QTimer(&p.form);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [&p, timer, act, ready] {
    TSolveProgressDlg* dialog = ShownProgress(p);
    if (dialog == nullptr || (ready && !ready(dialog))) return;
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start();
}

// The k of "... after k iterations" in the outcome line, or -1.
int IterationsIn(const QString& outcome, const QString& start) {
  if (!outcome.startsWith(start) || !outcome.endsWith(" iterations")) return -1;
  bool ok = false;
  const int k = outcome.mid(start.size()).chopped(11).toInt(&ok);
  return ok ? k : -1;
}

// Counts the showing of progress dialogs anywhere in the program.
struct ProgressShows : QObject {
  int shows = 0;
  ProgressShows() { qApp->installEventFilter(this); }
  ~ProgressShows() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<TSolveProgressDlg*>(watched) != nullptr) ++shows;
    return false;
  }
};

}  // namespace

class LongSolveTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetWindowsThread(); }

  void aQuickSolveShowsNoDialog();
  void cancelStopsTheSolveAndKeepsTheReport_data();
  void cancelStopsTheSolveAndKeepsTheReport();
  void closingTheMainWindowDuringARunEndsIt();
  void noInputReachesTheWindowsDuringARun();
  void noCommittedTextReachesTheBoxesDuringARun();
  void inputQueuedDuringAQuickSolveIsDropped();
  void theTraceStopsWhenTheResultsBoxIsFull_data();
  void theTraceStopsWhenTheResultsBoxIsFull();
  void anAllocationFailureShowsABoxAndTheProgramGoesOn_data();
  void anAllocationFailureShowsABoxAndTheProgramGoesOn();
};

void LongSolveTest::aQuickSolveShowsNoDialog() {
  Program p;
  QVERIFY(p.Start());
  ProgressShows progress;
  ClickSolve(p);
  TickTrace(p);
  ClickSolve(p);
  QCOMPARE(progress.shows, 0);
  QCOMPARE(Lines(p.ui.Memo1).size(), kDefaultListing.size() + 1 + 5 * 15 + 3);
  QCOMPARE(p.services.log, std::vector<QString>{});
}

void LongSolveTest::cancelStopsTheSolveAndKeepsTheReport_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("trace");
  for (const bool trace : {false, true}) {
    for (const char* how : {"Cancel button", "Esc", "the dialog's close button"}) {
      QTest::addRow("%s, trace %s", how, trace ? "on" : "off") << QString::fromLatin1(how) << trace;
    }
  }
}

void LongSolveTest::cancelStopsTheSolveAndKeepsTheReport() {
  QFETCH(QString, how);
  QFETCH(bool, trace);
  Program p;
  QVERIFY(p.Start());
  SetUpALongSolve(p, trace);
  QString label;
  int maximum = 0;
  qsizetype linesShown = 0;
  WhenProgressShown(
      p,
      [&](TSolveProgressDlg* dialog) {
        label = dialog->IterationsLbl->text();
        maximum = dialog->ProgressBar->maximum();
        linesShown = Lines(p.ui.Memo1).size();
        if (how == "Cancel button") {
          QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
        } else if (how == "Esc") {
          QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
          dialog->close();
        }
        QVERIFY(!dialog->CancelBtn->isEnabled());
      },
      // Far enough for the trace to have reached the results box.
      [&](TSolveProgressDlg*) { return !trace || Lines(p.ui.Memo1).size() > 1000; });

  ClickSolve(p);

  QVERIFY2(label.contains(QRegularExpression("^Iteration [1-9][0-9]* of 2000000000$")), qPrintable(label));
  QCOMPARE(maximum, 2000000000);
  QVERIFY(ShownProgress(p) == nullptr);
  const QStringList lines = Lines(p.ui.Memo1);
  QVERIFY(lines.size() >= linesShown);
  QCOMPARE(lines.mid(0, kDefaultListing.size() + 1), kDefaultListing + QStringList{kRule});
  const int k = IterationsIn(lines[lines.size() - 3], "Stopped by the user after ");
  QVERIFY2(k >= 1, qPrintable(lines[lines.size() - 3]));
  QCOMPARE(lines[lines.size() - 2], QStringLiteral("SOLUTION"));
  // Every line written stays: the whole trace of the k iterations.
  QCOMPARE(lines.size(), kDefaultListing.size() + 1 + (trace ? 15 * k : 0) + 3);
  if (trace) QCOMPARE(lines[lines.size() - 3 - 15 + 1], QStringLiteral("Iteration %1").arg(k));
  QCOMPARE(p.services.log, std::vector<QString>{});

  // The solution line is that of the point reached: as a Solve limited to k.
  const QString solution = lines.last();
  TypeInto(p.ui.MaxiterEdt, QString::number(k));
  if (trace) TickTrace(p);
  ClickSolve(p);
  QCOMPARE(Lines(p.ui.Memo1).mid(kDefaultListing.size()),
           QStringList({kRule, QStringLiteral("Residual tolerance not met in %1 iterations").arg(k), "SOLUTION",
                        solution}));
}

void LongSolveTest::closingTheMainWindowDuringARunEndsIt() {
  for (const bool trace : {false, true}) {
    Program p;
    QVERIFY(p.Start());
    SetUpALongSolve(p, trace);
    bool stillShown = false;
    WhenProgressShown(p, [&](TSolveProgressDlg*) {
      p.form.close();
      stillShown = p.form.isVisible();
    });
    ClickSolve(p);
    // The window stays until the report is written, then closes.
    QVERIFY(stillShown);
    QVERIFY(!p.form.isVisible());
    const QStringList lines = Lines(p.ui.Memo1);
    QVERIFY2(IterationsIn(lines[lines.size() - 3], "Stopped by the user after ") >= 1,
             qPrintable(lines[lines.size() - 3]));
  }
}

void LongSolveTest::noInputReachesTheWindowsDuringARun() {
  Program p;
  QVERIFY(p.Start());
  SetUpALongSolve(p, true);
  struct Seen {
    qsizetype early = 0, later = 0;
    bool dialogOpen = false;
  } seen;
  WhenProgressShown(p, [&](TSolveProgressDlg* dialog) {
    seen.early = Lines(p.ui.Memo1).size();
    // Every command, the boxes, the spin box and the trace switch.
    ClickSolve(p);
    QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);
    QTest::mouseClick(p.ui.LoadBtn, Qt::LeftButton);
    QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);
    TypeInto(p.ui.Xedt, "5");
    QTest::keyClick(p.ui.NbrVar, Qt::Key_Up);
    TickTrace(p);
    QTest::keyClick(p.ui.Solvebtn, Qt::Key_Space);
    seen.dialogOpen = p.Dialog().isVisible();
    // The windows are painted meanwhile: the trace goes on reaching Memo1.
    WhenProgressShown(
        p, [&](TSolveProgressDlg* d) { QTest::mouseClick(d->CancelBtn, Qt::LeftButton); },
        [&](TSolveProgressDlg*) {
          seen.later = Lines(p.ui.Memo1).size();
          return seen.later > seen.early;
        });
    Q_UNUSED(dialog);
  });

  ClickSolve(p);

  QVERIFY(!seen.dialogOpen);
  QVERIFY(seen.later > seen.early);
  QCOMPARE(p.services.log, std::vector<QString>{});
  QCOMPARE(p.ui.Xedt->text(), QStringLiteral("1.0"));
  QCOMPARE(p.ui.NbrVar->text(), QStringLiteral("2"));
  QVERIFY(p.ui.VerboseBox->isChecked());
  const QStringList lines = Lines(p.ui.Memo1);
  QCOMPARE(lines.count(kRule), 1);
  QVERIFY(IterationsIn(lines[lines.size() - 3], "Stopped by the user after ") >= 1);
}

void LongSolveTest::noCommittedTextReachesTheBoxesDuringARun() {
  // Text an input method commits comes as no key: it is held back too.
  Program p;
  QVERIFY(p.Start());
  SetUpALongSolve(p, false);
  WhenProgressShown(p, [&](TSolveProgressDlg* dialog) {
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("5"));
    QCoreApplication::sendEvent(p.ui.Xedt, &commit);
    QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
  });
  ClickSolve(p);
  QCOMPARE(p.ui.Xedt->text(), QStringLiteral("1.0"));
  // Afterwards the box takes it as ever.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("5"));
  QCoreApplication::sendEvent(p.ui.Xedt, &commit);
  QVERIFY(p.ui.Xedt->text().contains(QLatin1Char('5')));
}

void LongSolveTest::inputQueuedDuringAQuickSolveIsDropped() {
  // A start on the Y axis: the solver's box, during which a click on Solve
  // and the space bar on it wait in the queue.
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.Xedt, "0");
  p.services.whileModal = [&p] {
    const QPointF centre(p.ui.Solvebtn->width() / 2.0, p.ui.Solvebtn->height() / 2.0);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QCoreApplication::postEvent(p.ui.Solvebtn, new QMouseEvent(type, centre, p.ui.Solvebtn->mapToGlobal(centre),
                                                                   Qt::LeftButton, Qt::LeftButton, {}));
    }
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(p.ui.Solvebtn, new QKeyEvent(type, Qt::Key_Space, {}, QStringLiteral(" ")));
  };
  ClickSolve(p);
  p.services.whileModal = {};
  QCoreApplication::processEvents();

  QCOMPARE(p.services.log, std::vector<QString>{"message: Jacobian invverse calc failed"});
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing + QStringList({kRule, "Singular matrix prevents finding solution"}));

  // Afterwards the button works as ever.
  ClickSolve(p);
  QCOMPARE(p.services.log.size(), 2u);
}

void LongSolveTest::theTraceStopsWhenTheResultsBoxIsFull_data() {
  QTest::addColumn<int>("lines");  // the results box's room
  QTest::addColumn<QString>("limit");
  QTest::addColumn<QString>("outcome");
  // The listing (7 lines) and the rule, 15 lines an iteration, 3 at the end.
  QTest::newRow("exactly room for the whole report") << 161 << "10" << "Residual tolerance not met in 10 iterations";
  QTest::newRow("one line short") << 160 << "10" << "Trace stopped: the results box is full after 9 iterations";
  QTest::newRow("room for one iteration") << 26 << "10" << "Trace stopped: the results box is full after 1 iterations";
  QTest::newRow("a long run") << 100000 << kLongLimit
                              << "Trace stopped: the results box is full after 6665 iterations";
}

void LongSolveTest::theTraceStopsWhenTheResultsBoxIsFull() {
  QFETCH(int, lines);
  QFETCH(QString, limit);
  QFETCH(QString, outcome);
  QCOMPARE(TForm1::kResultsBoxLines, 3'000'000L);
  Program p;
  QVERIFY(p.Start());
  p.form.SetResultsBoxLines(lines);
  TypeInto(p.ui.MaxiterEdt, limit);
  TypeInto(p.ui.MaxTolEdt, "-1");
  TickTrace(p);

  ClickSolve(p);

  const QStringList shown = Lines(p.ui.Memo1);
  QVERIFY(shown.size() <= lines);
  QCOMPARE(shown[shown.size() - 3], outcome);
  QCOMPARE(shown[shown.size() - 2], QStringLiteral("SOLUTION"));
  const int k = outcome.section(' ', -2, -2).toInt();
  QCOMPARE(shown.size(), kDefaultListing.size() + 1 + 15 * k + 3);
  QCOMPARE(p.services.log, std::vector<QString>{});
}

void LongSolveTest::anAllocationFailureShowsABoxAndTheProgramGoesOn_data() {
  QTest::addColumn<int>("where");
  QTest::addColumn<int>("linesKept");  // at least, below the listing
  // The worker's first chunk of trace text; the window's queue of lines to show.
  QTest::newRow("in the worker") << static_cast<int>(FailOn::OtherThreads) << 1;
  QTest::newRow("on the window's side") << static_cast<int>(FailOn::TheWindowsThread) << 1 + 15;
}

void LongSolveTest::anAllocationFailureShowsABoxAndTheProgramGoesOn() {
  QFETCH(int, where);
  QFETCH(int, linesKept);
  Program p;
  QVERIFY(p.Start());
  SetUpALongSolve(p, true);
  std::vector<QStringList> behindTheBox;
  p.services.whileModal = [&] { behindTheBox.push_back(Lines(p.ui.Memo1)); };
  {
    const FailingAllocations failing(static_cast<FailOn>(where), 32 * 1024);
    ClickSolve(p);
  }
  QCOMPARE(p.services.log, std::vector<QString>{"message: Not enough memory to finish this command"});
  const QStringList lines = Lines(p.ui.Memo1);
  QCOMPARE(lines.mid(0, kDefaultListing.size() + 1), kDefaultListing + QStringList{kRule});
  QVERIFY2(lines.size() >= kDefaultListing.size() + linesKept, qPrintable(QString::number(lines.size())));
  QVERIFY(!lines.last().startsWith("Stopped"));
  QCOMPARE(behindTheBox, std::vector<QStringList>{lines});

  // The program goes on.
  p.services.whileModal = {};
  TypeInto(p.ui.MaxiterEdt, "10");
  TypeInto(p.ui.MaxTolEdt, "0.0001");
  TickTrace(p);
  ClickSolve(p);
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing + kDefaultSolved);
}

QTEST_MAIN(LongSolveTest)
#include "long_solve_test.moc"
