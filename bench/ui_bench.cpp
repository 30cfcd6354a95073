// Speed of the results box under a long trace: a traced Solve of the default
// case to 10,000, 100,000 and 300,000 iterations (the last stops at the box's
// cap of 3,000,000 lines), against `rootwise --solve --trace` of the same case,
// with the memory the box holds beyond its text; the same Solve with the trace
// off. Then how soon a Solve that would run for ever ends after its Cancel,
// traced or not. The main window is shown on the offscreen platform; the
// ratios are printed from the same run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "UiBenchProgram.h"
#include "ui/MainWindow.h"
#include "ui/ResultsBoxWidget.h"
#include "ui/SolveProgress.h"
#include "ui/U_CoeffDlg1.h"

namespace {

// Iteration limits: 150,000 trace lines, 1.5 million, and past the box's cap
// (the trace stops there).
constexpr long kShortTrace = 10000;
constexpr long kLongTrace = 100000;
constexpr long kPastTheCap = 300000;

// The windows with the limits of a long trace.
struct Program : BenchWindows {
  Program() {
    Find<QLineEdit>("MaxTolEdt")->setText(QStringLiteral("-1"));
    SetLimit(kShortTrace);
  }

  void SetLimit(long iterations) { Find<QLineEdit>("MaxiterEdt")->setText(QString::number(iterations)); }
  TResultsBox& Memo1() const { return *Find<TResultsBox>("Memo1"); }

  // One Solve as a click runs it, and the events it leaves (the repaint).
  void Solve(bool trace) {
    Find<QCheckBox>("VerboseBox")->setChecked(trace);
    form.SolvebtnClick();
    QApplication::processEvents();
  }
};

// Made in main() once the application object exists, and gone before it.
std::unique_ptr<Program> program;
Program& TheProgram() { return *program; }

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The memory the box holds beyond its text in UTF-16, a line, measured from
// a box that holds only the listing.
double BytesALine(Program& p, long residentBefore) {
  const TResultsBox& memo = p.Memo1();
  double textBytes = 0;
  for (long i = 0; i < memo.blockCount(); ++i) textBytes += 2.0 * static_cast<double>(memo.Line(i).size());
  return (static_cast<double>(ResidentBytes() - residentBefore) - textBytes) / static_cast<double>(memo.blockCount());
}

void BM_SolveTraced(benchmark::State& state) {
  Program& p = TheProgram();
  const long limit = state.range(0);
  p.Solve(false);
  malloc_trim(0);
  const long residentBefore = ResidentBytes();
  p.SetLimit(limit);
  for (auto _ : state) p.Solve(true);
  const long lines = p.Memo1().blockCount();
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["bytes_a_line"] = BytesALine(p, residentBefore);
  p.SetLimit(kShortTrace);
  if (lines < std::min(limit * 15, static_cast<long>(TForm1::kResultsBoxLines) - 20) || p.services.boxes != 0)
    state.SkipWithError("the trace did not run to the limit");
}
BENCHMARK(BM_SolveTraced)->Arg(kShortTrace)->Arg(kLongTrace)->Arg(kPastTheCap)->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// The same case solved by `rootwise --solve CASE --trace`, its output thrown away.
void BM_HeadlessTraced(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("trace.ini"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    state.SkipWithError("no case file");
    return;
  }
  file.write(QStringLiteral("[General]\nNbrVars=2\nMaxIter=%1\nMaxTol=-1\nDescription=\n"
                            "[Eq1]\nVarNbr1=1\nVarNbr2=0\nVarNbr3=1\nVarNbr4=0\nConstant=-4\n"
                            "[Eq2]\nVarNbr1=1\nVarNbr2=0\nVarNbr3=0\nVarNbr4=-1\nConstant=-1\n")
                 .arg(state.range(0))
                 .toUtf8());
  file.close();
  for (auto _ : state) {
    QProcess rootwise;
    rootwise.setStandardOutputFile(QProcess::nullDevice());
    rootwise.start(QStringLiteral(ROOTWISE_EXECUTABLE), {QStringLiteral("--solve"), path, QStringLiteral("--trace")});
    if (!rootwise.waitForFinished(-1) || rootwise.exitStatus() != QProcess::NormalExit) {
      state.SkipWithError("rootwise --solve did not run");
      break;
    }
  }
}
BENCHMARK(BM_HeadlessTraced)->Arg(kLongTrace)->Arg(kPastTheCap)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SolveUntraced(benchmark::State& state) {
  Program& p = TheProgram();
  for (auto _ : state) p.Solve(false);
  if (p.Memo1().blockCount() > 20 || p.services.boxes != 0)
    state.SkipWithError("the report is not the short one");
}
BENCHMARK(BM_SolveUntraced)->Unit(benchmark::kMillisecond);

// From the click on Cancel, as soon as the progress dialog shows, to the end
// of the click handler with the report complete.
void CancelLatency(benchmark::State& state, bool trace) {
  Program& p = TheProgram();
  p.SetLimit(2000000000);
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    Clock::time_point cancelled{};
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = p.form.findChild<TSolveProgressDlg*>();
      if (dialog == nullptr || !dialog->isVisible() || cancelled != Clock::time_point{}) return;
      cancelled = Clock::now();
      dialog->CancelBtn->click();
    });
    poll.start();
    p.Solve(trace);
    const Clock::time_point ended = Clock::now();
    if (cancelled == Clock::time_point{}) {
      state.SkipWithError("no progress dialog");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(ended - cancelled).count());
  }
  p.SetLimit(kShortTrace);
  if (p.services.boxes != 0) state.SkipWithError("a box was shown");
}
void BM_CancelUntraced(benchmark::State& state) { CancelLatency(state, false); }
void BM_CancelTraced(benchmark::State& state) { CancelLatency(state, true); }
BENCHMARK(BM_CancelUntraced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CancelTraced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, program, [](const RatioReporter& reporter) {
    reporter.PrintRatio("traced Solve, window / headless, 100000 it. (target: at most 3)", "BM_SolveTraced/100000",
                        "BM_HeadlessTraced/100000");
    reporter.PrintRatio("traced Solve, window / headless, at the cap (target: at most 3)", "BM_SolveTraced/300000",
                        "BM_HeadlessTraced/300000");
    reporter.PrintPerCounterRatio("cost a line, at the cap / at 150000 lines (target: at most 1.2)", "lines",
                                  "BM_SolveTraced/300000", "BM_SolveTraced/10000");
    reporter.PrintCounter("bytes a line at the cap beyond the text (target: at most 60)", "bytes_a_line",
                          "BM_SolveTraced/300000");
    // Against the long trace: the short one costs too little now to weigh
    // the untraced Solve's overhead against.
    reporter.PrintRatio("untraced Solve / traced Solve, 100000 it. (target: under 0.01)", "BM_SolveUntraced",
                        "BM_SolveTraced/100000");
    reporter.PrintGoal("Cancel to the end, untraced / 100 ms (target: under 1)", "BM_CancelUntraced", 100);
    reporter.PrintGoal("Cancel to the end, traced / 100 ms (target: under 1)", "BM_CancelTraced", 100);
  });
}
