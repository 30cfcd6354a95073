// The plot window's method and Compare: the chosen method drives the map,
// the path and the steps; Compare maps plain Newton-Raphson beside it in the
// same view, numbering the roots of both maps as one case.

#include "ui/plot/PlotWindow.h"

#include <algorithm>

#include "ui/plot/MethodControls.h"
#include "ui/plot/PlotCanvas.h"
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
    // The same centre at the same scale: a half shows less of the plane
    // (Fit shows more), the whole shows more again.
    const plot::PlaneView before = ui->Canvas->View();
    const plot::ViewRect r = before.Rect();
    ui->Canvas->SetSplit(compare);
    const QRectF area = ui->Canvas->Area();
    if (scene_.n >= 2) {
      const double s = std::min(before.PixelWidth(), before.PixelHeight());
      const double cx = (r.xmin + r.xmax) / 2, cy = (r.ymin + r.ymax) / 2;
      const double w = s * area.width() / 2, h = s * area.height() / 2;
      ui->Canvas->ShowRect({cx - w, cx + w, cy - h, cy + h}, true);
    } else {
      ui->Canvas->ShowRect(r, false);
    }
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
