#pragma once
// What the window benchmarks share: services that answer every box at once
// and count them, the two windows as the program makes them, and a main that
// runs the benchmarks on the offscreen platform and prints their ratios.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <utility>

#include "RatioReporter.h"
#include "ui/MainWindow.h"
#include "ui/PlotWindowLink.h"
#include "ui/Services.h"
#include "ui/U_CoeffDlg1.h"

// No box is expected during these runs; any that came would be answered at once.
class SilentServices final : public Services {
 public:
  void ShowMessage(const QString&) override { ++boxes; }
  void ShowFloatError(const QString&) override { ++boxes; }
  QString InputBox(const QString&, const QString&, const QString& proposed) override { return proposed; }
  std::optional<QString> QueryBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
  bool ExecuteOpen(TFileDialogSettings&) override { return false; }
  bool ExecuteSave(TFileDialogSettings&) override { return false; }
  void OpenUrl(const QString&) override {}
  int boxes = 0;
};

// The two windows as the program makes them, the main window shown.
struct BenchWindows {
  SilentServices services;
  TForm1 form{services};
  TCoeffDlg& dialog = form.CoeffDialog();

  BenchWindows() {
    Form1 = &form;
    LinkPlotWindow(form, services);
    form.show();
    QApplication::processEvents();
  }
  ~BenchWindows() { Form1 = nullptr; }

  // A control of the main window by its name in the layout.
  template <class Control>
  Control* Find(const char* name) const {
    return form.findChild<Control*>(QString::fromLatin1(name));
  }
  BenchWindows(const BenchWindows&) = delete;
  BenchWindows& operator=(const BenchWindows&) = delete;
};

// The main of a window benchmark: `program` is made once the application
// exists and goes before it; `printRatios` gets the reporter after the run.
template <class Program, class PrintRatios>
int RunWindowBenchmarks(int argc, char** argv, std::unique_ptr<Program>& program, PrintRatios&& printRatios) {
  // The windows are real but need no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  program = std::make_unique<Program>();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::forward<PrintRatios>(printRatios)(reporter);
  program.reset();
  benchmark::Shutdown();
  return 0;
}
