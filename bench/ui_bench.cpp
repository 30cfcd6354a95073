// Speed of the results box under a long trace: a Solve of the default case
// that runs to an iteration limit of 20000 with the trace on (300,000 trace
// lines), against the floor of putting the same final text into Memo1 with
// one setPlainText, and the same Solve with the trace off. Then how soon a
// Solve that would run for ever ends after its Cancel, traced or not. The
// main window is shown on the offscreen platform; the ratios are printed from
// the same run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "UiBenchProgram.h"
#include "ui/MainWindow.h"
#include "ui/SolveProgress.h"
#include "ui/U_CoeffDlg1.h"

namespace {

// The windows with the limits of a long trace.
struct Program : BenchWindows {
  Program() {
    Find<QLineEdit>("MaxTolEdt")->setText(QStringLiteral("-1"));
    Find<QLineEdit>("MaxiterEdt")->setText(QStringLiteral("20000"));
  }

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

constexpr int kTraceLines = 20000 * 15;

void BM_SolveTraced(benchmark::State& state) {
  Program& p = TheProgram();
  for (auto _ : state) p.Solve(true);
  const int blocks = p.Find<QPlainTextEdit>("Memo1")->document()->blockCount();
  state.counters["lines"] = blocks;
  if (blocks < kTraceLines || p.services.boxes != 0) state.SkipWithError("the trace did not run to the limit");
}
BENCHMARK(BM_SolveTraced)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: the final text of a traced Solve, put into Memo1 in one call.
void BM_SetPlainTextFloor(benchmark::State& state) {
  Program& p = TheProgram();
  p.Solve(true);
  const QString text = p.Find<QPlainTextEdit>("Memo1")->toPlainText();
  for (auto _ : state) {
    p.Find<QPlainTextEdit>("Memo1")->setPlainText(text);
    QApplication::processEvents();
  }
  state.counters["lines"] = p.Find<QPlainTextEdit>("Memo1")->document()->blockCount();
}
BENCHMARK(BM_SetPlainTextFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SolveUntraced(benchmark::State& state) {
  Program& p = TheProgram();
  for (auto _ : state) p.Solve(false);
  if (p.Find<QPlainTextEdit>("Memo1")->document()->blockCount() > 20 || p.services.boxes != 0)
    state.SkipWithError("the report is not the short one");
}
BENCHMARK(BM_SolveUntraced)->Unit(benchmark::kMillisecond);

// From the click on Cancel, as soon as the progress dialog shows, to the end
// of the click handler with the report complete.
void CancelLatency(benchmark::State& state, bool trace) {
  Program& p = TheProgram();
  p.Find<QLineEdit>("MaxiterEdt")->setText(QStringLiteral("2000000000"));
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
  p.Find<QLineEdit>("MaxiterEdt")->setText(QStringLiteral("20000"));
  if (p.services.boxes != 0) state.SkipWithError("a box was shown");
}
void BM_CancelUntraced(benchmark::State& state) { CancelLatency(state, false); }
void BM_CancelTraced(benchmark::State& state) { CancelLatency(state, true); }
BENCHMARK(BM_CancelUntraced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CancelTraced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, program, [](const RatioReporter& reporter) {
    reporter.PrintRatio("traced Solve / setPlainText floor (target: at most 1.5)", "BM_SolveTraced",
                        "BM_SetPlainTextFloor");
    reporter.PrintRatio("untraced Solve / traced Solve (target: under 0.01)", "BM_SolveUntraced", "BM_SolveTraced");
    reporter.PrintGoal("Cancel to the end, untraced / 100 ms (target: under 1)", "BM_CancelUntraced", 100);
    reporter.PrintGoal("Cancel to the end, traced / 100 ms (target: under 1)", "BM_CancelTraced", 100);
  });
}
