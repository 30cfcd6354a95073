#include "ui/plot/LabelLayout.h"

namespace plot {

std::vector<std::optional<LabelBox>> PlaceLabels(const std::vector<LabelRequest>& labels, const LabelBox& bounds,
                                                 const std::vector<LabelBox>& obstacles) {
  std::vector<std::optional<LabelBox>> placed;
  std::vector<LabelBox> taken = obstacles;
  placed.reserve(labels.size());
  for (const LabelRequest& l : labels) {
    const double right = l.x + l.gap + 2, left = l.x - l.gap - 2 - l.w, middle = l.x - l.w / 2;
    const double above = l.y - l.gap - l.h, below = l.y + l.gap, level = l.y - l.h / 2;
    // The preferred corner first, then the other corners, then straight
    // above, below and beside; one step farther out as a last resort.
    const double ys[2] = {l.side == LabelSide::Above ? above : below, l.side == LabelSide::Above ? below : above};
    const double spots[][2] = {{right, ys[0]}, {right, ys[1]}, {left, ys[0]}, {left, ys[1]},
                               {middle, ys[0]}, {middle, ys[1]}, {right, level}, {left, level},
                               {right + l.w / 2, ys[0] + (ys[0] < l.y ? -l.h : l.h)},
                               {left - l.w / 2, ys[0] + (ys[0] < l.y ? -l.h : l.h)}};
    std::optional<LabelBox> found;
    for (const auto& spot : spots) {
      const LabelBox box{spot[0], spot[1], l.w, l.h};
      if (!box.Inside(bounds)) continue;
      bool clear = true;
      for (const LabelBox& other : taken) clear = clear && !box.Overlaps(other);
      if (clear) {
        found = box;
        break;
      }
    }
    if (found) taken.push_back(*found);
    placed.push_back(found);
  }
  return placed;
}

}  // namespace plot
