// The plot window as a learner reads it, on the offscreen platform: a slice
// names where it lies in the plane, the status line and the caption; roots
// off the slice say how far off they are; the labels of the plane and the
// convergence plot stay clear of each other and inside the drawing; a
// residual of exactly zero says so; and every text of the exported picture
// is whole and apart at every size, growing with a large picture.

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "ui/CaseFiles.h"
#include "ui/FakeServices.h"
#include "ui/WindowDriver.h"
#include "ui/plot/PlotExport.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotWindow.h"
#include "ui/plot/PlotWindowDriver.h"
#include "ui/plot/TextRecorder.h"

namespace {

// X = Y, Z = W on the sphere of radius 2 with X^2 + Y^2 = Z^2 + W^2: the
// roots (+-1, +-1, +-1, +-1) with X = Y and Z = W.
const std::vector<QStringList> kFourRows = {{"1", "0", "1", "0", "1", "0", "1", "0", "-4"},
                                            {"1", "0", "1", "0", "-1", "0", "-1", "0", "0"},
                                            {"0", "1", "0", "-1", "0", "0", "0", "0", "0"},
                                            {"0", "0", "0", "0", "0", "1", "0", "-1", "0"}};
// X^2 = Y^2 = Z^2 = 1: the corners of the cube.
const std::vector<QStringList> kThreeRows = {
    {"1", "0", "0", "0", "0", "0", "-1"}, {"0", "0", "1", "0", "0", "0", "-1"}, {"0", "0", "0", "0", "1", "0", "-1"}};

bool LoadCase(Program& p, QTemporaryDir& dir, const QString& n, const std::vector<QStringList>& rows,
              const QString& maxIter = "50", const QString& tol = "1E-12") {
  const QString path = dir.filePath("case.ini");
  if (!WriteFile(path, FileText(CaseLines(General{n, maxIter, tol, "learner"}, rows)))) return false;
  LoadThroughDialog(p, path);
  return p.ui.NbrVar->text() == n;
}

QStringList SvgTexts(const QByteArray& svg) {
  QStringList texts;
  QXmlStreamReader reader(svg);
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QStringLiteral("text"))
      texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
  return texts;
}

void ChooseAxes(TPlotWindow* plot, int across, int up) {
  PlotUi(plot).HAxisBox->setCurrentIndex(across - 1);
  emit PlotUi(plot).HAxisBox->activated(across - 1);
  PlotUi(plot).VAxisBox->setCurrentIndex(up - 1);
  emit PlotUi(plot).VAxisBox->activated(up - 1);
}

template <class Box>
bool Overlap(const Box& a, const Box& b) {
  return a.intersects(b) && a.intersected(b).width() > 0.01 && a.intersected(b).height() > 0.01;
}

// Every pair of labels apart and each inside `within`; the first offence.
QString LayoutFault(const std::vector<plot::PlacedLabel>& labels, const QRectF& within) {
  for (std::size_t a = 0; a < labels.size(); ++a) {
    if (!within.adjusted(-0.01, -0.01, 0.01, 0.01).contains(labels[a].box))
      return QStringLiteral("%1 is cut by the edge").arg(labels[a].text);
    for (std::size_t b = a + 1; b < labels.size(); ++b)
      if (Overlap(labels[a].box, labels[b].box))
        return QStringLiteral("%1 over %2").arg(labels[a].text, labels[b].text);
  }
  return {};
}

}  // namespace

class PlotLearnerTest : public QObject {
  Q_OBJECT

 private slots:
  void slicesAreNamed_data();
  void slicesAreNamed();
  void legendFollowsTheSlice();
  void labelsStayClear_data();
  void labelsStayClear();
  void anExactZeroResidualIsMarked();
  void pictureTextsAreWholeAndApart_data();
  void pictureTextsAreWholeAndApart();
};

void PlotLearnerTest::slicesAreNamed_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<int>("across");
  QTest::addColumn<int>("up");
  QTest::addColumn<QString>("fixedBox");   // a start box to type into first, "" for none
  QTest::addColumn<QString>("fixedText");  // what it gets
  QTest::addColumn<QString>("slice");      // the slice's name
  QTest::addColumn<QString>("off");        // each root's distance, "" on the slice
  QTest::newRow("four, X across Y") << 4 << 1 << 2 << "" << "" << "Z = 1, W = 2" << "1 off the slice";
  QTest::newRow("four, Z across Y") << 4 << 3 << 2 << "" << "" << "X = 1, W = 2" << "";
  QTest::newRow("four, W moved") << 4 << 1 << 2 << "W" << "1.0" << "Z = 1, W = 1" << "";
  QTest::newRow("three, on the slice") << 3 << 1 << 2 << "" << "" << "Z = 1" << "";
  QTest::newRow("three, off it") << 3 << 1 << 2 << "Z" << "0.5" << "Z = 0.5" << "0.5 off the slice";
  QTest::newRow("three, Y up X") << 3 << 3 << 1 << "" << "" << "Y = 2" << "1 off the slice";
}

void PlotLearnerTest::slicesAreNamed() {
  QFETCH(int, n);
  QFETCH(int, across);
  QFETCH(int, up);
  QFETCH(QString, fixedBox);
  QFETCH(QString, fixedText);
  QFETCH(QString, slice);
  QFETCH(QString, off);
  Program p;
  QVERIFY(p.Start());
  QTemporaryDir dir;
  QVERIFY(LoadCase(p, dir, QString::number(n), n == 4 ? kFourRows : kThreeRows));
  if (fixedBox == "W") TypeInto(p.ui.WEdt, fixedText);
  if (fixedBox == "Z") TypeInto(p.ui.ZEdt, fixedText);
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot);
  ChooseAxes(plot, across, up);
  QVERIFY(Settled(plot));
  // The caption under the picture (the slice after the case's lines, before
  // the map's statistics), and the plane's own heading.
  QStringList caption = plot->Caption();
  caption.resize(caption.size() - plot::StatisticsTexts(plot->Scene()).size());
  QCOMPARE(caption.last(), "Slice: " + slice);
  const QByteArray svg = plot::PictureFileBytes(plot->Picture(), plot::PictureFormat::Svg, QSize());
  const QStringList texts = SvgTexts(svg);
  QVERIFY2(texts.contains("Slice: " + slice), qPrintable(texts.join(" | ")));
  // The status line under the pointer.
  plot::TPlaneCanvas* canvas = PlotUi(plot).Canvas;
  const QPoint at = canvas->PixelOf(0.5, 0.25).toPoint();
  QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  QVERIFY2(PlotUi(plot).StatusLbl->text().contains("  (slice " + slice + ")   f1 = "),
           qPrintable(PlotUi(plot).StatusLbl->text()));
  // The roots, each on the slice or as far off as the start's fixed values.
  QVERIFY(!plot->Scene().roots.empty());
  for (const plot::SceneRoot& root : plot->Scene().roots) {
    const bool reachable = off.isEmpty() ? !root.offSlice : root.offSliceText == off;
    if (!reachable) {
      // From a slice some roots off it are reached too; theirs say so.
      QVERIFY2(root.offSlice && root.offSliceText.endsWith(" off the slice"), qPrintable(root.coordinates));
      continue;
    }
    QCOMPARE(root.offSlice, !off.isEmpty());
    if (root.offSlice)
      QVERIFY2(texts.join("\n").contains(root.offSliceText), qPrintable(texts.join(" | ")));
  }
  // Roots print with the digits that name them, not Solve's twelve decimals.
  for (const plot::SceneRoot& root : plot->Scene().roots)
    QVERIFY2(!root.coordinates.contains("1.000"), qPrintable(root.coordinates));
}

// What the legend last painted: whether any root it showed was off the slice.
class LegendWatch : public QObject {
 public:
  explicit LegendWatch(const TPlotWindow* plot) : plot_(plot) {}
  int paints = 0;
  bool anyOff = true;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    ++paints;
    anyOff = false;
    for (const plot::SceneRoot& root : plot_->Scene().roots) anyOff = anyOff || root.offSlice;
    return false;
  }

 private:
  const TPlotWindow* plot_;
};

void PlotLearnerTest::legendFollowsTheSlice() {
  Program p;
  QVERIFY(p.Start());
  QTemporaryDir dir;
  QVERIFY(LoadCase(p, dir, "4", kFourRows));
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QVERIFY(!plot->Scene().roots.empty());
  for (const plot::SceneRoot& root : plot->Scene().roots) QVERIFY(root.offSlice);
  // Four coordinates at Solve's twelve decimals: the panel wraps them at
  // its width rather than hiding them behind a scroll bar.
  plot->resize(1000, 700);
  QTest::qWait(50);
  QVERIFY(PlotUi(plot).StepPanel->toPlainText().contains("1.000000000000"));
  // The longest line is wider than the panel.
  int widest = 0;
  for (const QString& line : PlotUi(plot).StepPanel->toPlainText().split('\n'))
    widest = std::max(widest, PlotUi(plot).StepPanel->fontMetrics().horizontalAdvance(line));
  QVERIFY2(widest > PlotUi(plot).StepPanel->viewport()->width(), qPrintable(QString::number(widest)));
  QCOMPARE(PlotUi(plot).StepPanel->horizontalScrollBar()->maximum(), 0);
  LegendWatch watch(plot);
  PlotUi(plot).Legend->installEventFilter(&watch);
  // The slice moves onto the roots: the same roots, now on it, and the
  // legend is drawn again to say so.
  TypeInto(p.ui.WEdt, "1.0");
  QVERIFY(Settled(plot));
  for (const plot::SceneRoot& root : plot->Scene().roots) QVERIFY2(!root.offSlice, qPrintable(root.offSliceText));
  QTest::qWait(100);
  QVERIFY(watch.paints > 0);
  QVERIFY2(!watch.anyOff, "the legend still shows the roots off the slice");
  PlotUi(plot).Legend->removeEventFilter(&watch);
}

void PlotLearnerTest::labelsStayClear_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("rows");  // "default", "double root", "three"
  QTest::addColumn<int>("step");      // -1 the whole path
  QTest::addColumn<QSize>("size");
  QTest::newRow("default") << 2 << "default" << -1 << QSize(1000, 700);
  QTest::newRow("default, step 1") << 2 << "default" << 1 << QSize(1000, 700);
  QTest::newRow("default, step 4") << 2 << "default" << 4 << QSize(1000, 700);
  QTest::newRow("default, small") << 2 << "default" << -1 << QSize(780, 520);
  // A double root: the iterates creep up on it, dozens of them, and the
  // residuals fall slowly to the tolerance.
  QTest::newRow("double root") << 1 << "double root" << -1 << QSize(1000, 700);
  QTest::newRow("double root, step 20") << 1 << "double root" << 20 << QSize(1000, 700);
  QTest::newRow("slice") << 3 << "three" << -1 << QSize(1000, 700);
}

void PlotLearnerTest::labelsStayClear() {
  QFETCH(int, n);
  QFETCH(QString, rows);
  QFETCH(int, step);
  QFETCH(QSize, size);
  Program p;
  QVERIFY(p.Start());
  QTemporaryDir dir;
  if (rows == "double root") {
    // (X - 1)^2 from X = 3: the distance halves each step.
    QVERIFY(LoadCase(p, dir, "1", {{"1", "-2", "1"}}, "100", "1E-15"));
    TypeInto(p.ui.Xedt, "3");
  } else if (rows == "three") {
    QVERIFY(LoadCase(p, dir, "3", kThreeRows));
  }
  QCOMPARE(p.ui.NbrVar->text(), QString::number(n));
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot);
  plot->resize(size);
  QVERIFY(Settled(plot));
  if (step >= 0) {
    QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);
    for (int k = 0; k < step; ++k) QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton);
    QCOMPARE(plot->Scene().step, step);
  }
  const plot::TPlaneCanvas* canvas = PlotUi(plot).Canvas;
  const QRectF canvasRect(canvas->rect());
  const std::vector<plot::PlacedLabel> plane =
      plot::PlaneLabels(canvasRect, plot->Scene(), canvas->View(), canvas->font());
  QVERIFY(!plane.empty());
  const QString planeFault = LayoutFault(plane, canvas->Area());
  QVERIFY2(planeFault.isEmpty(), qPrintable(planeFault));
  // Every root keeps its number, whatever crowds it.
  for (const plot::SceneRoot& root : plot->Scene().roots)
    QVERIFY(std::any_of(plane.begin(), plane.end(),
                        [&](const plot::PlacedLabel& l) { return l.text == QString::number(root.number); }));
  // The start keeps its 0.
  QVERIFY(std::any_of(plane.begin(), plane.end(), [](const plot::PlacedLabel& l) { return l.text == "0"; }));

  const plot::TConvergenceCanvas* convergence = PlotUi(plot).Convergence;
  std::vector<QRectF> points;
  const std::vector<plot::PlacedLabel> labels =
      plot::ConvergenceLabels(QRectF(convergence->rect()), plot->Scene(), convergence->font(), &points);
  const QString fault = LayoutFault(labels, QRectF(convergence->rect()));
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  for (const plot::PlacedLabel& label : labels)
    for (const QRectF& point : points)
      QVERIFY2(!Overlap(label.box, point), qPrintable(label.text + " covers a point"));
}

void PlotLearnerTest::anExactZeroResidualIsMarked() {
  Program p;
  QVERIFY(p.Start());
  // X^2 - 4 from X = 2: the first residual is exactly 0.
  TypeInto(p.ui.NbrVar, "1");
  TypeInto(p.ui.Xedt, "2");
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  const plot::ConvergenceSeries series = plot::ConvergenceSeriesOf(plot->Scene());
  QCOMPARE(series.points.size(), std::size_t{1});
  QVERIFY(series.exactZero.at(0));
  const plot::TConvergenceCanvas* convergence = PlotUi(plot).Convergence;
  const std::vector<plot::PlacedLabel> labels =
      plot::ConvergenceLabels(QRectF(convergence->rect()), plot->Scene(), convergence->font());
  QVERIFY(std::any_of(labels.begin(), labels.end(), [](const plot::PlacedLabel& l) { return l.text == "exactly 0"; }));
  // A residual that is not zero is never called zero.
  TypeInto(p.ui.Xedt, "3");
  QVERIFY(Settled(plot));
  const plot::ConvergenceSeries moved = plot::ConvergenceSeriesOf(plot->Scene());
  QVERIFY(std::none_of(moved.exactZero.begin(), moved.exactZero.end(), [](bool z) { return z; }));
  const std::vector<plot::PlacedLabel> none =
      plot::ConvergenceLabels(QRectF(convergence->rect()), plot->Scene(), convergence->font());
  QVERIFY(std::none_of(none.begin(), none.end(), [](const plot::PlacedLabel& l) { return l.text == "exactly 0"; }));
}

void PlotLearnerTest::pictureTextsAreWholeAndApart_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<bool>("zoomed");  // zoomed in as far as it goes, far from the origin
  for (const int n : {2, 4})
    for (const QSize size : {QSize(640, 480), QSize(1024, 768), QSize(1600, 1000), QSize(10000, 10000)})
      QTest::addRow("%d variables, %dx%d", n, size.width(), size.height()) << n << size << false;
  for (const QSize size : {QSize(640, 480), QSize(1600, 1000)})
    QTest::addRow("zoomed in, %dx%d", size.width(), size.height()) << 2 << size << true;
}

void PlotLearnerTest::pictureTextsAreWholeAndApart() {
  QFETCH(int, n);
  QFETCH(QSize, size);
  QFETCH(bool, zoomed);
  Program p;
  QVERIFY(p.Start());
  QTemporaryDir dir;
  if (n == 4) QVERIFY(LoadCase(p, dir, "4", kFourRows));
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot::Picture picture = plot->Picture();
  if (zoomed) {
    // Where the tick labels would need seventeen characters and more.
    const double x = -1.93117804762658, y = -3.01983914209117;
    const double w = plot::NarrowestWidth(x), h = plot::NarrowestWidth(y);
    picture.rect = {x - w, x + w, y - h, y + h};
  }
  auto record = [&](QSize at) {
    TextRecorder recorder(at);
    QPainter painter(&recorder);
    plot::PaintPicture(painter, QRectF(QPointF(0, 0), QSizeF(at)), *picture.scene, picture.rect, picture.caption,
                       picture.palette, picture.font);
    painter.end();
    return recorder.Texts();
  };
  const std::vector<DrawnText> texts = record(size);
  QVERIFY(!texts.empty());
  const QRectF image(QPointF(0, 0), QSizeF(size));
  QString joined;
  for (std::size_t a = 0; a < texts.size(); ++a) {
    joined += texts[a].text + " ";
    QVERIFY2(image.adjusted(-0.5, -0.5, 0.5, 0.5).contains(texts[a].box),
             qPrintable(texts[a].text + " is cut by the picture's edge"));
    for (std::size_t b = a + 1; b < texts.size(); ++b)
      QVERIFY2(!Overlap(texts[a].box.adjusted(1, 1, -1, -1), texts[b].box.adjusted(1, 1, -1, -1)),
               qPrintable(texts[a].text + " over " + texts[b].text));
  }
  if (zoomed) {
    // The axes name the base their labels count from, sign and digits whole.
    QVERIFY2(joined.contains("X + 1.93117804762") && joined.contains("Y + 3.01983914209"), qPrintable(joined));
  }
  // Every root's coordinates, whole, in the legend.
  for (const plot::SceneRoot& root : plot->Scene().roots)
    for (const QString& part : root.coordinates.split(' '))
      QVERIFY2(joined.contains(part), qPrintable(part + " is missing from: " + joined));
  // A large picture's text grows with it, as the picture of 1600 x 1000
  // scaled up.
  if (size.width() >= 3200) {
    const std::vector<DrawnText> plain = record(QSize(1600, 1000));
    const double scale = std::min(size.width() / 1600.0, size.height() / 1000.0);
    QVERIFY(!plain.empty());
    QVERIFY2(std::fabs(texts.front().box.height() / plain.front().box.height() - scale) < 0.1,
             qPrintable(QString::number(texts.front().box.height())));
  }
}

QTEST_MAIN(PlotLearnerTest)
#include "plot_learner_test.moc"
