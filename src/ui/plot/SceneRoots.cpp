#include "ui/plot/SceneRoots.h"

#include <algorithm>

#include "plane/SliceTexts.h"

namespace plot {

std::vector<SceneRoot> SceneRootsOf(const PlotScene& scene) {
  std::vector<SceneRoot> roots;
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
  const int n = scene.n, u = scene.slice.uAxis, v = scene.slice.vAxis;
  const std::vector<std::string> texts = plane::RootTexts(points, n);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const TVector& X = points[k];
    const std::string off = plane::OffSliceText(scene.slice, X);
    SceneRoot root{numbers[k], {static_cast<double>(X[u]), n == 1 ? 0.0 : static_cast<double>(X[v])},
                   QString::fromStdString(texts[k]), !off.empty(), QString::fromStdString(off)};
    roots.push_back(root);
  }
  std::stable_sort(roots.begin(), roots.end(), [](const SceneRoot& a, const SceneRoot& b) { return a.number < b.number; });
  return roots;
}

}  // namespace plot
