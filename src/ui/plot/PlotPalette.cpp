#include "ui/plot/PlotPalette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plot {

namespace {

// Okabe and Ito's colours for colour-blind readers, black left out: it marks
// the starts where the limit ran out.
const QColor kOkabeIto[] = {
    {230, 159, 0},    // orange
    {86, 180, 233},   // sky blue
    {0, 158, 115},    // bluish green
    {240, 228, 66},   // yellow
    {0, 114, 178},    // blue
    {213, 94, 0},     // vermillion
    {204, 121, 167},  // reddish purple
};
constexpr int kHues = 7;

QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// How far the quickest starts are lightened towards white.
constexpr double kLightest = 0.55;

}  // namespace

QColor RootColour(int index) {
  if (index < 0) index = 0;
  const QColor& hue = kOkabeIto[index % kHues];
  switch ((index / kHues) % 3) {
    case 0:
      return hue;
    case 1:
      // Darker towards navy rather than black, clear of the failures' colours.
      return Mix(hue, QColor(30, 30, 60), 0.4);
    default:
      return Mix(hue, Qt::white, 0.5);
  }
}

QColor SolvedColour(int root, int iterations, int limit) {
  // Most starts in a basin take a handful of iterations; a square root
  // spreads those over the shades instead of crowding them at the light end.
  const double span = std::max(1, std::min(limit, 40) - 1);
  const double t = std::clamp((iterations - 1) / span, 0.0, 1.0);
  return Mix(RootColour(root), Qt::white, kLightest * (1 - std::sqrt(t)));
}

QRgb CellColour(const plane::BasinCell& cell, int limit) {
  switch (cell.outcome) {
    case plane::CellOutcome::Solved:
      if (cell.root == plane::kStrayRoot) return kStrayColour.rgb();
      if (cell.root == plane::kNoRoot || cell.root == plane::kUnlistedRoot)
        return QColor(255, 255, 255).rgb();
      return SolvedColour(cell.root, cell.iterations, limit).rgb();
    case plane::CellOutcome::LimitReached:
    case plane::CellOutcome::Stopped:
      return kLimitColour.rgb();
    case plane::CellOutcome::Singular:
      return kSingularColour.rgb();
    case plane::CellOutcome::FloatError:
      return kFloatErrorColour.rgb();
    case plane::CellOutcome::LineSearchFailed:
      return kLineSearchColour.rgb();
    case plane::CellOutcome::BroydenVanished:
      return kBroydenColour.rgb();
  }
  return kLimitColour.rgb();
}

QImage BasinImage(const plane::BasinMap& map, const std::vector<int>& rootNumbers) {
  if (map.width <= 0 || map.height <= 0 || map.cells.size() < static_cast<size_t>(map.width) * map.height)
    return {};
  QImage image(map.width, map.height, QImage::Format_RGB32);
  // A map has few distinct cells (a root and an iteration count), so each
  // colour is mixed once, not once a cell.
  const int roots = static_cast<int>(map.roots.size());
  const int counts = std::max(map.limit, 1) + 1;
  std::vector<QRgb> solved(static_cast<size_t>(roots) * counts, 0);
  for (int j = 0; j < map.height; ++j) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(map.height - 1 - j));
    for (int i = 0; i < map.width; ++i) {
      const plane::BasinCell& cell = map.At(i, j);
      if (cell.outcome == plane::CellOutcome::Solved && cell.root < roots && cell.iterations < counts) {
        QRgb& colour = solved[static_cast<size_t>(cell.root) * counts + cell.iterations];
        // Every mixed colour is opaque, so 0 marks one not yet mixed.
        if (colour == 0) {
          const int number = cell.root < static_cast<int>(rootNumbers.size()) ? rootNumbers[cell.root] : cell.root + 1;
          colour = SolvedColour(number - 1, cell.iterations, map.limit).rgb();
        }
        line[i] = colour;
      } else {
        line[i] = CellColour(cell, map.limit);
      }
    }
  }
  return image;
}

}  // namespace plot
