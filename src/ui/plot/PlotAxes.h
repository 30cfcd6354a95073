#pragma once
// The plot's axes as plain numbers: the visible rectangle of the plane, its
// mapping to pixels, the tick marks a reader can count on (1, 2 or 5 times a
// power of ten) and their labels, and the few pieces of drawing geometry the
// picture needs (a straight line clipped to the view, a view fitted around
// points). No Qt here, so all of it is tested without a display.

#include <optional>
#include <string>
#include <vector>

namespace plot {

struct ViewRect {
  double xmin = -4, xmax = 4, ymin = -4, ymax = 4;
  double Width() const { return xmax - xmin; }
  double Height() const { return ymax - ymin; }
  bool Contains(double x, double y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
  bool operator==(const ViewRect&) const = default;
};

struct ViewPoint {
  double x = 0, y = 0;
  bool operator==(const ViewPoint&) const = default;
};

// Evenly spaced values inside [lo, hi] at a step of 1, 2 or 5 times a power
// of ten, as many as fit but at most `maxTicks`; `decimals` is what the step
// needs to be written exactly. Distinct and increasing: where the doubles are
// coarser than the step (a range a few ulps wide), fewer values. Never more
// than maxTicks, whatever the range.
struct Ticks {
  std::vector<double> values;
  double step = 0;
  int decimals = 0;
};
Ticks NiceTicks(double lo, double hi, int maxTicks);

// A tick's label with the step's decimals (at most 17), never "-0", never cut.
std::string TickLabel(double value, int decimals);

// Labels for `ticks` of at most `maxChars` characters where that can be
// done, so that none is cut and neighbours do not run into each other:
// TickLabel's texts when they fit; else the general form with the fewest
// digits that keeps them apart (a view far out: "2e+299"); else, in a view
// zoomed in far from zero, each tick's difference from the first in that
// form ("0", "2e-13") with the first tick as `base`, which the axis names
// ("Y - 1.00000000000012"). `base` is empty unless labels are differences.
struct TickTexts {
  std::vector<std::string> labels;
  std::string base;
};
TickTexts TickTextsOf(const Ticks& ticks, int maxChars);

// The axis's name for its labels: "Y" alone, or with the base taken away
// ("Y - 1.25", "Y + 3" for a base of -3).
std::string AxisName(const std::string& name, const std::string& base);

// The value under a pixel rounded to the fewest decimals that still tell
// neighbouring pixels apart (`pixelSize` is the plane's width of a pixel):
// a click gives a start point that reads like one typed by hand. A value
// that already has fewer digits than that, or a pixel size that is no
// size, leaves the value as it is; zero is never negative.
double RoundToPixel(double value, double pixelSize);

// How many ticks fit along `lengthPixels` at one per `spacingPixels`: 2 at
// least, and few enough to stay an int whatever the length.
int TickBudget(double lengthPixels, double spacingPixels);

// The shortest axis, in pixels, whose budget at `spacingPixels` a tick
// brings at least three ticks from NiceTicks whatever the range. A budget of
// 7 does: the step chosen had a finer 1-2-5 step refused before it, so the
// range holds eight of those, and eight consecutive multiples of 1, 2 or 5
// always take in three of 2, 5 or 10. Six do not (2 to 12 holds only 5, 10).
double TickedLength(double spacingPixels);

// The limits of a view, so that every number of the picture stays a finite
// double and every axis has distinct values across: a view is never wider or
// taller than kWidestView, its centre never farther than kFarthestCentre
// from the origin, and it is never narrower than kNarrowestUlps units in the
// last place of its centre.
inline constexpr double kWidestView = 1e300;
inline constexpr double kFarthestCentre = 1e300;
inline constexpr double kNarrowestUlps = 256;

// The narrowest width a view centred at `centre` may have.
double NarrowestWidth(double centre);

// `rect` brought inside the limits above about its centre: a side that is
// NaN or not positive takes the default view's, a side too wide or too
// narrow the nearest allowed; a centre that is not a number is the origin's.
ViewRect DrawableRect(const ViewRect& rect);

// Pixels farther than this from the middle of the area are pulled back to
// it along the line from the middle (see WithinReach).
inline constexpr double kPixelReach = 1e6;

// A pixel of an area of w x h pixels, as the painter may draw it: within
// kPixelReach of the middle, in the same direction from the middle (so a
// line from a visible point to it looks as it would). An infinite
// coordinate points along its axis; a NaN one takes the middle's.
ViewPoint WithinReach(ViewPoint pixel, double widthPixels, double heightPixels);

// Which limit stopped a zoom (or a pan at the farthest centre).
enum class ViewLimit { None, Narrowest, Widest };

// The plane rectangle shown in a widget of w x h pixels, and its mapping:
// pixel (0, 0) is the top left corner, y grows downwards on screen and
// upwards in the plane.
class PlaneView {
 public:
  PlaneView() = default;
  // The rectangle is kept drawable (DrawableRect) and the pixel sizes at
  // least 1, so that every mapping below is defined.
  PlaneView(ViewRect rect, double widthPixels, double heightPixels);

  const ViewRect& Rect() const { return rect_; }
  double WidthPixels() const { return w_; }
  double HeightPixels() const { return h_; }
  void SetPixelSize(double w, double h);
  void SetRect(ViewRect rect) { rect_ = DrawableRect(rect); }

  double ToPixelX(double x) const { return (x - rect_.xmin) / rect_.Width() * w_; }
  double ToPixelY(double y) const { return (rect_.ymax - y) / rect_.Height() * h_; }
  double ToPlaneX(double px) const { return rect_.xmin + px / w_ * rect_.Width(); }
  double ToPlaneY(double py) const { return rect_.ymax - py / h_ * rect_.Height(); }
  double PixelWidth() const { return rect_.Width() / w_; }
  double PixelHeight() const { return rect_.Height() / h_; }

  // Zooms by `factor` (above 1 magnifies) keeping the plane point under
  // pixel (px, py) where it is, as far as the view's limits allow; says
  // which limit stopped it short (then the view is at that limit, or
  // unchanged when it already was). A factor or pixel that is not a finite
  // number changes nothing.
  ViewLimit ZoomAbout(double px, double py, double factor);
  // Moves the content by (dx, dy) pixels, as a drag does; the centre stops
  // at kFarthestCentre.
  void PanPixels(double dx, double dy);

 private:
  ViewRect rect_;
  double w_ = 1, h_ = 1;
};

// The smallest rectangle around the points, grown by `margin` of its size on
// every side, then widened in one direction so that its width over height is
// `aspect` (a unit is as long across as up). Never empty: a single point or
// no points at all get a rectangle of `minSize` around them (or the origin).
ViewRect FitRect(const std::vector<ViewPoint>& points, double margin, double aspect,
                  double minSize);

// The part of the line a x + b y + c = 0 inside the rectangle, as its two end
// points; none when the line misses it or a and b are both 0.
struct Segment {
  ViewPoint a, b;
};
std::optional<Segment> ClipLine(double a, double b, double c, const ViewRect& rect);

}  // namespace plot
