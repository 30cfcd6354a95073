#pragma once
// Where the picture's small labels go (the numbers of the roots and the
// iterates, the tolerance's name): each beside the point it names, at the
// first spot around it that is inside the drawing and clear of every label
// placed before it and of the marks it must not hide. A label with no such
// spot is left out, so labels are given most important first. No Qt here.

#include <optional>
#include <vector>

namespace plot {

struct LabelBox {
  double x = 0, y = 0, w = 0, h = 0;  // the top left corner and the size
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
  bool Overlaps(const LabelBox& other) const {
    return x < other.Right() && other.x < Right() && y < other.Bottom() && other.y < Bottom();
  }
  bool Inside(const LabelBox& outer) const {
    return x >= outer.x && y >= outer.y && Right() <= outer.Right() && Bottom() <= outer.Bottom();
  }
};

// The spot a label would rather take: above its point and to the right (as
// the roots' numbers sit) or below it (as the iterates' do).
enum class LabelSide { Above, Below };

struct LabelRequest {
  double x = 0, y = 0;  // the point named
  double w = 0, h = 0;  // the label's size
  LabelSide side = LabelSide::Above;
  double gap = 3;       // between the point and the label
};

// The labels' places, in the order given (most important first): a box
// inside `bounds` that overlaps neither an earlier label nor an obstacle,
// or none. Every loop is over the labels and a fixed set of spots.
std::vector<std::optional<LabelBox>> PlaceLabels(const std::vector<LabelRequest>& labels, const LabelBox& bounds,
                                                 const std::vector<LabelBox>& obstacles);

}  // namespace plot
