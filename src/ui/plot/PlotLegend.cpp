// The legend: what each colour and line of the plane stands for (a root
// with its number, colour, coordinates and, off the slice, how far off),
// and the statistics of the maps; each row's text wrapped to the legend's
// width, so that nothing is cut.

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <string>

#include "plane/MapStatistics.h"

#include "ui/plot/ComparePainter.h"
#include "ui/plot/PlotDrawing.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotPalette.h"

namespace plot {

using namespace drawing;

namespace {

struct LegendRow {
  enum Kind { Swatch, Line, Text } kind;
  QColor colour;
  Qt::PenStyle style = Qt::SolidLine;
  QString text;
  QString badge;
};

std::vector<LegendRow> LegendRows(const PlotScene& scene, bool statistics, bool stepRows = false) {
  std::vector<LegendRow> rows;
  // With `stepRows`, the rows step mode adds are counted even while it is off.
  const bool stepping = scene.step >= 1 || stepRows;
  if (scene.compare) {
    rows.push_back({LegendRow::Text, {}, Qt::SolidLine, QStringLiteral("left: Newton-Raphson"), {}});
    rows.push_back({LegendRow::Text, {}, Qt::SolidLine, QStringLiteral("right: ") + MethodText(scene.method), {}});
  } else if (scene.method.kind != MethodKind::Newton) {
    rows.push_back({LegendRow::Text, {}, Qt::SolidLine, QStringLiteral("method: ") + MethodText(scene.method), {}});
  }
  if (scene.layers.basins) {
    for (const SceneRoot& root : scene.roots)
      rows.push_back({LegendRow::Swatch, RootColour(root.number - 1), Qt::SolidLine,
                      QStringLiteral("reaches root %1 %2").arg(root.number).arg(root.coordinates) +
                          (root.offSlice ? QStringLiteral(", ") + root.offSliceText : QString()),
                      QString::number(root.number)});
    rows.push_back({LegendRow::Text, {}, Qt::SolidLine, QStringLiteral("lighter: fewer iterations"), {}});
    rows.push_back({LegendRow::Swatch, kLimitColour, Qt::SolidLine, QStringLiteral("iteration limit reached"), {}});
    rows.push_back({LegendRow::Swatch, kSingularColour, Qt::SolidLine, QStringLiteral("singular Jacobian"), {}});
    rows.push_back({LegendRow::Swatch, kFloatErrorColour, Qt::SolidLine, QStringLiteral("floating-point error"), {}});
    // The endings of a method's own, with the maps that can show them.
    if (scene.map && scene.map->method.kind == MethodKind::LineSearch)
      rows.push_back({LegendRow::Swatch, kLineSearchColour, Qt::SolidLine, QStringLiteral("line search failed"), {}});
    if (scene.map && scene.map->method.kind == MethodKind::Broyden)
      rows.push_back({LegendRow::Swatch, kBroydenColour, Qt::SolidLine,
                      QStringLiteral("Broyden update: denominator vanished"), {}});
    if (scene.map && scene.map->strayCells > 0)
      rows.push_back({LegendRow::Swatch, kStrayColour, Qt::SolidLine, QStringLiteral("solved, not near a root"), {}});
  }
  if (scene.layers.curves) {
    for (size_t i = 0; i < scene.curves.size(); ++i)
      rows.push_back({LegendRow::Line, kInk, EquationStyle(static_cast<int>(i)),
                      scene.n == 1 ? QStringLiteral("y = f1(X)") : QStringLiteral("f%1 = 0").arg(i + 1), {}});
  }
  if (scene.layers.detCurve && scene.n >= 2)
    rows.push_back({LegendRow::Line, QColor(90, 0, 90), Qt::DotLine, QStringLiteral("det J = 0"), {}});
  if (scene.layers.path) {
    rows.push_back({LegendRow::Line, kInk, Qt::SolidLine, QStringLiteral("iterates from the start (0)"), {}});
    if (stepping && scene.n == 2)
      rows.push_back({LegendRow::Line, QColor(120, 0, 120), Qt::SolidLine,
                      scene.method.kind == MethodKind::Broyden
                          ? QStringLiteral("L1, L2: where Broyden's model planes meet zero")
                          : QStringLiteral("L1, L2: where the tangent planes meet zero"),
                      {}});
    if (stepping && scene.n == 2 && scene.method.kind == MethodKind::Damped)
      rows.push_back({LegendRow::Line, kTryColour, Qt::DashLine, QStringLiteral("the rest of the full step, not taken"), {}});
    if (stepping && scene.n == 2 && scene.method.kind == MethodKind::LineSearch)
      rows.push_back({LegendRow::Line, kTryColour, Qt::DashLine, QStringLiteral("the step's line: points tried, phi"), {}});
    if (stepping && scene.n == 1)
      rows.push_back({LegendRow::Line, kInk, Qt::DashLine, scene.method.kind == MethodKind::Broyden ? QStringLiteral("secant at the iterate (Broyden's slope)")
                                                                : QStringLiteral("tangent at the iterate"), {}});
  }
  if (scene.map && scene.map->limitCapped)
    rows.push_back({LegendRow::Text, {}, Qt::SolidLine,
                    QStringLiteral("map: at most %1 iterations a start").arg(plane::kBasinIterationCap), {}});
  if (scene.map && scene.map->rootsOverflowed)
    rows.push_back({LegendRow::Text, {}, Qt::SolidLine, QStringLiteral("more roots than listed (white)"), {}});
  if (scene.records.capped)
    rows.push_back({LegendRow::Text, {}, Qt::SolidLine,
                    QStringLiteral("path: the first %1 iterations").arg(kRecordCap), {}});
  // Last, so that a legend too tall for its frame shows every key and
  // scrolls only to the figures.
  if (statistics && scene.layers.basins)
    for (const QString& line : StatisticsTexts(scene)) rows.push_back({LegendRow::Text, {}, Qt::SolidLine, line, {}});
  return rows;
}

// Left of the text: the margin and the key.
constexpr double kKeyWidth = 28;
double TextWidth(double width) { return width - (4 + kKeyWidth + 6 + 4); }

void AppendLines(QStringList& lines, const plane::MapStatistics& statistics) {
  for (const std::string& line : plane::StatisticsLines(statistics)) lines << QString::fromStdString(line);
}

}  // namespace

QStringList StatisticsTexts(const PlotScene& scene) {
  QStringList lines;
  // Compare: both maps side by side once both are in, as they stand.
  if (scene.compare && scene.compare->map && scene.map) {
    for (const std::string& line : plane::CompareStatisticsLines(scene.compare->statistics, scene.statistics))
      lines << QString::fromStdString(line);
    return lines;
  }
  if (scene.compare && scene.compare->map) AppendLines(lines, scene.compare->statistics);
  if (scene.map) AppendLines(lines, scene.statistics);
  return lines;
}

QStringList LegendTexts(const PlotScene& scene) {
  QStringList texts;
  for (const LegendRow& row : LegendRows(scene, true)) texts << row.text;
  return texts;
}

double LegendHeight(const PlotScene& scene, const QFont& font, double width, bool statistics, bool stepRoom) {
  const QFontMetricsF metrics(font);
  double height = 8;
  for (const LegendRow& row : LegendRows(scene, statistics, stepRoom))
    height += static_cast<double>(WrappedText(row.text, metrics, TextWidth(width)).size()) * metrics.height() + 4;
  return height;
}

double LegendWidth(const PlotScene& scene, const QFont& font, bool statistics, bool stepRoom) {
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (const LegendRow& row : LegendRows(scene, statistics, stepRoom))
    widest = std::max(widest, metrics.horizontalAdvance(row.text));
  // As PaintLegend sets them out: the key, its gap and the right margin.
  return 4 + kKeyWidth + 6 + widest + 8;
}

void PaintLegend(QPainter& painter, const QRectF& target, const PlotScene& scene, const QPalette& palette,
                 bool statistics) {
  painter.save();
  // A legend cut short keeps to its own rectangle.
  painter.setClipRect(target, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(target, palette.color(QPalette::Window));
  const QFontMetricsF metrics(painter.font());
  const double lineHeight = metrics.height();
  double y = target.top() + 4;
  for (const LegendRow& row : LegendRows(scene, statistics)) {
    const QStringList lines = WrappedText(row.text, metrics, TextWidth(target.width()));
    // A row that has no room is left out whole, never cut; the roots come
    // first.
    if (y + static_cast<double>(lines.size()) * lineHeight + 4 > target.bottom() + 0.5) break;
    const QRectF key(target.left() + 4, y + 2, kKeyWidth, lineHeight);
    switch (row.kind) {
      case LegendRow::Swatch:
        painter.setPen(QPen(palette.color(QPalette::WindowText), 1));
        painter.setBrush(row.colour);
        painter.drawRect(key);
        if (!row.badge.isEmpty()) {
          painter.setPen(kInk);
          painter.drawText(key, Qt::AlignCenter, row.badge);
        }
        break;
      case LegendRow::Line: {
        // On a pale patch, so that the key looks as the line does over the map
        // on either palette.
        painter.fillRect(key, QColor(215, 215, 215));
        QPainterPath line;
        line.moveTo(key.left() + 3, key.center().y());
        line.lineTo(key.right() - 3, key.center().y());
        StrokeWithHalo(painter, line, row.style, 2.0, row.colour);
        break;
      }
      case LegendRow::Text:
        break;
    }
    painter.setPen(palette.color(QPalette::WindowText));
    for (const QString& line : lines) {
      painter.drawText(QRectF(key.right() + 6, y + 2, TextWidth(target.width()), lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, line);
      y += lineHeight;
    }
    y += 4;
  }
  painter.restore();
}

}  // namespace plot
