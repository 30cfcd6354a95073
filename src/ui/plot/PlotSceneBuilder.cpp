#include "ui/plot/PlotSceneBuilder.h"

#include <algorithm>
#include <utility>

#include "model/SolveReport.h"
#include "plane/Curves.h"
#include "plane/MapStatistics.h"
#include "plane/PlotTexts.h"
#include "plane/SliceTexts.h"
#include "ui/plot/PlotPalette.h"

namespace plot {

std::vector<int> NumberRoots(const plane::BasinMap& map, std::vector<TVector>& known) {
  std::vector<int> numbers;
  for (const plane::BasinRoot& root : map.roots) {
    std::size_t k = 0;
    while (k < known.size() && !plane::SameRoot(map.slice.n, known[k], root.X, plane::kPolishTolerance)) ++k;
    // A curve of roots could number without end: the case keeps as many as a map lists.
    if (k == known.size() && k < static_cast<std::size_t>(4 * plane::kMaxListedRoots)) known.push_back(root.X);
    numbers.push_back(static_cast<int>(k) + 1);
  }
  return numbers;
}

namespace {

// The scene and Compare's left half hold a map pass alike.
template <class Holder>
void TakeMapInto(Holder& holder, std::shared_ptr<const plane::BasinMap> map, std::vector<int> numbers) {
  holder.map = std::move(map);
  holder.rootNumbers = std::move(numbers);
  holder.mapImage = BasinImage(*holder.map, holder.rootNumbers);
  const plane::PlaneRect& r = holder.map->rect;
  holder.mapRect = {static_cast<double>(r.umin), static_cast<double>(r.umax), static_cast<double>(r.vmin),
                    static_cast<double>(r.vmax)};
  holder.statistics = plane::StatisticsOf(*holder.map, holder.rootNumbers);
}

}  // namespace

void TakeMap(PlotScene& scene, std::shared_ptr<const plane::BasinMap> map, std::vector<int> numbers) {
  TakeMapInto(scene, std::move(map), std::move(numbers));
}

void TakeNewtonMap(NewtonSide& side, std::shared_ptr<const plane::BasinMap> map, std::vector<int> numbers) {
  TakeMapInto(side, std::move(map), std::move(numbers));
}

void TakeCurves(PlotScene& scene, const QuadraticSnapshot& system, const plane::PlaneSlice& slice,
                const ViewRect& r, double flatness) {
  scene.curves.clear();
  scene.detCurve.clear();
  scene.parabola.reset();
  const plane::PlaneRect rect{r.xmin, r.xmax, r.ymin, r.ymax};
  if (system.n == 1) {
    scene.parabola = plane::ParabolaOf(system);
    scene.curves.push_back(plane::ParabolaPolylines(*scene.parabola, rect, flatness));
  } else {
    for (int i = 1; i <= system.n; ++i)
      scene.curves.push_back(plane::ConicPolylines(plane::SliceConic(system, slice, i), rect, flatness));
    scene.detCurve = plane::SliceDetCurve(system, slice, rect, flatness).polylines;
  }
}

void TakeRoots(PlotScene& scene) {
  scene.roots.clear();
  std::vector<TVector> points;
  std::vector<int> numbers;
  if (scene.map && !scene.map->roots.empty()) {
    for (std::size_t k = 0; k < scene.map->roots.size(); ++k) {
      points.push_back(scene.map->roots[k].X);
      numbers.push_back(k < scene.rootNumbers.size() ? scene.rootNumbers[k] : static_cast<int>(k) + 1);
    }
  } else if (scene.parabola && scene.parabola->rootCount > 0) {
    // Before the map has found them: the quadratic formula's roots.
    for (int k = 0; k < scene.parabola->rootCount; ++k) {
      TVector X;
      X[1] = scene.parabola->roots[k];
      points.push_back(X);
      numbers.push_back(k + 1);
    }
  }
  // Compare: the roots that only plain Newton-Raphson's map found.
  if (scene.compare && scene.compare->map) {
    const NewtonSide& side = *scene.compare;
    for (std::size_t k = 0; k < side.map->roots.size() && k < side.rootNumbers.size(); ++k) {
      const int number = side.rootNumbers[k];
      if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) continue;
      points.push_back(side.map->roots[k].X);
      numbers.push_back(number);
    }
  }
  // Named with the digits that tell them apart, and marked where they lie
  // off the slice on show.
  const int n = scene.n, u = scene.slice.uAxis, v = scene.slice.vAxis;
  const std::vector<std::string> texts = plane::RootTexts(points, n);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const TVector& X = points[k];
    const std::string off = plane::OffSliceText(scene.slice, X);
    scene.roots.push_back({numbers[k], {static_cast<double>(X[u]), n == 1 ? 0.0 : static_cast<double>(X[v])},
                           QString::fromStdString(texts[k]), !off.empty(), QString::fromStdString(off)});
  }
  std::stable_sort(scene.roots.begin(), scene.roots.end(),
                   [](const SceneRoot& a, const SceneRoot& b) { return a.number < b.number; });
}

ViewRect LineViewRect(const PlotScene& scene) {
  std::vector<ViewPoint> points = {{-4, 0}, {4, 0}};
  if (scene.parabola) {
    const plane::ParabolaFacts& p = *scene.parabola;
    for (int k = 0; k < p.rootCount; ++k) points.push_back({static_cast<double>(p.roots[k]), 0});
    if (p.hasVertex) points.push_back({static_cast<double>(p.vertexX), static_cast<double>(p.vertexY)});
  }
  for (int k = 0; k < scene.records.Count(); ++k)
    if (scene.records.Reached(k) != RecordPart::TrialPoint)
      points.push_back({static_cast<double>(scene.records.X(k, 1)), static_cast<double>(scene.records.F(k, 1))});
  return FitRect(points, 0.08, 0, 1);
}

}  // namespace plot
