#pragma once
// The drawing of the picture, the same on screen and in every export: the
// plane (map, curves, roots, path, step), the convergence plot, the legend
// and the caption. Data take the colours of PlotPalette; frames, axes, grid
// and text take the given desktop palette, light or dark.

#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QSizeF>
#include <QPointF>
#include <QStringList>
#include <vector>

#include "ui/plot/PlotAxes.h"
#include "ui/plot/PlotScene.h"

class QPainter;

namespace plot {

// Where the plane itself lies in a target rectangle: inside the margins
// that hold the tick labels.
QRectF PlaneArea(const QRectF& target, const QFont& font);

// The view rectangle grown in one direction so that a unit is as long
// across as up in an area of this size.
ViewRect WithAspect(const ViewRect& rect, double widthPixels, double heightPixels);

// The pixels a tick of the plane's axes needs across and up.
inline constexpr double kPlaneTickSpacingX = 70, kPlaneTickSpacingY = 40;

// The plane with its axes in `target`; `view` maps PlaneArea(target).
// `titleRoom`: the width a title keeps on the line above it (PaintAxes).
void PaintPlane(QPainter& painter, const QRectF& target, const PlotScene& scene, const PlaneView& view,
                const QPalette& palette, double titleRoom = 0);

// What the convergence plot shows: (k, log10 max |F_i|) for each iteration
// with a residual, log10 taken in extended precision so that residuals and
// tolerances beyond a double's range are drawn where they are; a residual
// of exactly zero sits at the foot, below every other point. `lo` and `hi`
// span the points and the tolerance.
struct ConvergenceSeries {
  std::vector<QPointF> points;
  std::vector<bool> exactZero;  // which points stand for a residual of zero
  bool hasTol = false;
  double logTol = 0;
  double lo = -5, hi = 1;
};
ConvergenceSeries ConvergenceSeriesOf(const PlotScene& scene);

// A label of the plane or the convergence plot and the box it was given;
// labels with no room are left out (see LabelLayout.h).
struct PlacedLabel {
  QString text;
  QRectF box;
};
std::vector<PlacedLabel> PlaneLabels(const QRectF& target, const PlotScene& scene, const PlaneView& view,
                                     const QFont& font);
// The convergence plot's labels; `points`, when given, gets the boxes of
// its point marks.
std::vector<PlacedLabel> ConvergenceLabels(const QRectF& target, const PlotScene& scene, const QFont& font,
                                           std::vector<QRectF>* points = nullptr);

// log10 of max |F_i| against the iteration, with the tolerance's line.
void PaintConvergence(QPainter& painter, const QRectF& target, const PlotScene& scene,
                      const QPalette& palette);

// The legend: the roots with their numbers and colours, the failures, the
// maps' statistics, the lines, and where a cap applies. Its height (a row a
// line or more, with the texts wrapped to `width`), with `stepRoom` also
// the rows step mode adds when it is off:
double LegendHeight(const PlotScene& scene, const QFont& font, double width, bool statistics = true,
                    bool stepRoom = false);
// The width its widest row needs unwrapped, key and margins included.
double LegendWidth(const PlotScene& scene, const QFont& font, bool statistics = true, bool stepRoom = false);
// The legend's texts, a row each, and among them the statistics of the maps
// (none before a map is in; for Compare, Newton-Raphson's first).
QStringList LegendTexts(const PlotScene& scene);
QStringList StatisticsTexts(const PlotScene& scene);
// The whole picture leaves the statistics to its caption (`statistics` false).
void PaintLegend(QPainter& painter, const QRectF& target, const PlotScene& scene, const QPalette& palette,
                 bool statistics = true);

// A picture larger than 1600 x 1000 is laid out at its size divided by
// this factor and drawn scaled up by it, so that its text grows with it.
double PictureScale(const QSizeF& size);
// Where the whole picture, in its laid-out size, puts the plane with its
// margins beside a side column this wide, above a caption of `captionLines`
// (wrapped, PictureCaptionLines): shaped to `rect` for N >= 2 (for Compare,
// each half). The plane itself, or Compare's half, that one view maps, is
// PicturePlaneArea of it.
double PictureSideWidth(const QRectF& target);
QRectF PicturePlaneTarget(const QRectF& target, const PlotScene& scene, const ViewRect& rect, int captionLines,
                          const QFont& font);
QRectF PicturePlaneArea(const QRectF& planeTarget, const PlotScene& scene, const QFont& font);
QStringList PictureCaptionLines(const QStringList& caption, const QRectF& target, const QFont& font);

// The whole picture for export: the plane, the legend beside it, the
// convergence plot under the legend and the caption (the case's name and
// its equations) below all of them.
void PaintPicture(QPainter& painter, const QRectF& target, const PlotScene& scene, const ViewRect& rect,
                  const QStringList& caption, const QPalette& palette, const QFont& font);

}  // namespace plot
