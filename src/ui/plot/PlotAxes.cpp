#include "ui/plot/PlotAxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plot {

namespace {

// log10 of hi - lo, also where the difference overflows (a range across
// almost all doubles).
double LogRange(double lo, double hi) {
  const double range = hi - lo;
  if (std::isfinite(range)) return std::log10(range);
  return std::log10(hi / 2 - lo / 2) + std::log10(2.0);
}

// The default view's side, for a side that is no size at all.
constexpr double kDefaultSide = 8;

}  // namespace

Ticks NiceTicks(double lo, double hi, int maxTicks) {
  Ticks ticks;
  if (!(std::isfinite(lo) && std::isfinite(hi)) || !(hi > lo) || maxTicks < 1) return ticks;
  // A subnormal range over many ticks has no decade in double: the guess is
  // brought to the decades that exist, and so is an int.
  const double guess = std::floor(LogRange(lo, hi) - std::log10(static_cast<double>(maxTicks)));
  const int exponent = static_cast<int>(std::clamp(guess, -330.0, 310.0));
  // The smallest 1-2-5 step that fits no more than maxTicks in the range;
  // the log's rounding can put the first guess one decade off either way.
  for (int e = exponent - 1; e <= exponent + 2; ++e) {
    for (const int m : {1, 2, 5}) {
      const double step = m * std::pow(10.0, e);
      if (!(std::isfinite(step) && step > 0)) continue;
      // A value a rounding error away from the range's end still counts.
      const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
      if (!(last - first + 1 <= maxTicks)) continue;
      ticks.step = step;
      ticks.decimals = std::max(0, -e);
      // At most maxTicks values by the test above; counted by an int, since
      // beyond 2^53 adding 1 to a double no longer changes it.
      const int count = static_cast<int>(std::max(0.0, last - first + 1));
      for (int k = 0; k < count; ++k) {
        const double value = (first + k) * step;
        if (!std::isfinite(value) || value < lo - step || value > hi + step) continue;
        if (ticks.values.empty() || value > ticks.values.back()) ticks.values.push_back(value);
      }
      return ticks;
    }
  }
  return ticks;
}

std::string TickLabel(double value, int decimals) {
  // Room for the longest fixed form: 309 digits, a sign, a point and 17
  // decimals.
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 17), value);
  std::string label(text);
  if (label.front() == '-' && label.find_first_not_of("-0.") == std::string::npos) label.erase(0, 1);
  return label;
}

namespace {

std::string General(double value, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value == 0 ? 0.0 : value);
  return text;
}

bool Fits(const std::vector<std::string>& labels, int maxChars) {
  for (const std::string& label : labels)
    if (static_cast<int>(label.size()) > maxChars) return false;
  return true;
}

bool Distinct(const std::vector<std::string>& labels) {
  for (std::size_t k = 1; k < labels.size(); ++k)
    if (labels[k] == labels[k - 1]) return false;
  return true;
}

}  // namespace

TickTexts TickTextsOf(const Ticks& ticks, int maxChars) {
  TickTexts out;
  for (const double v : ticks.values) out.labels.push_back(TickLabel(v, ticks.decimals));
  if (Fits(out.labels, maxChars) || ticks.values.empty()) return out;
  // A shorter label must still say its tick's value, to a small part of a step.
  const double close = std::fabs(ticks.step) * 0.05;
  auto says = [close](const std::string& label, double value) {
    return std::fabs(std::strtod(label.c_str(), nullptr) - value) <= close;
  };
  for (int digits = 1; digits <= 17; ++digits) {
    std::vector<std::string> general;
    bool exact = true;
    for (const double v : ticks.values) {
      general.push_back(General(v, digits));
      exact = exact && says(general.back(), v);
    }
    if (!exact || !Distinct(general)) continue;
    if (Fits(general, maxChars)) {
      out.labels = general;
      return out;
    }
    break;
  }
  // Near a point far from zero the ticks differ only in their last digits:
  // the differences from the first are exact (the ticks are within a factor
  // two of each other), short, and never negative.
  const double base = ticks.values.front();
  std::vector<std::string> offsets;
  for (const double v : ticks.values) {
    // The nearest whole number of steps where it says the value as well.
    const double diff = v - base, steps = std::round(diff / ticks.step) * ticks.step;
    offsets.push_back(v == base ? "0" : General(std::fabs(diff - steps) <= close ? steps : diff, 3));
  }
  if (!Distinct(offsets)) return out;
  out.labels = offsets;
  const std::string fixed = TickLabel(base, ticks.decimals);
  const std::string general = General(base, 17);
  out.base = fixed.size() <= general.size() && says(fixed, base) ? fixed : general;
  return out;
}

std::string AxisName(const std::string& name, const std::string& base) {
  if (base.empty()) return name;
  if (base.front() == '-') return name + " + " + base.substr(1);
  return name + " - " + base;
}

double RoundToPixel(double value, double pixelSize) {
  if (!(pixelSize > 0 && std::isfinite(pixelSize)) || !std::isfinite(value)) return value;
  // -log10 of a finite positive double lies within -309 .. 324.
  const int decimals = std::min(17, static_cast<int>(std::ceil(-std::log10(pixelSize))));
  double rounded = value;
  if (decimals >= 0) {
    const double scale = std::pow(10.0, decimals);
    // Past 2^52 a double has no fraction left to round away.
    if (std::fabs(value) * scale < 0x1p52) rounded = std::round(value * scale) / scale;
  } else {
    const double unit = std::pow(10.0, -decimals);
    const double units = std::round(value / unit);
    if (std::isfinite(units * unit)) rounded = units * unit;
  }
  return rounded == 0 ? 0.0 : rounded;
}

int TickBudget(double lengthPixels, double spacingPixels) {
  const double fit = lengthPixels / spacingPixels;
  if (!(fit >= 2)) return 2;
  return static_cast<int>(std::min(fit, 1000.0));
}

double TickedLength(double spacingPixels) { return 7 * spacingPixels; }

double NarrowestWidth(double centre) {
  const double c = std::isfinite(centre) ? std::fabs(centre) : 0;
  const double ulp = std::nextafter(c, INFINITY) - c;
  return kNarrowestUlps * ulp;
}

namespace {

// One side of DrawableRect: the interval [lo, hi] about its centre.
void DrawableSide(double& lo, double& hi) {
  double centre = lo / 2 + hi / 2;
  double side = hi - lo;
  const bool centreOk = std::isfinite(centre) && std::fabs(centre) <= kFarthestCentre;
  const bool sideOk = side >= NarrowestWidth(centre) && side <= kWidestView;
  if (centreOk && sideOk) return;
  centre = std::isnan(centre) ? 0 : std::clamp(centre, -kFarthestCentre, kFarthestCentre);
  if (std::isnan(side) || !(side > 0)) side = kDefaultSide;
  side = std::clamp(side, NarrowestWidth(centre), kWidestView);
  lo = centre - side / 2;
  hi = centre + side / 2;
  // Where the ends fall on both sides of a power of two they round apart
  // unevenly, and the side can come out narrower than its new centre's
  // narrowest: widen it, a doubling at a time, a few times at most.
  for (int k = 0; k < 4 && hi - lo < NarrowestWidth(lo / 2 + hi / 2) && side < kWidestView / 2; ++k) {
    side *= 2;
    lo = centre - side / 2;
    hi = centre + side / 2;
  }
}

}  // namespace

ViewRect DrawableRect(const ViewRect& rect) {
  ViewRect out = rect;
  DrawableSide(out.xmin, out.xmax);
  DrawableSide(out.ymin, out.ymax);
  return out;
}

ViewPoint WithinReach(ViewPoint pixel, double widthPixels, double heightPixels) {
  const ViewPoint middle{std::isfinite(widthPixels) ? widthPixels / 2 : 0,
                         std::isfinite(heightPixels) ? heightPixels / 2 : 0};
  double dx = std::isnan(pixel.x) ? 0 : pixel.x - middle.x;
  double dy = std::isnan(pixel.y) ? 0 : pixel.y - middle.y;
  if (std::isinf(dx) || std::isinf(dy)) {
    // Along the infinite axis (both: the diagonal between them).
    dx = std::isinf(dx) ? std::copysign(kPixelReach, dx) : 0;
    dy = std::isinf(dy) ? std::copysign(kPixelReach, dy) : 0;
  }
  const double far = std::max(std::fabs(dx), std::fabs(dy));
  if (far > kPixelReach) {
    // Clamped too: the quotient's rounding must not carry a pixel past the reach.
    dx = std::clamp(dx * (kPixelReach / far), -kPixelReach, kPixelReach);
    dy = std::clamp(dy * (kPixelReach / far), -kPixelReach, kPixelReach);
  }
  return {middle.x + dx, middle.y + dy};
}

PlaneView::PlaneView(ViewRect rect, double widthPixels, double heightPixels) : rect_(DrawableRect(rect)) {
  SetPixelSize(widthPixels, heightPixels);
}

void PlaneView::SetPixelSize(double w, double h) {
  w_ = std::isfinite(w) && w >= 1 ? w : 1;
  h_ = std::isfinite(h) && h >= 1 ? h : 1;
}

ViewLimit PlaneView::ZoomAbout(double px, double py, double factor) {
  if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(px) || !std::isfinite(py)) return ViewLimit::None;
  const double x0 = ToPlaneX(px), y0 = ToPlaneY(py);
  if (!std::isfinite(x0) || !std::isfinite(y0)) return ViewLimit::None;
  const double width = rect_.Width(), height = rect_.Height();
  // One factor for both axes, so that equal units stay equal: the largest
  // that keeps each side above the narrowest width anywhere in the view
  // (never below the one of its centre), the smallest that keeps it within
  // the widest.
  const double deepest = std::min(width / NarrowestWidth(std::fabs(x0) + width),
                                  height / NarrowestWidth(std::fabs(y0) + height));
  const double widest = std::max(width / kWidestView, height / kWidestView);
  ViewLimit limit = ViewLimit::None;
  if (factor > 1 && factor > deepest) {
    factor = std::max(1.0, deepest);
    limit = ViewLimit::Narrowest;
  } else if (factor < 1 && factor < widest) {
    factor = std::min(1.0, widest);
    limit = ViewLimit::Widest;
  }
  if (factor == 1) return limit;
  const double w = width / factor, h = height / factor;
  ViewRect next;
  next.xmin = x0 - px / w_ * w;
  next.xmax = next.xmin + w;
  next.ymax = y0 + py / h_ * h;
  next.ymin = next.ymax - h;
  rect_ = DrawableRect(next);
  return limit;
}

void PlaneView::PanPixels(double dx, double dy) {
  const double ux = dx * PixelWidth(), uy = dy * PixelHeight();
  if (!std::isfinite(ux) || !std::isfinite(uy)) return;
  ViewRect next = rect_;
  next.xmin -= ux;
  next.xmax -= ux;
  next.ymin += uy;
  next.ymax += uy;
  rect_ = DrawableRect(next);
}

ViewRect FitRect(const std::vector<ViewPoint>& points, double margin, double aspect,
                  double minSize) {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool any = false;
  for (const ViewPoint& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (!any) {
      xmin = xmax = p.x;
      ymin = ymax = p.y;
      any = true;
    }
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  const double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
  double w = std::max((xmax - xmin) * (1 + 2 * margin), minSize);
  double h = std::max((ymax - ymin) * (1 + 2 * margin), minSize);
  if (aspect > 0) {
    if (w / h < aspect) {
      w = h * aspect;
    } else {
      h = w / aspect;
    }
  }
  return {cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2};
}

std::optional<Segment> ClipLine(double a, double b, double c, const ViewRect& rect) {
  if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(c))) return std::nullopt;
  if (a == 0 && b == 0) return std::nullopt;
  // Two points of the line across the rectangle's span, then Liang-Barsky.
  ViewPoint p, q;
  // Dividing by the larger coefficient rules out a division by zero and keeps steep lines from
  // running far off.
  if (std::fabs(b) >= std::fabs(a)) {
    p = {rect.xmin, -(a * rect.xmin + c) / b};
    q = {rect.xmax, -(a * rect.xmax + c) / b};
  } else {
    p = {-(b * rect.ymin + c) / a, rect.ymin};
    q = {-(b * rect.ymax + c) / a, rect.ymax};
  }
  const double dx = q.x - p.x, dy = q.y - p.y;
  double t0 = 0, t1 = 1;
  // A negative entry means the line enters across that side, a positive one that it leaves. For y
  // = x in x -4..4, y -2..2, t0 becomes 0.25 and t1 0.75, giving (-2, -2) to (2, 2).
  const double pk[4] = {-dx, dx, -dy, dy};
  const double qk[4] = {p.x - rect.xmin, rect.xmax - p.x, p.y - rect.ymin, rect.ymax - p.y};
  for (int k = 0; k < 4; ++k) {
    if (pk[k] == 0) {
      if (qk[k] < 0) return std::nullopt;
      continue;
    }
    const double t = qk[k] / pk[k];
    if (pk[k] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  if (t0 > t1 || !std::isfinite(t0) || !std::isfinite(t1)) return std::nullopt;
  return Segment{{p.x + t0 * dx, p.y + t0 * dy}, {p.x + t1 * dx, p.y + t1 * dy}};
}

}  // namespace plot
