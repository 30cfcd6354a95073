#include <algorithm>
#include <cmath>

#include "ui/plot/PlotPainter.h"

namespace plot {

ConvergenceSeries ConvergenceSeriesOf(const PlotScene& scene) {
  ConvergenceSeries series;
  series.hasTol = scene.tolerance > 0 && std::isfinite(scene.tolerance);
  if (series.hasTol) series.logTol = static_cast<double>(std::log10(scene.tolerance));
  bool any = series.hasTol, zeros = false;
  double lo = series.logTol, hi = series.logTol;
  std::vector<bool> zero;
  for (size_t k = 0; k < scene.figures.size(); ++k) {
    const ConvergenceFigure& f = scene.figures[k];
    if (!f.hasResidual || !std::isfinite(f.residualMax)) continue;
    const bool isZero = !(f.residualMax > 0);
    const double y = isZero ? 0 : static_cast<double>(std::log10(f.residualMax));
    series.points.emplace_back(static_cast<double>(k + 1), y);
    zero.push_back(isZero);
    zeros = zeros || isZero;
    if (isZero) continue;
    lo = any ? std::min(lo, y) : y;
    hi = any ? std::max(hi, y) : y;
    any = true;
  }
  if (!any) {
    lo = zeros ? -20 : -5;
    hi = zeros ? -19 : 1;
  }
  if (zeros) {
    // Below everything else, by a tenth of the span.
    const double foot = lo - std::max(1.0, (hi - lo) * 0.1);
    for (size_t k = 0; k < zero.size(); ++k)
      if (zero[k]) series.points[k].setY(foot);
    lo = foot;
  }
  if (hi - lo < 1) {
    lo -= 0.5;
    hi += 0.5;
  }
  series.exactZero = zero;
  series.lo = lo;
  series.hi = hi;
  return series;
}

}  // namespace plot
