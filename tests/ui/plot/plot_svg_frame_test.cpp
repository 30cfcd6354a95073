// The SVG export draws the picture the PNG export draws: rendered back at
// the same size, the plane's map fills its frame to the edges, with no band
// of the background on any side, in the default view and in views zoomed
// or panned away from the map's rectangle.

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>
#include <algorithm>

#include "ui/FakeServices.h"
#include "ui/WindowDriver.h"
#include "ui/plot/PlotExport.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotWindow.h"
#include "ui/plot/PlotWindowDriver.h"

namespace {

QImage Rendered(const QByteArray& svg, QSize size) {
  QSvgRenderer renderer(svg);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}


// Pixels where one picture shows the plane's background (white) and the
// other a colour of the map: a band of background inside the frame, or the
// map spilling out of it. Text and lines are grey and black, so their
// antialiasing, which differs between the two renderers, does not count.
bool White(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) >= 3 * 252; }
bool Colourful(QRgb c) {
  const int hi = std::max({qRed(c), qGreen(c), qBlue(c)}), lo = std::min({qRed(c), qGreen(c), qBlue(c)});
  return hi - lo > 60;
}

int BandPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if ((White(p) && Colourful(q)) || (White(q) && Colourful(p))) ++count;
    }
  return count;
}

}  // namespace

class PlotSvgFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void svgFillsTheFrameAsThePngDoes_data();
  void svgFillsTheFrameAsThePngDoes();
};

void PlotSvgFrameTest::svgFillsTheFrameAsThePngDoes_data() {
  QTest::addColumn<double>("zoom");   // the view's width over the map's
  QTest::addColumn<double>("shift");  // its centre moved by this share of the width
  QTest::newRow("the map's own view") << 1.0 << 0.0;
  // The view moved on while the map of the old one is still shown.
  QTest::newRow("zoomed in") << 0.5 << 0.1;
  QTest::newRow("panned") << 1.0 << 0.3;
}

void PlotSvgFrameTest::svgFillsTheFrameAsThePngDoes() {
  QFETCH(double, zoom);
  QFETCH(double, shift);
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenSettledPlot(p);
  QVERIFY(plot);
  plot::Picture picture = plot->Picture();
  const plot::ViewRect& r = picture.rect;
  const double w = r.Width() * zoom, h = r.Height() * zoom;
  const double cx = (r.xmin + r.xmax) / 2 + shift * r.Width(), cy = (r.ymin + r.ymax) / 2 + shift * r.Height();
  picture.rect = {cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2};
  const QSize size = plot::kDefaultPictureSize;
  const QImage png = plot::PictureImage(picture, size);
  const QImage svg = Rendered(plot::PictureFileBytes(picture, plot::PictureFormat::Svg, size), size);
  QCOMPARE(svg.size(), png.size());
  // The map fills the frame alike in both: at most a line's antialiasing
  // apart, where a band of background of a few units along one side of
  // the frame is thousands of pixels.
  const int band = BandPixels(png.convertToFormat(QImage::Format_RGB32), svg.convertToFormat(QImage::Format_RGB32));
  QVERIFY2(band < 200, qPrintable(QStringLiteral("%1 pixels of background against map").arg(band)));
}

QTEST_MAIN(PlotSvgFrameTest)
#include "plot_svg_frame_test.moc"
