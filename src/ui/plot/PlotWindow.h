#pragma once
// The plot window: the picture of the method for the main window's case. It
// follows the case the main window publishes (the count, the coefficients,
// the start point, the limit, the tolerance and the caption), shows the basin
// map, the curves, the roots and the path of the iterates, steps through the
// iterations, and exports the picture. The numbers all come from the plane
// and the solver; this window only gathers, paints and asks for a new start
// point where the user clicks.

#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "model/CaseInputs.h"
#include "model/QuietSolve.h"
#include "plane/BasinMap.h"
#include "ui/Services.h"
#include "ui/plot/PlotExport.h"
#include "ui/plot/PlotScene.h"

namespace Ui {
class TPlotWindow;
}

namespace plot {
class MethodControls;
class TLegendArea;
}

class TPlotWindow : public QWidget {
  Q_OBJECT

 public:
  // `services` answers the export's boxes; `inputs` is the case to show
  // until TakeInputs brings another.
  TPlotWindow(Services& services, const CaseInputs& inputs, QWidget* parent = nullptr);
  ~TPlotWindow() override;

  TFileDialogSettings ExportDialog;

  const plot::PlotScene& Scene() const { return scene_; }
  // True once the full-size map of the current inputs and their path are in.
  bool UpToDate() const;

  // The picture as exported: the plane, the legend, the convergence plot and
  // the caption.
  plot::Picture Picture() const;
  QImage PictureImage(QSize size) const;
  // Writes the picture by the file's extension (.png at `pngSize`, .svg,
  // .pdf), replacing a file only once the new one is whole; false when it
  // cannot be written.
  bool SavePicture(const QString& path, QSize pngSize) const;
  // The case's name and equations, and the map's statistics, under the picture.
  QStringList Caption() const;

 public slots:
  // The case as the main window publishes it.
  void TakeInputs(const CaseInputs& inputs);
  void FitBtnClick();
  void ExportBtnClick();
  void CopyBtnClick();
  void BackBtnClick();
  void NextBtnClick();
  void StepModeBoxClick();

 signals:
  // A click on the plane asks for a new start point.
  void StartPointRequested(const StartPointChange& change);
  // An entry of the Examples menu asks for its case file to be loaded.
  void ExampleRequested(const QString& path);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The inputs of a Solve, read from the published case as Solve reads them.
  struct Inputs {
    QuadraticSnapshot system;
    TVector start;
    int maxIter = 0;
    long double tol = 0.0001L;
  };
  Inputs ReadInputs() const;

  void ScheduleRefresh();
  void Refresh();
  void OnAxesChanged();
  void OnViewChanged();
  void StartMap();
  void OnPass(std::shared_ptr<const plane::BasinMap> map);
  void OnRecords(std::uint64_t generation, IterationRecords records, std::optional<IterationRecords> newton);
  // The method or Compare changed: the map, the path and the steps follow.
  void OnMethodChanged();
  // Compare's left half: plain Newton-Raphson's map of the same request.
  void StartNewtonMap(plane::BasinRequest request);
  void OnNewtonPass(std::shared_ptr<const plane::BasinMap> map);
  void UpdateCurves();
  void UpdateRoots();
  // The case's numbers of the map's roots; a root not seen before gets the
  // next number.
  std::vector<int> NumberRoots(const plane::BasinMap& map);
  void UpdatePath();
  void UpdateStep();
  void ShowPointer(double u, double v);
  void PickStart(double u, double v);
  void OnStepKey(int key);
  void SetStep(int step);
  // The scene takes `slice` and its axes' names; new axes (or a new count)
  // also drop the old map and frame the view afresh.
  void ShowSlice(const plane::PlaneSlice& slice, bool newAxes);
  void ResetView();
  void RepaintAll();
  plane::PlaneSlice Slice() const;

  Services& services_;
  CaseInputs published_;
  std::unique_ptr<Ui::TPlotWindow> ui;
  plot::PlotScene scene_;
  std::optional<Inputs> inputs_;
  int stepIndex_ = 0;
  bool fitLineToPath_ = false;
  bool stale_ = false;
  QTimer refreshTimer_;
  QTimer mapTimer_;
  std::uint64_t mapGeneration_ = 0;
  plane::PlaneSlice mappedSlice_;
  bool mapCurrent_ = false;
  // The roots of the case, in the order the maps found them: their index
  // plus one is their number. A new system starts afresh.
  std::vector<TVector> knownRoots_;
  // The records of the path are made off the user-interface thread, so a
  // start that cycles under a huge limit never freezes the window. Only the
  // latest job runs unstopped; the window waits for them all as it goes.
  QThreadPool recordPool_;
  std::shared_ptr<SolveControl> recordControl_;
  std::uint64_t recordGeneration_ = 0;
  bool recordsCurrent_ = false;
  plot::MethodControls* methods_ = nullptr;  // a child of the window
  plot::TLegendArea* legendArea_ = nullptr;  // holds the legend
  std::uint64_t newtonGeneration_ = 0;
  bool newtonMapCurrent_ = false;
  // Last: destroyed first, so that no worker outlives what it reports to.
  std::unique_ptr<plane::BasinMapper> mapper_;
  std::unique_ptr<plane::BasinMapper> newtonMapper_;
};
