// Speed of the plot window as a user meets it: from a change of the start
// point to the redrawn window (for N = 4 a change of Z, which moves the
// slice), and from a change of a coefficient to the full
// map on screen, for N = 2 and N = 4, each against the computation of the
// same full map alone (plane::ComputeBasinMap at the window's size, on all
// cores). The windows are shown on the offscreen platform; the ratios are
// printed from the same run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "UiBenchProgram.h"
#include "model/QuietSolve.h"
#include "plane/BasinMap.h"
#include "ui/MainWindow.h"
#include "ui/NbrSpinEdit.h"
#include "ui/U_CoeffDlg1.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotWindow.h"

namespace {

// The windows with the plot window open at its designed size.
struct Program : BenchWindows {
  TPlotWindow* plot = nullptr;

  Program() {
    form.PlotBtnClick();
    plot = qobject_cast<TPlotWindow*>(form.PlotWindow());
    plot->resize(1120, 760);
    Settle();
  }

  // Until the full map and the path are in and painted.
  bool Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!plot->UpToDate()) {
      if (std::chrono::steady_clock::now() > until) return false;
      // Sleeps until the next event (a pass, a timer): no core is taken
      // from the map's workers.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QApplication::processEvents();
    return true;
  }

  // N = 4 with four distinct equations: the default rows 1 and 2, then
  // Z^2 - 1 and W^2 - 1, eight roots (the default rows 3 and 4 repeat row 1,
  // whose map is singular everywhere and costs nothing).
  void UseCount(int n) {
    if (n == 4) {
      const struct {
        int row, column;
        const char* text;
      } cells[] = {{3, 1, "0"}, {3, 3, "0"}, {3, 5, "1"}, {3, 7, "0"}, {3, 9, "-1"},
                   {4, 1, "0"}, {4, 3, "0"}, {4, 5, "0"}, {4, 7, "1"}, {4, 9, "-1"}};
      for (const auto& c : cells) dialog.Coeffs[c.row][c.column].Edit->setText(c.text);
      dialog.OKBtnClick();
    }
    Find<TNbrSpinEdit>("NbrVar")->setText(QString::number(n));
    Settle();
  }

  // The window's full map, computed alone.
  plane::BasinRequest MapRequest() const {
    const plot::PlotScene& scene = plot->Scene();
    const auto& map = *scene.map;
    plane::BasinRequest request;
    request.system = TakeSnapshot(form.VariableCountInUse());
    request.slice = map.slice;
    request.rect = map.rect;
    request.width = map.width;
    request.height = map.height;
    request.maxIter = scene.maxIter;
    request.tol = scene.tolerance;
    return request;
  }
};

std::unique_ptr<Program> program;

// For N = 2 the start's X moves the path; for N = 4 its Z, fixed in the
// X-Y slice, moves the slice and so the whole map.
void StartChange(benchmark::State& state, int n) {
  Program& p = *program;
  p.UseCount(n);
  QLineEdit* box = n == 2 ? p.Find<QLineEdit>("Xedt") : p.Find<QLineEdit>("ZEdt");
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    box->setText(flip ? QStringLiteral("1.25") : QStringLiteral("1.0"));
    if (!p.Settle()) state.SkipWithError("the window did not settle");
  }
  state.counters["cells"] = static_cast<double>(p.plot->Scene().map->cells.size());
  if (p.services.boxes != 0) state.SkipWithError("a box was shown");
}

void CoefficientChange(benchmark::State& state, int n) {
  Program& p = *program;
  p.UseCount(n);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    // As after "Set coefficients" and OK: the cell accepted, the listing run.
    p.dialog.Coeffs[1][9].Edit->setText(flip ? QStringLiteral("-4.5") : QStringLiteral("-4"));
    p.dialog.OKBtnClick();
    p.form.NbrVarChange();
    if (!p.Settle()) state.SkipWithError("the window did not settle");
  }
  p.dialog.Coeffs[1][9].Edit->setText(QStringLiteral("-4"));
  p.dialog.OKBtnClick();
  p.form.NbrVarChange();
  p.Settle();
  if (p.services.boxes != 0) state.SkipWithError("a box was shown");
}

void MapAlone(benchmark::State& state, int n) {
  Program& p = *program;
  p.UseCount(n);
  const plane::BasinRequest request = p.MapRequest();
  for (auto _ : state) benchmark::DoNotOptimize(plane::ComputeBasinMap(request));
  state.counters["cells"] = request.width * request.height;
  if (p.services.boxes != 0) state.SkipWithError("a box was shown");
}

// The same map through the background mapper's progressive passes, as the
// window asks for it, without the window.
void MapperAlone(benchmark::State& state, int n) {
  Program& p = *program;
  p.UseCount(n);
  const plane::BasinRequest request = p.MapRequest();
  plane::BasinMapper mapper;
  for (auto _ : state) {
    mapper.Start(request);
    benchmark::DoNotOptimize(mapper.Wait());
  }
  if (p.services.boxes != 0) state.SkipWithError("a box was shown");
}

void BM_PlotMapperPassesN2(benchmark::State& s) { MapperAlone(s, 2); }
void BM_PlotMapperPassesN4(benchmark::State& s) { MapperAlone(s, 4); }
void BM_PlotStartChangeN2(benchmark::State& s) { StartChange(s, 2); }
void BM_PlotCoefficientChangeN2(benchmark::State& s) { CoefficientChange(s, 2); }
void BM_PlotMapAloneN2(benchmark::State& s) { MapAlone(s, 2); }
void BM_PlotStartChangeN4(benchmark::State& s) { StartChange(s, 4); }
void BM_PlotCoefficientChangeN4(benchmark::State& s) { CoefficientChange(s, 4); }
void BM_PlotMapAloneN4(benchmark::State& s) { MapAlone(s, 4); }
BENCHMARK(BM_PlotMapAloneN2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotMapperPassesN2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotStartChangeN2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotCoefficientChangeN2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotMapAloneN4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotMapperPassesN4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotStartChangeN4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotCoefficientChangeN4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, program, [](const RatioReporter& reporter) {
    reporter.PrintRatio("N = 2: start change to redrawn window / map alone", "BM_PlotStartChangeN2",
                        "BM_PlotMapAloneN2");
    reporter.PrintRatio("N = 2: coefficient change to full map / map alone", "BM_PlotCoefficientChangeN2",
                        "BM_PlotMapAloneN2");
    reporter.PrintRatio("N = 2: the mapper's passes / map alone", "BM_PlotMapperPassesN2", "BM_PlotMapAloneN2");
    reporter.PrintRatio("N = 4: the mapper's passes / map alone", "BM_PlotMapperPassesN4", "BM_PlotMapAloneN4");
    reporter.PrintRatio("N = 4: start change to redrawn window / map alone", "BM_PlotStartChangeN4",
                        "BM_PlotMapAloneN4");
    reporter.PrintRatio("N = 4: coefficient change to full map / map alone", "BM_PlotCoefficientChangeN4",
                        "BM_PlotMapAloneN4");
  });
}
