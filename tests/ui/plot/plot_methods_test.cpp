// The plot window's Method choice and Compare, driven as a user drives them
// on the offscreen platform: the factor lambda and its check, the map, the
// path and the steps by each method, the line search's tries on the plane,
// and Compare's two halves in one view with one numbering of the roots.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/QuietSolve.h"
#include "numeric/MethodSolve.h"
#include "plane/BasinMap.h"
#include "plane/Plane.h"
#include "plane/PlotTexts.h"
#include "rtl/LineList.h"
#include "ui/FakeServices.h"
#include "ui/WindowDriver.h"
#include "ui/plot/MethodControls.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotDrawing.h"
#include "ui/plot/PlotPalette.h"
#include "ui/plot/PlotWindow.h"
#include "ui/plot/PlotWindowDriver.h"

namespace {

template <class Control>
Control* Find(TPlotWindow* plot, const char* name) {
  auto* control = plot->findChild<Control*>(QString::fromLatin1(name));
  if (control == nullptr) qFatal("the plot window has no control %s", name);
  return control;
}

QComboBox* MethodBox(TPlotWindow* plot) { return Find<QComboBox>(plot, "MethodBox"); }
QLineEdit* LambdaEdt(TPlotWindow* plot) { return Find<QLineEdit>(plot, "LambdaEdt"); }
QCheckBox* CompareBox(TPlotWindow* plot) { return Find<QCheckBox>(plot, "CompareBox"); }

// The method box's entry `index` chosen with the keyboard, as a user does.
void ChooseMethod(TPlotWindow* plot, int index) {
  QComboBox* box = MethodBox(plot);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Home);
  for (int k = 0; k < index; ++k) QTest::keyClick(box, Qt::Key_Down);
}

const SolveMethod kMethods[] = {{MethodKind::Newton}, {MethodKind::Damped, 0.5L}, {MethodKind::LineSearch},
                                {MethodKind::Broyden}};

// The snapshot of the case the plot window shows, as the main window holds it.
QuadraticSnapshot CaseSystem(const TPlotWindow* plot) { return plot->Scene().map->system; }

// The map of `map`'s request by plain Newton-Raphson, in one pass.
plane::BasinMap NewtonMapLike(const plane::BasinMap& map) {
  plane::BasinRequest request;
  request.system = map.system;
  request.slice = map.slice;
  request.rect = map.rect;
  request.width = map.width;
  request.height = map.height;
  request.maxIter = map.limit;
  request.tol = map.tol;
  return plane::ComputeBasinMap(request, 2);
}

struct TraceLines : rtl::LineList {
  QStringList lines;
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())); }
};

bool Vermillion(QRgb c) {
  return std::abs(qRed(c) - 213) < 30 && std::abs(qGreen(c) - 94) < 30 && std::abs(qBlue(c) - 0) < 40;
}

bool VermillionNear(const QImage& image, QPoint at, int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      if (image.rect().contains(p) && Vermillion(image.pixel(p))) return true;
    }
  return false;
}

}  // namespace

class PlotMethodsTest : public QObject {
  Q_OBJECT

 private slots:
  void dampingTextIsChecked_data();
  void dampingTextIsChecked();
  void aBadLambdaIsSaidAndTheLastGoodOneKept();
  void theMethodDrivesTheMapThePathAndTheSteps_data();
  void theMethodDrivesTheMapThePathAndTheSteps();
  void broydensMatrixUnderItsOneTitle();
  void theLineSearchDrawsItsTries();
  void compareSharesOneViewAndOneNumbering();
  void compareMovesBothHalvesAsOne();
};

void PlotMethodsTest::dampingTextIsChecked_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("taken");
  QTest::addColumn<double>("lambda");
  QTest::addColumn<QString>("problem");
  const QString rule = QStringLiteral("lambda must be a number greater than 0 and at most 1");
  QTest::newRow("a half") << "0.5" << true << 0.5 << QString();
  QTest::newRow("one") << "1" << true << 1.0 << QString();
  QTest::newRow("tiny") << "1e-3" << true << 0.001 << QString();
  QTest::newRow("blanks around") << " 0.25 " << true << 0.25 << QString();
  QTest::newRow("zero") << "0" << false << 0.0 << rule + ", not \"0\"";
  QTest::newRow("negative") << "-0.5" << false << 0.0 << rule + ", not \"-0.5\"";
  QTest::newRow("above one") << "1.0001" << false << 0.0 << rule + ", not \"1.0001\"";
  QTest::newRow("no number") << "half" << false << 0.0 << rule + ", not \"half\"";
  QTest::newRow("not a number") << "nan" << false << 0.0 << rule + ", not \"nan\"";
  QTest::newRow("empty") << "" << false << 0.0 << rule;
  QTest::newRow("a comma") << "0,5" << false << 0.0 << rule + ", not \"0,5\"";
}

void PlotMethodsTest::dampingTextIsChecked() {
  QFETCH(QString, text);
  QFETCH(bool, taken);
  QFETCH(double, lambda);
  QFETCH(QString, problem);
  const plot::DampingText read = plot::ReadDamping(text);
  QCOMPARE(read.lambda.has_value(), taken);
  if (taken) QCOMPARE(static_cast<double>(*read.lambda), lambda);
  QCOMPARE(read.problem, problem);
}

void PlotMethodsTest::aBadLambdaIsSaidAndTheLastGoodOneKept() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  // Newton-Raphson takes no factor: the box waits for damped Newton.
  QVERIFY(!LambdaEdt(plot)->isEnabled());
  ChooseMethod(plot, 1);
  QVERIFY(LambdaEdt(plot)->isEnabled());
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().map->method, (SolveMethod{MethodKind::Damped, 0.5L}));
  TypeInto(LambdaEdt(plot), "0.25");
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().map->method, (SolveMethod{MethodKind::Damped, 0.25L}));
  QCOMPARE(plot->Scene().records.method, (SolveMethod{MethodKind::Damped, 0.25L}));
  for (const QString& bad : {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("x")}) {
    TypeInto(LambdaEdt(plot), bad);
    QVERIFY(Settled(plot));
    QCOMPARE(PlotUi(plot).StatusLbl->text(),
             QStringLiteral("lambda must be a number greater than 0 and at most 1, not \"%1\": the picture keeps "
                            "lambda = 0.25")
                 .arg(bad));
    QCOMPARE(LambdaEdt(plot)->toolTip(), PlotUi(plot).StatusLbl->text());
    // The picture is of the last factor taken, and says which.
    QCOMPARE(plot->Scene().map->method.lambda, 0.25L);
    QVERIFY(plot->Caption().contains(QStringLiteral("Method: Damped Newton, lambda = 0.25")));
  }
  TypeInto(LambdaEdt(plot), "1");
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().map->method.lambda, 1.0L);
  QVERIFY(LambdaEdt(plot)->styleSheet().isEmpty());
  // lambda = 1 is Newton's map, cell for cell.
  const plane::BasinMap newton = NewtonMapLike(*plot->Scene().map);
  QVERIFY(std::memcmp(newton.cells.data(), plot->Scene().map->cells.data(),
                      newton.cells.size() * sizeof(plane::BasinCell)) == 0);
}

void PlotMethodsTest::theMethodDrivesTheMapThePathAndTheSteps_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("x");
  QTest::addColumn<QString>("y");
  QTest::newRow("Newton-Raphson") << 0 << "1" << "2";
  QTest::newRow("damped Newton") << 1 << "1" << "2";
  QTest::newRow("line search, stalls") << 2 << "0.5" << "-1.5";
  QTest::newRow("line search") << 2 << "3" << "-0.4";
  QTest::newRow("Broyden") << 3 << "-2" << "3";
}

void PlotMethodsTest::theMethodDrivesTheMapThePathAndTheSteps() {
  QFETCH(int, index);
  QFETCH(QString, x);
  QFETCH(QString, y);
  const SolveMethod method = kMethods[index];
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.MaxiterEdt, "40");
  TypeInto(p.ui.Xedt, x);
  TypeInto(p.ui.YEdt, y);
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  ChooseMethod(plot, index);
  QVERIFY(Settled(plot));
  const plot::PlotScene& scene = plot->Scene();
  QCOMPARE(scene.map->method, method);
  QCOMPARE(scene.method, method);
  // The path is the command line's solve by the method from the start.
  TVector start;
  start[1] = x.toDouble();
  start[2] = y.toDouble();
  const QuadraticSnapshot system = CaseSystem(plot);
  TVector end = start;
  NewtonRun run;
  {
    const ThreadSnapshot evaluated(system);
    MethodMulti(2, 40, end, 0.0001L, method, nullptr, EvalThreadSnapshot, ResidualsThreadSnapshot, run);
  }
  QCOMPARE(scene.records.method, method);
  QCOMPARE(scene.records.outcome, run.outcome);
  QCOMPARE(scene.records.iterations, run.iterations);
  QVERIFY(scene.records.finalX[1] == end[1] && scene.records.finalX[2] == end[2]);
  // Map cells are that solve from their centres.
  const plane::BasinMap& map = *scene.map;
  for (const auto& [i, j] : {std::pair{0, 0}, {map.width / 3, map.height / 2}, {map.width - 1, map.height / 5},
                             {map.width / 2, map.height - 1}}) {
    const TVector at = plane::SlicePoint(map.slice, plane::CellCentre(map.rect.umin, map.rect.umax, map.width, i),
                                         plane::CellCentre(map.rect.vmin, map.rect.vmax, map.height, j));
    TVector cellEnd = at;
    NewtonRun cellRun;
    {
      const ThreadSnapshot evaluated(system);
      MethodMulti(2, map.limit, cellEnd, map.tol, method, nullptr, EvalThreadSnapshot, ResidualsThreadSnapshot,
                  cellRun);
    }
    QCOMPARE(map.At(i, j).outcome, cellRun.outcome);
    QCOMPARE(static_cast<int>(map.At(i, j).iterations), cellRun.iterations);
  }
}

void PlotMethodsTest::broydensMatrixUnderItsOneTitle() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  ChooseMethod(plot, 3);
  QVERIFY(Settled(plot));
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);
  QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton);
  QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton);
  const QStringList panel = PlotUi(plot).StepPanel->toPlainText().split(QLatin1Char('\n'));
  QCOMPARE(panel.first(), QStringLiteral("Iteration 2"));
  QVERIFY(panel.contains(QString::fromLatin1(kBroydenMatrixTitle)));
  QVERIFY(panel.contains(QStringLiteral("Inverse Broyden matrix")));
  QVERIFY(!panel.contains(QStringLiteral("Jacobian")));
  // The rows under the title are the trace's.
  TraceLines trace;
  TVector x;
  x[1] = 1;
  x[2] = 2;
  NewtonRun run;
  const QuadraticSnapshot system = CaseSystem(plot);
  {
    const ThreadSnapshot evaluated(system);
    MethodMulti(2, 10, x, 0.0001L, {MethodKind::Broyden}, &trace, EvalThreadSnapshot, ResidualsThreadSnapshot, run);
  }
  const int second = static_cast<int>(trace.lines.indexOf(QStringLiteral("Iteration 2")));
  const int title = static_cast<int>(trace.lines.indexOf(QString::fromLatin1(kBroydenMatrixTitle), second));
  QVERIFY(second >= 0 && title > second);
  const int shown = static_cast<int>(panel.indexOf(QString::fromLatin1(kBroydenMatrixTitle)));
  QCOMPARE(panel.mid(shown, 3), trace.lines.mid(title, 3));
}

void PlotMethodsTest::theLineSearchDrawsItsTries() {
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.Xedt, "0.5");
  TypeInto(p.ui.YEdt, "-1.5");
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  for (QCheckBox* box : {PlotUi(plot).BasinsBox, PlotUi(plot).CurvesBox, PlotUi(plot).DetBox, PlotUi(plot).RootsBox})
    box->setChecked(false);
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);
  QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton);
  // Newton-Raphson tries nothing: nothing of the tries' colour.
  const QImage newton = PlotUi(plot).Canvas->grab().toImage();
  bool any = false;
  for (int yy = 0; yy < newton.height() && !any; ++yy)
    for (int xx = 0; xx < newton.width() && !any; ++xx) any = Vermillion(newton.pixel(xx, yy));
  QVERIFY(!any);

  ChooseMethod(plot, 2);
  QVERIFY(Settled(plot));
  const IterationRecords& r = plot->Scene().records;
  QCOMPARE(plot->Scene().step, 1);
  QVERIFY(r.TryCount(0) >= 2);
  const QImage image = PlotUi(plot).Canvas->grab().toImage();
  for (int t = 0; t < r.TryCount(0); ++t) {
    const LineSearchTry tried = r.Try(0, t);
    const QPoint at = PlotUi(plot).Canvas->PixelOf(static_cast<double>(tried.X[1]), static_cast<double>(tried.X[2]))
                          .toPoint();
    if (!PlotUi(plot).Canvas->Area().contains(at)) continue;
    QVERIFY2(VermillionNear(image, at, 7), qPrintable(QStringLiteral("try %1").arg(t)));
  }
  // The one accepted is the one the panel and the next iterate show.
  const QStringList panel = PlotUi(plot).StepPanel->toPlainText().split(QLatin1Char('\n'));
  int accepted = -1;
  for (int k = 0; k < panel.size(); ++k)
    if (panel[k].endsWith(QStringLiteral("  accepted"))) accepted = k;
  QVERIFY(accepted >= 0);
  QVERIFY(panel[accepted].startsWith(
      QStringLiteral("lambda %1:").arg(QString::fromStdString(plane::ShortNumber(r.StepFactor(0))))));
  QCOMPARE(r.Try(0, r.Halvings(0)).X[1], r.X(1, 1));
  QCOMPARE(r.Try(0, r.Halvings(0)).X[2], r.X(1, 2));
}

void PlotMethodsTest::compareSharesOneViewAndOneNumbering() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  ChooseMethod(plot, 3);
  QTest::mouseClick(CompareBox(plot), Qt::LeftButton);
  QVERIFY(Settled(plot));
  const plot::PlotScene& scene = plot->Scene();
  QVERIFY(scene.compare && scene.compare->map);
  const plane::BasinMap& left = *scene.compare->map;
  const plane::BasinMap& right = *scene.map;
  QCOMPARE(left.method, SolveMethod{});
  QCOMPARE(right.method, (SolveMethod{MethodKind::Broyden}));
  // One view: the same rectangle, of the same cells.
  QVERIFY(left.rect.umin == right.rect.umin && left.rect.umax == right.rect.umax &&
          left.rect.vmin == right.rect.vmin && left.rect.vmax == right.rect.vmax);
  QCOMPARE(left.width, right.width);
  QCOMPARE(left.height, right.height);
  // The left half is Newton's map bit for bit, and painted as it.
  const plane::BasinMap newton = NewtonMapLike(left);
  QVERIFY(std::memcmp(newton.cells.data(), left.cells.data(), newton.cells.size() * sizeof(plane::BasinCell)) == 0);
  QCOMPARE(scene.compare->mapImage, plot::BasinImage(newton, scene.compare->rootNumbers));
  // One numbering: the same number is the same root on both sides, and the
  // legend lists every root of either side.
  int bothSolved = 0;
  for (std::size_t c = 0; c < left.cells.size(); ++c) {
    const plane::BasinCell& a = left.cells[c];
    const plane::BasinCell& b = right.cells[c];
    if (a.root >= left.roots.size() || b.root >= right.roots.size()) continue;
    ++bothSolved;
    const bool same = plane::SameRoot(2, left.roots[a.root].X, right.roots[b.root].X, plane::kPolishTolerance);
    QCOMPARE(scene.compare->rootNumbers[a.root] == scene.rootNumbers[b.root], same);
  }
  QVERIFY(bothSolved > 1000);
  for (const int number : scene.compare->rootNumbers) {
    bool listed = false;
    for (const plot::SceneRoot& root : scene.roots) listed = listed || root.number == number;
    QVERIFY(listed);
  }
  QVERIFY(plot->Caption().contains(QStringLiteral("Compare: Newton-Raphson on the left, Broyden's method on the right")));
  // The left half's path and convergence figures are Newton-Raphson's from the start.
  TVector start;
  start[1] = 1;
  start[2] = 2;
  const IterationRecords newtonPath = plane::RecordSnapshotIterations(left.system, start, 10, 0.0001L);
  QCOMPARE(scene.compare->records.method, SolveMethod{});
  QCOMPARE(scene.compare->records.iterations, newtonPath.iterations);
  QCOMPARE(scene.compare->path.size(), static_cast<std::size_t>(newtonPath.Count() + 1));
  QCOMPARE(scene.compare->figures.size(), static_cast<std::size_t>(newtonPath.Count()));
  QCOMPARE(scene.compare->figures.back().residualMax, ConvergenceFigures(newtonPath).back().residualMax);
  QCOMPARE(scene.records.method, (SolveMethod{MethodKind::Broyden}));

  // Off again: one plane, the method's map alone.
  QTest::mouseClick(CompareBox(plot), Qt::LeftButton);
  QVERIFY(Settled(plot));
  QVERIFY(!plot->Scene().compare);
  QVERIFY(!PlotUi(plot).Canvas->Split());
  QVERIFY(plot->Caption().contains(QStringLiteral("Method: Broyden's method")));
  QVERIFY(plot->Caption().filter(QStringLiteral("Compare: ")).isEmpty());
}

void PlotMethodsTest::compareMovesBothHalvesAsOne() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  ChooseMethod(plot, 2);
  QTest::mouseClick(CompareBox(plot), Qt::LeftButton);
  QVERIFY(Settled(plot));
  plot::TPlaneCanvas* canvas = PlotUi(plot).Canvas;
  double offset = canvas->width() / 2.0;
  // The wheel over the right half zooms about the point under it.
  const QPoint at = (canvas->PixelOf(1.5, 1.3) + QPointF(offset, 0)).toPoint();
  const double width = canvas->View().Rect().Width();
  QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &wheel);
  QVERIFY(std::fabs(canvas->View().Rect().Width() - width / 1.44) < 1e-9);
  const QPointF still = canvas->PixelOf(1.5, 1.3) + QPointF(offset, 0);
  QVERIFY(std::fabs(still.x() - at.x()) < 1.5 && std::fabs(still.y() - at.y()) < 1.5);
  QVERIFY(Settled(plot));
  const auto sameRect = [](const plane::PlaneRect& a, const plane::PlaneRect& b) {
    return a.umin == b.umin && a.umax == b.umax && a.vmin == b.vmin && a.vmax == b.vmax;
  };
  QVERIFY(sameRect(plot->Scene().map->rect, plot->Scene().compare->map->rect));
  QCOMPARE(static_cast<double>(plot->Scene().map->rect.umax - plot->Scene().map->rect.umin),
           canvas->View().Rect().Width());
  // Fit acts on both.
  QTest::mouseClick(PlotUi(plot).FitBtn, Qt::LeftButton);
  QVERIFY(Settled(plot));
  QVERIFY(sameRect(plot->Scene().map->rect, plot->Scene().compare->map->rect));
  // The crosshair stands at one point of both halves: with the maps and the
  // paths off, the two planes are drawn pixel for pixel alike.
  PlotUi(plot).BasinsBox->setChecked(false);
  PlotUi(plot).PathBox->setChecked(false);
  canvas->setFocus();
  QTest::keyClick(canvas, Qt::Key_Left);
  QTest::keyClick(canvas, Qt::Key_Up);
  QVERIFY(plot->Scene().crosshair.has_value());
  // Halves of whole pixels, so that the two can be compared pixel for pixel.
  if (canvas->width() % 2 != 0) {
    plot->resize(plot->width() + 1, plot->height());
    QVERIFY(QTest::qWaitFor([canvas] { return canvas->width() % 2 == 0; }, 5000));
    QVERIFY(Settled(plot));
  }
  const QRectF leftArea = canvas->Area();
  offset = canvas->width() / 2.0;
  const QImage image = canvas->grab().toImage();
  const QRect a = leftArea.toAlignedRect().adjusted(1, 1, -1, -1);
  QVERIFY(offset == std::floor(offset));
  const QImage leftPlane = image.copy(a), rightPlane = image.copy(a.translated(static_cast<int>(offset), 0));
  // Alike but for the rasteriser's rounding of a few antialiased edges: at
  // some plane sizes a root label's edge, a few levels of 255 apart, over
  // dozens of pixels; a line or a mark in one half only differs by far more.
  QCOMPARE(leftPlane.size(), rightPlane.size());
  const auto apart = [](QRgb p, QRgb q) {
    constexpr int kRounding = 16;
    return std::abs(qRed(p) - qRed(q)) > kRounding || std::abs(qGreen(p) - qGreen(q)) > kRounding ||
           std::abs(qBlue(p) - qBlue(q)) > kRounding;
  };
  int differing = 0;
  for (int yy = 0; yy < leftPlane.height(); ++yy)
    for (int xx = 0; xx < leftPlane.width(); ++xx) differing += apart(leftPlane.pixel(xx, yy), rightPlane.pixel(xx, yy));
  QVERIFY2(differing * 10000 < leftPlane.width() * leftPlane.height(), qPrintable(QString::number(differing)));
  // And the crosshair is in them: dark ink beside its centre.
  const QPointF centre = canvas->PixelOf(plot->Scene().crosshair->x, plot->Scene().crosshair->y);
  for (const int shift : {0, static_cast<int>(offset)}) {
    bool ink = false;
    for (int dy = -1; dy <= 1; ++dy)
      ink = ink || qGray(image.pixel(QPoint(static_cast<int>(centre.x()) + 6 + shift, static_cast<int>(centre.y()) + dy))) < 140;
    QVERIFY(ink);
  }
}

QTEST_MAIN(PlotMethodsTest)
#include "plot_methods_test.moc"
