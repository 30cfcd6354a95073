// The plot window's method and Compare: the chosen method drives the map,
// the path and the steps; Compare maps plain Newton-Raphson beside it in the
// same view, numbering the roots of both maps as one case.

#include "ui/plot/PlotWindow.h"

#include <QCheckBox>
#include <QLabel>

#include "model/SolveReport.h"
#include "plane/PlotTexts.h"
#include "ui/plot/MethodControls.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotPalette.h"
#include "ui/plot/PlotSceneBuilder.h"
#include "ui_PlotWindow.h"

void TPlotWindow::OnMethodChanged() {
  const bool compare = methods_->Compare();
  const bool split = compare != scene_.compare.has_value();
  scene_.method = methods_->Method();
  // The old maps are another method's, or of another size: none is shown
  // until the new ones come in, so no picture mixes two.
  scene_.map.reset();
  scene_.mapImage = QImage();
  if (compare)
    scene_.compare = plot::NewtonSide{};
  else
    scene_.compare.reset();
  if (split) {
    const plot::ViewRect rect = ui->Canvas->View().Rect();
    ui->Canvas->SetSplit(compare);
    // The same plane across a half as across the whole before: Fit shows more.
    ui->Canvas->ShowRect(rect, scene_.n >= 2);
  }
  UpdateRoots();
  // The path, the curves and the map afresh, by the new method.
  stale_ = true;
  Refresh();
}

void TPlotWindow::StartNewtonMap(plane::BasinRequest request) {
  if (!scene_.compare) {
    newtonMapper_->Cancel();
    return;
  }
  request.method = SolveMethod{};
  newtonMapCurrent_ = false;
  newtonGeneration_ = newtonMapper_->Start(request);
}

void TPlotWindow::OnNewtonPass(std::shared_ptr<const plane::BasinMap> map) {
  if (!map || map->generation != newtonGeneration_ || !scene_.compare) return;
  plot::NewtonSide& side = *scene_.compare;
  if (side.map && side.map->generation == map->generation && map->pass <= side.map->pass) return;
  if (map->Final()) newtonMapCurrent_ = true;
  plot::TakeNewtonMap(side, map, NumberRoots(*map));
  UpdateRoots();
  RepaintAll();
}
