#include "ui/plot/PlaneAxes.h"

#include <QFontMetricsF>
#include <algorithm>

#include "plane/SliceTexts.h"
#include "ui/plot/PlotPainter.h"

namespace plot::drawing {

AxisLayout AxisLayoutOf(const QRectF& target, const QRectF& area, const PlaneView& view, const PlotScene& scene,
                        const QFont& font, double titleRoom) {
  AxisLayout l;
  const QFontMetricsF metrics(font);
  l.xt = NiceTicks(view.Rect().xmin, view.Rect().xmax, TickBudget(area.width(), kPlaneTickSpacingX));
  l.yt = NiceTicks(view.Rect().ymin, view.Rect().ymax, TickBudget(area.height(), kPlaneTickSpacingY));
  // Labels as long as the room they have: the margin for Y, the space
  // between two ticks for X.
  const double digit = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('0')));
  const int yChars = static_cast<int>((area.left() - target.left() - 8) / digit);
  const double xSpacing = view.PixelWidth() > 0 ? l.xt.step / view.PixelWidth() : area.width();
  const int xChars = static_cast<int>(std::min(xSpacing - 10, 160.0) / digit);
  l.xl = TickTextsOf(l.xt, xChars);
  l.yl = TickTextsOf(l.yt, yChars);
  QFont bold = font;
  bold.setBold(true);
  const QFontMetricsF boldMetrics(bold);
  const QString vName = scene.n == 1 ? QStringLiteral("f") : scene.vName;
  l.yName = QString::fromStdString(AxisName(vName.toStdString(), l.yl.base));
  l.top = QRectF(target.left() + 2, target.top(), target.width() - 4, area.top() - target.top() - 2);
  l.headingLeft = l.yl.base.empty() ? area.left() : l.top.left() + boldMetrics.horizontalAdvance(l.yName) + 16;
  if (!l.xl.base.empty()) {
    l.xName = QString::fromStdString(AxisName(scene.uName.toStdString(), l.xl.base));
    const double w = boldMetrics.horizontalAdvance(l.xName);
    if (l.headingLeft + w <= l.top.right()) {
      l.headingLeft += w + 16;
    } else {
      l.xInside = QRectF(area.right() - w - 10, area.bottom() - boldMetrics.height() - 6, w + 8, boldMetrics.height() + 4);
    }
  }
  // Where a slice of three or four variables lies, over the plane's right,
  // when the line has room for it (the caption says it too).
  const std::string slice = plane::SliceText(scene.slice);
  const double room = area.right() - l.headingLeft - (titleRoom > 0 ? titleRoom + 12 : 0);
  for (const QString& heading : {QStringLiteral("Slice: ") + QString::fromStdString(slice),
                                 QString::fromStdString(slice)}) {
    const double w = metrics.horizontalAdvance(heading);
    if (slice.empty() || w > room) continue;
    l.heading = heading;
    l.headingBox = QRectF(area.right() - w - 1, l.top.top(), w + 1, l.top.height());
    break;
  }
  return l;
}

void PaintAxes(QPainter& painter, const QRectF& target, const QRectF& area, const PlaneView& view,
               const PlotScene& scene, const QPalette& palette, bool grid, double titleRoom) {
  const QFontMetricsF metrics(painter.font());
  const AxisLayout l = AxisLayoutOf(target, area, view, scene, painter.font(), titleRoom);
  QColor gridColour = palette.color(QPalette::Text);
  gridColour.setAlpha(45);
  painter.setBrush(Qt::NoBrush);
  for (std::size_t k = 0; k < l.xt.values.size(); ++k) {
    // Along one axis only: a point of the other axis far out of view would
    // pull the pixel toward the middle (WithinReach).
    const double px = area.left() + view.ToPixelX(l.xt.values[k]);
    if (grid) {
      painter.setPen(QPen(gridColour, 1));
      painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
    }
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 4));
    painter.drawText(QRectF(px - 80, area.bottom() + 5, 160, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromStdString(l.xl.labels[k]));
  }
  for (std::size_t k = 0; k < l.yt.values.size(); ++k) {
    const double py = area.top() + view.ToPixelY(l.yt.values[k]);
    if (grid) {
      painter.setPen(QPen(gridColour, 1));
      painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
    }
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawLine(QPointF(area.left() - 4, py), QPointF(area.left(), py));
    painter.drawText(QRectF(target.left() + 2, py - metrics.height() / 2, area.left() - target.left() - 8,
                            metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(l.yl.labels[k]));
  }
  // The axis names at the ends of the axes; a name whose labels are
  // differences from a base says so.
  QFont bold = painter.font();
  bold.setBold(true);
  painter.save();
  painter.setFont(bold);
  if (l.yl.base.empty()) {
    painter.drawText(QRectF(area.left() - 40, area.top() - metrics.height() - 2, 38, metrics.height()),
                     Qt::AlignRight | Qt::AlignBottom, l.yName);
  } else {
    painter.drawText(l.top, Qt::AlignLeft | Qt::AlignBottom, l.yName);
  }
  if (l.xl.base.empty()) {
    painter.drawText(QRectF(area.right() + 2, area.bottom() - metrics.height(), 40, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, scene.uName);
  } else if (l.xInside.isEmpty()) {
    const double w = QFontMetricsF(bold).horizontalAdvance(l.xName);
    painter.drawText(QRectF(l.headingLeft - w - 16, l.top.top(), w + 1, l.top.height()), Qt::AlignLeft | Qt::AlignBottom,
                     l.xName);
  } else {
    painter.setPen(QPen(palette.color(QPalette::WindowText), 1));
    painter.setBrush(palette.color(QPalette::Window));
    painter.drawRect(l.xInside);
    painter.drawText(l.xInside, Qt::AlignCenter, l.xName);
  }
  painter.restore();
  if (!l.heading.isEmpty()) {
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(QRectF(l.headingLeft, l.top.top(), area.right() - l.headingLeft, l.top.height()),
                     Qt::AlignRight | Qt::AlignBottom, l.heading);
  }
  painter.setPen(QPen(palette.color(QPalette::WindowText), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
}

}  // namespace plot::drawing
