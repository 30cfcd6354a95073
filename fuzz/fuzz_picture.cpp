// The picture's numbers, from arbitrary rectangles, values and cases: the
// tick and pixel helpers, the view's zoom and pan, the conics and det J = 0
// in the view (with cross terms too: rotated conics, the traced curve), a
// small basin map, the records with their linearisation lines, and the
// whole picture painted offscreen into a small image. Every
// helper must give a defined answer (finite where it promises one) and the
// view must stay drawable, whatever it is asked.

#include <fuzzer/FuzzedDataProvider.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "numeric/IterationRecords.h"
#include "plane/BasinMap.h"
#include "plane/Curves.h"
#include "plane/Plane.h"
#include "ui/plot/PlotAxes.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotPalette.h"
#include "ui/plot/PlotScene.h"

namespace {

// Each input stays within milliseconds: a small map, short solves.
constexpr int kMaxMapSide = 6;
constexpr int kMaxLimit = 30;
constexpr int kMaxViewSteps = 24;

// Says which check failed before stopping, so that a finding reads at once.
void Fail(int line) {
  std::fprintf(stderr, "fuzz_picture: check at line %d failed\n", line);
  __builtin_trap();
}
#define Require(condition) ((condition) ? void() : Fail(__LINE__))

// A double from the edges of the format as often as from anywhere.
double Value(FuzzedDataProvider& data) {
  static const double kEdges[] = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.5,
                                  4.0,
                                  1.5175,
                                  0x1p53,
                                  0x1p-1022,
                                  std::numeric_limits<double>::denorm_min(),
                                  1e-320,
                                  1e300,
                                  -1e308,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  INFINITY,
                                  -INFINITY,
                                  NAN};
  if (data.ConsumeBool()) return data.PickValueInArray(kEdges);
  return data.ConsumeFloatingPoint<double>();
}

// A coefficient: small whole numbers make exact zeros and degenerate conics
// likely; the rest reach the ends of the range.
long double Coefficient(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return data.ConsumeIntegralInRange(-4, 4);
    case 1:
      return static_cast<long double>(data.ConsumeIntegralInRange(-40, 40)) / 8;
    case 2: {
      const double v = Value(data);
      return std::isfinite(v) ? v : 1;
    }
    default:
      return std::ldexp(static_cast<long double>(data.ConsumeIntegralInRange(-9, 9)),
                        data.ConsumeIntegralInRange(-16400, 16300));
  }
}

bool Drawable(const plot::ViewRect& r) {
  for (const double edge : {r.xmin, r.xmax, r.ymin, r.ymax})
    if (!std::isfinite(edge)) return false;
  const double cx = r.xmin / 2 + r.xmax / 2, cy = r.ymin / 2 + r.ymax / 2;
  return r.Width() >= plot::NarrowestWidth(cx) && r.Height() >= plot::NarrowestWidth(cy) &&
         r.Width() <= plot::kWidestView && r.Height() <= plot::kWidestView &&
         std::fabs(cx) <= plot::kFarthestCentre && std::fabs(cy) <= plot::kFarthestCentre;
}

void CheckHelpers(FuzzedDataProvider& data) {
  const double lo = Value(data), hi = Value(data);
  const int maxTicks = data.ConsumeIntegralInRange(-1, 40);
  const plot::Ticks ticks = plot::NiceTicks(lo, hi, maxTicks);
  Require(static_cast<int>(ticks.values.size()) <= std::max(0, maxTicks));
  for (size_t k = 0; k < ticks.values.size(); ++k) {
    Require(std::isfinite(ticks.values[k]));
    if (k > 0) Require(ticks.values[k - 1] < ticks.values[k]);
    Require(!plot::TickLabel(ticks.values[k], ticks.decimals).empty());
  }
  Require(!plot::TickLabel(Value(data), data.ConsumeIntegral<int>()).empty());
  const double value = Value(data), pixel = Value(data);
  const double rounded = plot::RoundToPixel(value, pixel);
  Require(std::isfinite(rounded) == std::isfinite(value));
  const int budget = plot::TickBudget(Value(data), Value(data));
  Require(budget >= 2 && budget <= 1000);
  const plot::ViewPoint reach = plot::WithinReach({Value(data), Value(data)}, 300, 200);
  Require(std::isfinite(reach.x) && std::isfinite(reach.y));
  // Within the reach, but for the rounding of adding the middle back.
  const double slack = plot::kPixelReach * (1 + 1e-12);
  Require(std::fabs(reach.x - 150) <= slack && std::fabs(reach.y - 100) <= slack);
}

// The view as a user moves it: zooms, pans and new rectangles.
plot::PlaneView MoveView(FuzzedDataProvider& data, double w, double h) {
  plot::PlaneView view({Value(data), Value(data), Value(data), Value(data)}, w, h);
  Require(Drawable(view.Rect()));
  const int steps = data.ConsumeIntegralInRange(0, kMaxViewSteps);
  for (int k = 0; k < steps; ++k) {
    switch (data.ConsumeIntegralInRange(0, 3)) {
      case 0:
        // A wheel turn of up to a hundred notches either way, or anything.
        view.ZoomAbout(Value(data), Value(data),
                       data.ConsumeBool() ? std::pow(1.2, data.ConsumeIntegralInRange(-100, 100)) : Value(data));
        break;
      case 1:
        view.PanPixels(Value(data), Value(data));
        break;
      case 2:
        view.SetRect({Value(data), Value(data), Value(data), Value(data)});
        break;
      default:
        view.SetRect(plot::FitRect({{Value(data), Value(data)}, {Value(data), Value(data)}}, 0.12,
                                   data.ConsumeFloatingPointInRange(0.0, 4.0), 0.5));
        break;
    }
    Require(Drawable(view.Rect()));
    for (const double p : {view.ToPlaneX(0), view.ToPlaneY(h), view.PixelWidth(), view.PixelHeight()})
      Require(std::isfinite(p));
  }
  return view;
}

plot::ViewPoint AxisPoint(const plot::PlotScene& scene, const TVector& X) {
  return {static_cast<double>(X[scene.slice.uAxis]), scene.n == 1 ? 0.0 : static_cast<double>(X[scene.slice.vAxis])};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Fonts and text need the application object; it lives for the run.
  static QGuiApplication app(*argc, *argv);
  // Fontconfig fills its caches once, at the first text; done here, they are
  // not taken for a leak of the first input.
  QImage warm(16, 16, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&warm);
  painter.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  painter.drawText(QPointF(0, 10), QStringLiteral("-0.5 X Y f"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  CheckHelpers(data);

  const QSize imageSize(data.ConsumeIntegralInRange(1, 200), data.ConsumeIntegralInRange(1, 150));
  QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  const QFont font(QStringLiteral("Liberation Sans"), 8);
  const QRectF target(QPointF(0, 0), QSizeF(imageSize));
  const QRectF area = plot::PlaneArea(target, font);
  const plot::PlaneView view = MoveView(data, area.width(), area.height());
  const plot::ViewRect& r = view.Rect();
  const plane::PlaneRect rect{r.xmin, r.xmax, r.ymin, r.ymax};

  plot::PlotScene scene;
  QuadraticSnapshot system;
  system.n = data.ConsumeIntegralInRange(1, 4);
  for (int i = 0; i < system.n; ++i) {
    for (int j = 0; j < system.n; ++j) {
      system.quad[i][j] = Coefficient(data);
      system.lin[i][j] = Coefficient(data);
    }
    system.cons[i] = Coefficient(data);
  }
  // Cross terms half the time, in any of the pairs of the unknowns: rotated
  // conics, det J as a conic or, in a slice, the traced curve.
  if (data.ConsumeBool())
    for (int i = 0; i < system.n; ++i)
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(system.n, p) && data.ConsumeBool()) system.cross[i][p] = Coefficient(data);
  plane::PlaneSlice slice;
  slice.n = system.n;
  slice.uAxis = data.ConsumeIntegralInRange(1, 4);
  slice.vAxis = data.ConsumeIntegralInRange(1, 4);
  for (int j = 1; j <= 4; ++j) slice.point[j] = Coefficient(data);
  slice = plane::NormalizedSlice(slice);
  scene.n = system.n;
  scene.slice = slice;
  scene.layers = {data.ConsumeBool(), data.ConsumeBool(), data.ConsumeBool(), data.ConsumeBool(),
                  data.ConsumeBool()};

  // As the window draws them: a third of a pixel.
  const double flatness = std::min(view.PixelWidth(), view.PixelHeight()) / 3;
  if (system.n == 1) {
    scene.parabola = plane::ParabolaOf(system);
    scene.curves.push_back(plane::ParabolaPolylines(*scene.parabola, rect, flatness));
  } else {
    for (int i = 1; i <= system.n; ++i)
      scene.curves.push_back(plane::ConicPolylines(plane::SliceConic(system, slice, i), rect, flatness));
    scene.detCurve = plane::SliceDetCurve(system, slice, rect, flatness).polylines;
  }
  for (const std::vector<plane::Polyline>& curve : scene.curves)
    for (const plane::Polyline& line : curve)
      for (const plane::CurvePoint& p : line.points) Require(std::isfinite(p.u) && std::isfinite(p.v));
  for (const plane::Polyline& line : scene.detCurve)
    for (const plane::CurvePoint& p : line.points) Require(std::isfinite(p.u) && std::isfinite(p.v));

  plane::BasinRequest request;
  request.system = system;
  request.slice = slice;
  request.rect = rect;
  request.width = data.ConsumeIntegralInRange(1, kMaxMapSide);
  request.height = data.ConsumeIntegralInRange(1, kMaxMapSide);
  request.maxIter = data.ConsumeIntegralInRange(0, kMaxLimit);
  request.tol = Coefficient(data);
  auto map = std::make_shared<const plane::BasinMap>(plane::ComputeBasinMap(request, 1));
  scene.map = map;
  scene.mapImage = plot::BasinImage(*map);
  scene.mapRect = {static_cast<double>(map->rect.umin), static_cast<double>(map->rect.umax),
                   static_cast<double>(map->rect.vmin), static_cast<double>(map->rect.vmax)};
  // Sometimes the map of an older view, as between a jump and its new map.
  if (data.ConsumeBool()) scene.mapRect = plot::DrawableRect({Value(data), Value(data), Value(data), Value(data)});
  // Some roots drawn as lying off the slice, hollow.
  for (size_t k = 0; k < map->roots.size(); ++k) {
    const bool off = data.ConsumeBool();
    scene.roots.push_back({static_cast<int>(k) + 1, AxisPoint(scene, map->roots[k].X), QStringLiteral("(root)"), off,
                           off ? QStringLiteral("1 off the slice") : QString()});
  }

  TVector start;
  for (int j = 1; j <= 4; ++j) start[j] = Coefficient(data);
  scene.records = plane::RecordSnapshotIterations(system, start, data.ConsumeIntegralInRange(0, kMaxLimit),
                                                  request.tol);
  scene.figures = ConvergenceFigures(scene.records);
  scene.tolerance = request.tol;
  const IterationRecords& records = scene.records;
  for (int k = 0; k < records.Count(); ++k) {
    TVector X;
    for (int j = 1; j <= records.N(); ++j) X[j] = records.X(k, j);
    scene.path.push_back(AxisPoint(scene, X));
  }
  if (records.Count() > 0) {
    scene.path.push_back(AxisPoint(scene, records.finalX));
    const int index = data.ConsumeIntegralInRange(0, records.Count() - 1);
    for (const plane::Polyline& line : plane::LinearisationLines(records, index, slice, rect))
      for (const plane::CurvePoint& p : line.points) Require(std::isfinite(p.u) && std::isfinite(p.v));
  }
  scene.step = data.ConsumeIntegralInRange(-1, records.Count() + 1);
  if (data.ConsumeBool()) scene.crosshair = plot::ViewPoint{Value(data), Value(data)};

  QPainter painter(&image);
  painter.setFont(font);
  const QPalette palette(Qt::white);
  if (data.ConsumeBool()) {
    plot::PaintPlane(painter, target, scene, view, palette);
  } else {
    plot::PaintPicture(painter, target, scene, r, {QStringLiteral("Current case: fuzz")}, palette, font);
  }
  return 0;
}
