#include "ui/plot/PlotFigure.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/CaseSolve.h"
#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "plane/BasinMap.h"
#include "plane/MapStatistics.h"
#include "plane/Plane.h"
#include "plane/SliceTexts.h"
#include "rtl/Messages.h"
#include "ui/plot/ComparePainter.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotSceneBuilder.h"

namespace plot {

namespace {

// The plot window's title, which the SVG and the PDF carry.
const QString kPictureTitle = QStringLiteral("Plot of the method");

// The statistics' lines depend on the roots the map finds, the map's size
// on the caption's height: a map whose lines differ from those it was sized
// for is made again, this many times at most.
constexpr int kLayoutTries = 3;

}  // namespace

Figure::Figure(const FigureRequest& request)
    : palette_(request.palette), font_(request.font), pngSize_(request.size.value_or(kDefaultPictureSize)),
      vectorSize_(request.size) {
  // Read as Solve reads them, defaults included, as the window does.
  const SolveInputs read = ReadSolveInputs(request.inputs.Setup());
  const QuadraticSnapshot& system = request.inputs.system;
  plane::PlaneSlice slice;
  slice.n = system.n;
  slice.point = read.start;
  slice = plane::NormalizedSlice(slice);
  scene_.n = slice.n;
  scene_.slice = slice;
  scene_.uName = QString(QLatin1Char(kVariableLetters[slice.uAxis - 1]));
  scene_.vName = QString(QLatin1Char(kVariableLetters[std::max(slice.vAxis, 1) - 1]));
  scene_.tolerance = read.tol;
  scene_.maxIter = read.maxIter;

  scene_.method = request.method;
  scene_.records = plane::RecordSnapshotIterations(system, request.method, read.start, read.maxIter, read.tol);
  scene_.figures = ConvergenceFigures(scene_.records);
  scene_.path = PathPoints(scene_.records, slice);
  if (request.compare) {
    NewtonSide side;
    side.records = plane::RecordSnapshotIterations(system, read.start, read.maxIter, read.tol);
    side.figures = ConvergenceFigures(side.records);
    side.path = PathPoints(side.records, slice);
    scene_.compare = std::move(side);
  }

  QStringList caseCaption;
  for (const std::string& line : request.inputs.caption) caseCaption << QString::fromStdString(line);
  // As the window's caption: a picture of another method, or of two, says so.
  const std::string sliceText = plane::SliceText(slice);
  if (!sliceText.empty()) caseCaption << QStringLiteral("Slice: ") + QString::fromStdString(sliceText);
  const QString methodLine = MethodCaption(scene_);
  if (!methodLine.isEmpty()) caseCaption << methodLine;
  // Laid out as PaintPicture lays it out: a large picture at a fraction of
  // its size, its caption wrapped; the map has the pixels it is drawn at.
  const QSizeF size(PictureSize(request.format, pngSize_, vectorSize_));
  const double scale = PictureScale(size);
  const QRectF target(QPointF(0, 0), size / scale);
  const int caseLines = static_cast<int>(PictureCaptionLines(caseCaption, target, font_).size());

  // Until a map is in, the statistics take the lines of a map with no root.
  // (Compare's side by side as many: the method's failures include Newton's.)
  int statisticsLines = 3 + static_cast<int>(plane::FailureOutcomes(request.method.kind).size());
  for (int attempt = 0; attempt < kLayoutTries; ++attempt) {
    const int captionLines = caseLines + statisticsLines;
    if (slice.n == 1) {
      if (attempt == 0) TakeCurves(scene_, system, slice, LineViewRect(scene_), 1);
      rect_ = request.view.value_or(LineViewRect(scene_));
    } else if (request.view) {
      rect_ = *request.view;
    } else {
      PlotScene unshaped;
      unshaped.n = 1;
      unshaped.compare = scene_.compare;
      const QRectF open =
          PicturePlaneArea(PicturePlaneTarget(target, unshaped, kOpeningRect, captionLines, font_), unshaped, font_);
      rect_ = WithAspect(kOpeningRect, open.width(), open.height());
    }
    rect_ = DrawableRect(rect_);
    const QRectF area = PicturePlaneArea(PicturePlaneTarget(target, scene_, rect_, captionLines, font_), scene_, font_);

    plane::BasinRequest map;
    map.system = system;
    map.slice = slice;
    map.rect = {rect_.xmin, rect_.xmax, rect_.ymin, rect_.ymax};
    map.width = std::max(8, static_cast<int>(std::lround(area.width() * scale)));
    map.height = slice.n == 1 ? 1 : std::max(8, static_cast<int>(std::lround(area.height() * scale)));
    map.maxIter = read.maxIter;
    map.tol = read.tol;
    map.method = request.method;
    // One numbering of the roots for both halves, Newton-Raphson's first.
    std::vector<TVector> known;
    if (scene_.compare) {
      plane::BasinRequest newton = map;
      newton.method = SolveMethod{};
      auto computed = std::make_shared<const plane::BasinMap>(plane::ComputeBasinMap(newton));
      std::vector<int> numbers = NumberRoots(*computed, known);
      TakeNewtonMap(*scene_.compare, std::move(computed), std::move(numbers));
    }
    auto computed = std::make_shared<const plane::BasinMap>(plane::ComputeBasinMap(map));
    std::vector<int> numbers = NumberRoots(*computed, known);
    TakeMap(scene_, std::move(computed), std::move(numbers));

    const PlaneView view(rect_, area.width() * scale, area.height() * scale);
    // A third of a pixel, as on screen.
    TakeCurves(scene_, system, slice, rect_, std::min(view.PixelWidth(), view.PixelHeight()) / 3);
    TakeRoots(scene_);
    const int lines = static_cast<int>(PictureCaptionLines(StatisticsTexts(scene_), target, font_).size());
    if (lines == statisticsLines) break;
    statisticsLines = lines;
  }
  caption_ = caseCaption + StatisticsTexts(scene_);
}

Picture Figure::ThePicture() const { return Picture{&scene_, rect_, caption_, kPictureTitle, palette_, font_}; }

int PlotCaseFile(const PlotCaseOrder& order, rtl::LineList& out) {
  constexpr int kFailed = 2;
  const std::optional<CaseInputs> inputs = LoadCaseInputs(order.casePath, order.caseLabel.toStdString(), order.start);
  if (!inputs) return kFailed;
  FigureRequest request;
  request.inputs = *inputs;
  request.format = PictureFormatOf(order.out).value_or(PictureFormat::Png);
  request.size = order.size;
  request.view = order.view;
  request.method = order.method;
  request.compare = order.compare;
  request.palette = QGuiApplication::palette();
  request.font = QGuiApplication::font();
  const Figure figure(request);
  const ExportResult result = ExportPicture(order.out, figure.ThePicture(), figure.PngSize(), figure.VectorSize());
  if (result != ExportResult::Written) {
    rtl::ShowMessage(ExportFailureText(result, order.out).toStdString());
    return kFailed;
  }
  for (const QString& line : StatisticsTexts(figure.Scene())) out.Append(line.toStdString());
  return 0;
}

}  // namespace plot
