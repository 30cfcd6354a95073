#pragma once
// The plot window as a test reaches it: the window the Plot... button made,
// and its controls found by their names in the layout, as the window keeps
// them to itself.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QTest>

#include "ui/MainWindow.h"
#include "ui/WindowDriver.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotWindow.h"

// The plot window once Plot... has opened it, else null.
inline TPlotWindow* PlotWindowOf(const TForm1& form) { return qobject_cast<TPlotWindow*>(form.PlotWindow()); }

struct PlotWindowControls {
  explicit PlotWindowControls(const TPlotWindow* window) : window_(window) {}

  template <class Control>
  Control* Find(const char* name) const {
    auto* control = window_->findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("the plot window has no control %s", name);
    return control;
  }

 private:
  const TPlotWindow* window_;

 public:
  plot::TPlaneCanvas* const Canvas = Find<plot::TPlaneCanvas>("Canvas");
  plot::TLegendCanvas* const Legend = Find<plot::TLegendCanvas>("Legend");
  plot::TConvergenceCanvas* const Convergence = Find<plot::TConvergenceCanvas>("Convergence");
  QComboBox* const HAxisBox = Find<QComboBox>("HAxisBox");
  QComboBox* const VAxisBox = Find<QComboBox>("VAxisBox");
  QCheckBox* const BasinsBox = Find<QCheckBox>("BasinsBox");
  QCheckBox* const CurvesBox = Find<QCheckBox>("CurvesBox");
  QCheckBox* const DetBox = Find<QCheckBox>("DetBox");
  QCheckBox* const RootsBox = Find<QCheckBox>("RootsBox");
  QCheckBox* const PathBox = Find<QCheckBox>("PathBox");
  QPushButton* const FitBtn = Find<QPushButton>("FitBtn");
  QPushButton* const ExportBtn = Find<QPushButton>("ExportBtn");
  QPushButton* const CopyBtn = Find<QPushButton>("CopyBtn");
  QCheckBox* const StepModeBox = Find<QCheckBox>("StepModeBox");
  QPushButton* const BackBtn = Find<QPushButton>("BackBtn");
  QLabel* const StepLbl = Find<QLabel>("StepLbl");
  QPushButton* const NextBtn = Find<QPushButton>("NextBtn");
  QPlainTextEdit* const StepPanel = Find<QPlainTextEdit>("StepPanel");
  QLabel* const StatusLbl = Find<QLabel>("StatusLbl");
};

inline PlotWindowControls PlotUi(const TPlotWindow* window) { return PlotWindowControls(window); }

// Opens the plot window with the button, as a user does; null when it does
// not come up.
inline TPlotWindow* OpenPlot(Program& p) {
  QTest::mouseClick(p.ui.PlotBtn, Qt::LeftButton);
  TPlotWindow* plot = PlotWindowOf(p.form);
  if (plot == nullptr || !QTest::qWaitForWindowExposed(plot)) return nullptr;
  return plot;
}

// Whether the full map and the path came in (a bounded wait).
inline bool Settled(TPlotWindow* plot) {
  return QTest::qWaitFor([plot] { return plot->UpToDate(); }, 30000);
}

// The window once opened and settled, else null.
inline TPlotWindow* OpenSettledPlot(Program& p) {
  TPlotWindow* plot = OpenPlot(p);
  return plot != nullptr && Settled(plot) ? plot : nullptr;
}

inline QPoint PixelOf(TPlotWindow* plot, double u, double v) { return PlotUi(plot).Canvas->PixelOf(u, v).toPoint(); }
