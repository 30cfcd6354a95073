/*
 * Chooses round tick steps for a range, prints their labels, moves and scales the view, and clips
 * or fits geometry to it. NiceTicks returns the decimals its step needs, which a caller passes on
 * to TickLabel so that steps and labels agree. Zooming and panning change the rectangle alone and
 * divide by the pixel size, which must not be zero. Unusable numbers give an empty or unchanged
 * result in the tick, rounding, zoom and clipping code.
 */
#include "ui/plot/PlotAxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plot {

Ticks NiceTicks(double lo, double hi, int maxTicks) {
  Ticks ticks;
  if (!(std::isfinite(lo) && std::isfinite(hi)) || !(hi > lo) || maxTicks < 1) return ticks;
  const double range = hi - lo;
  // For -4 to 4 with 8 ticks the first guess is 10^0. The loop starts at 0.1, finds 1 still gives
  // 9 ticks, and takes 2: -4, -2, 0, 2, 4.
  int exponent = static_cast<int>(std::floor(std::log10(range / maxTicks)));
  // The smallest 1-2-5 step that fits no more than maxTicks in the range;
  // the log's rounding can put the first guess one decade off either way.
  for (int e = exponent - 1; e <= exponent + 2; ++e) {
    for (const int m : {1, 2, 5}) {
      const double step = m * std::pow(10.0, e);
      // A value a rounding error away from the range's end still counts.
      const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
      if (last - first + 1 > maxTicks) continue;
      ticks.step = step;
      ticks.decimals = std::max(0, -e);
      // Multiplying a whole k by the step keeps rounding errors from adding up along the axis.
      for (double k = first; k <= last; k += 1) ticks.values.push_back(k * step);
      return ticks;
    }
  }
  return ticks;
}

std::string TickLabel(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 17), value);
  std::string label(text);
  // "-0.00" holds nothing but sign, zeros and point, so it loses the sign; "-0.10" keeps it.
  if (label.front() == '-' && label.find_first_not_of("-0.") == std::string::npos) label.erase(0, 1);
  return label;
}

double RoundToPixel(double value, double pixelSize) {
  if (!(pixelSize > 0) || !std::isfinite(value)) return value;
  // A pixel of 0.02 gives 2 decimals, so 1.23456 becomes 1.23; a pixel of 30 gives -1, so values
  // round to tens.
  const int decimals = std::min(17, static_cast<int>(std::ceil(-std::log10(pixelSize))));
  if (decimals >= 0) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
  }
  const double unit = std::pow(10.0, -decimals);
  return std::round(value / unit) * unit;
}

void PlaneView::ZoomAbout(double px, double py, double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  const double x0 = ToPlaneX(px), y0 = ToPlaneY(py);
  const double w = rect_.Width() / factor, h = rect_.Height() / factor;
  // px / w_ is the point's share of the width, and giving it the same share of the new width holds
  // x0 still.
  rect_.xmin = x0 - px / w_ * w;
  rect_.xmax = rect_.xmin + w;
  rect_.ymax = y0 + py / h_ * h;
  rect_.ymin = rect_.ymax - h;
}

void PlaneView::PanPixels(double dx, double dy) {
  const double ux = dx * PixelWidth(), uy = dy * PixelHeight();
  rect_.xmin -= ux;
  rect_.xmax -= ux;
  rect_.ymin += uy;
  rect_.ymax += uy;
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
