#include "ui/plot/ComparePainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "model/MethodReport.h"
#include "rtl/NumberText.h"
#include "ui/plot/PlaneAxes.h"
#include "ui/plot/PlotPainter.h"

namespace plot {

QRectF CompareHalf(const QRectF& target, int side) {
  const double half = target.width() / 2;
  return {target.left() + side * half, target.top(), half, target.height()};
}

std::vector<ViewPoint> PathPoints(const IterationRecords& r, const plane::PlaneSlice& slice) {
  std::vector<ViewPoint> path;
  const int u = slice.uAxis, v = slice.vAxis;
  auto point = [&](const TVector& X) {
    return ViewPoint{static_cast<double>(X[u]), slice.n == 1 ? 0.0 : static_cast<double>(X[v])};
  };
  for (int k = 0; k < r.Count(); ++k) {
    TVector X;
    for (int j = 1; j <= r.N(); ++j) X[j] = r.X(k, j);
    path.push_back(point(X));
  }
  if (!r.capped && r.Count() > 0 && r.Reached(r.Count() - 1) == RecordPart::Stepped) path.push_back(point(r.finalX));
  return path;
}

PlotScene NewtonSideScene(const PlotScene& scene) {
  PlotScene left;
  left.n = scene.n;
  left.slice = scene.slice;
  left.uName = scene.uName;
  left.vName = scene.vName;
  left.layers = scene.layers;
  left.curves = scene.curves;
  left.detCurve = scene.detCurve;
  left.parabola = scene.parabola;
  left.roots = scene.roots;
  left.tolerance = scene.tolerance;
  left.maxIter = scene.maxIter;
  left.crosshair = scene.crosshair;
  left.step = -1;
  if (scene.compare) {
    const NewtonSide& side = *scene.compare;
    left.map = side.map;
    left.mapImage = side.mapImage;
    left.mapRect = side.mapRect;
    left.rootNumbers = side.rootNumbers;
    left.records = side.records;
    left.figures = side.figures;
    left.path = side.path;
  }
  return left;
}

QString MethodTitle(const SolveMethod& method) { return QString::fromStdString(MethodLine(method)); }

QString MethodText(const SolveMethod& method) {
  QString text = QString::fromLatin1(MethodName(method.kind));
  if (method.kind == MethodKind::Damped)
    text += QStringLiteral(", lambda = ") + QString::fromStdString(rtl::FormatGeneral(method.lambda));
  return text;
}

QString MethodCaption(const PlotScene& scene) {
  if (scene.compare)
    return QStringLiteral("Compare: Newton-Raphson on the left, %1 on the right")
        .arg(MethodText(scene.method));
  if (scene.method.kind == MethodKind::Newton) return {};
  return MethodTitle(scene.method);
}

namespace {

// The room a half's title asks of the line above its plane: its width in
// bold, which the slice's heading leaves it.
double TitleRoom(const QFont& font, const QString& text) {
  QFont bold = font;
  bold.setBold(true);
  return QFontMetricsF(bold).horizontalAdvance(text) + 4;
}

// The method's name over the half's plane area, in its top margin, which is
// free right of the axes' names, as far as the half's right edge or the
// slice's heading.
void Title(QPainter& painter, const QRectF& half, const PlotScene& scene, const PlaneView& view, const QString& text,
           const QPalette& palette) {
  const QRectF area = PlaneArea(half, painter.font());
  const drawing::AxisLayout axes =
      drawing::AxisLayoutOf(half, area, view, scene, painter.font(), TitleRoom(painter.font(), text));
  QFont bold = painter.font();
  bold.setBold(true);
  painter.save();
  const double left = std::max(area.left(), axes.headingLeft) + 2;
  const double right = axes.heading.isEmpty() ? half.right() - 2 : axes.headingBox.left() - 12;
  const QRectF box(left, half.top(), std::max(0.0, right - left), area.top() - half.top() - 2);
  // Bold where it fits, else plain, else cut with an ellipsis.
  if (QFontMetricsF(bold).horizontalAdvance(text) <= box.width()) painter.setFont(bold);
  const QFontMetricsF metrics(painter.font());
  painter.setPen(palette.color(QPalette::WindowText));
  painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, metrics.elidedText(text, Qt::ElideRight, box.width()));
  painter.restore();
}

}  // namespace

void PaintComparePlane(QPainter& painter, const QRectF& target, const PlotScene& scene, const PlaneView& view,
                       const QPalette& palette) {
  const QRectF left = CompareHalf(target, 0), right = CompareHalf(target, 1);
  const QString newton = MethodText(SolveMethod{MethodKind::Newton}), method = MethodText(scene.method);
  // Each half's plane leaves its title its room on the line above.
  PaintPlane(painter, left, NewtonSideScene(scene), view, palette, TitleRoom(painter.font(), newton));
  PaintPlane(painter, right, scene, view, palette, TitleRoom(painter.font(), method));
  Title(painter, left, scene, view, newton, palette);
  Title(painter, right, scene, view, method, palette);
}

}  // namespace plot
