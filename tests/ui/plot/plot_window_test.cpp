// The plot window driven as a user drives it, on the offscreen platform:
// the Plot... button, the window following the main window, clicks, keys,
// the step mode, the map's colours against Solve, and the exports.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include "model/EquationText.h"
#include "model/QuietSolve.h"
#include "model/SolveReport.h"
#include "plane/BasinMap.h"
#include "rtl/NumberText.h"
#include "ui/FakeServices.h"
#include "ui/NbrSpinEdit.h"
#include "ui/QtServices.h"
#include "ui/WindowDriver.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotPalette.h"
#include "ui/plot/PlotWindow.h"
#include "ui/plot/PlotWindowDriver.h"

namespace {

// The solution line Solve ends its report with.
QString LastLine(const Program& p) { return Lines(p.ui.Memo1).last(); }

}  // namespace

class PlotWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opensOnceAndRaises();
  void buttonClearOfTheCaseLabels();
  void closesWithTheMainWindow();
  void followsTheMainWindow();
  void followsALoadedCase();
  void readsTheBoxesAsSolveDoes_data();
  void readsTheBoxesAsSolveDoes();
  void clickSetsTheStartAndSolveAgrees();
  void crosshairKeysSetTheStart();
  void wheelZoomsAboutThePointerAndDragPans();
  void wheelStopsAtTheZoomLimits_data();
  void wheelStopsAtTheZoomLimits();
  void stepButtonsWalkTheTrace();
  void mapColoursAreTheRootsSolveReaches_data();
  void mapColoursAreTheRootsSolveReaches();
  void slicesOfFourVariables();
  void oneVariable();
  void layersSwitchOff();
  void followsTheDesktopPalette();
  void exportsValidFiles();
  void exportThroughTheDialogs();
  void copiesThePicture();
  void exportDialogAsksBeforeReplacing();
  void statusLineTellsWhatIsUnderThePointer();
  void capsAreSaid();
  void looseTolerancesKeepTheRootsApart_data();
  void looseTolerancesKeepTheRootsApart();
  void rootNumbersStayAcrossViews();
  void statusLineSolvesFromThePointItNames();
  void valuesBeyondADouble_data();
  void valuesBeyondADouble();
  void aLongPathNeverFreezesTheWindow();
};

void PlotWindowTest::opensOnceAndRaises() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot != nullptr);
  QCOMPARE(plot->windowTitle(), QStringLiteral("Plot of the method"));
  QVERIFY(plot->isWindow());
  QVERIFY(!plot->isModal());
  QVERIFY(Settled(plot));
  plot->close();
  // Closed, it follows nothing; opened again, it shows the case as it is now.
  TypeInto(p.ui.Xedt, "-2");
  QVERIFY(!plot->UpToDate());
  QTest::mouseClick(p.ui.PlotBtn, Qt::LeftButton);
  QCOMPARE(PlotWindowOf(p.form), plot);
  QVERIFY(plot->isVisible());
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().path.front().x, -2.0);
  // The main window's report is untouched by all of it.
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);

}

void PlotWindowTest::buttonClearOfTheCaseLabels() {
  Program p;
  QVERIFY(p.Start());
  p.ui.CurrentLbl->setText(QStringLiteral("Current case: ") + QString(120, QLatin1Char('w')) + ".ini");
  p.ui.DescLbl->setText(QString(400, QLatin1Char('W')));
  QApplication::processEvents();
  QVERIFY(p.ui.CurrentLbl->width() > 600);
  QCOMPARE(p.ui.PlotBtn->geometry(), QRect(816, 472, 75, 25));
  QVERIFY(!p.ui.PlotBtn->geometry().intersects(p.ui.CurrentLbl->geometry()));
  QVERIFY(!p.ui.PlotBtn->geometry().intersects(p.ui.DescLbl->geometry()));
  QVERIFY(!p.ui.PlotBtn->geometry().intersects(p.ui.SaveBtn->geometry()));
}

void PlotWindowTest::closesWithTheMainWindow() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot != nullptr);
  QVERIFY(p.form.close());
  // The plot object is still read here, so closing the main window hides it and does not delete
  // it.
  QVERIFY(!plot->isVisible());
}

void PlotWindowTest::followsTheMainWindow() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QCOMPARE(plot->Scene().n, 2);
  QCOMPARE(plot->Scene().roots.size(), 2u);
  QCOMPARE(plot->Scene().records.iterations, 5);

  // The start point.
  TypeInto(p.ui.Xedt, "-1");
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().path.front().x, -1.0);
  QVERIFY(plot->Scene().path.back().x < 0);

  // A coefficient: the circle of radius 3 moves the roots.
  EditCoefficients(p, {{1, 9, "-9"}});
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().roots.size(), 2u);
  QVERIFY(std::fabs(plot->Scene().roots[1].at.y - (std::sqrt(33.0) - 1) / 2) < 1e-3);

  // The count.
  TypeInto(p.ui.NbrVar, "3");
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().n, 3);
  QCOMPARE(PlotUi(plot).HAxisBox->count(), 3);
  QVERIFY(PlotUi(plot).HAxisBox->isEnabled());

  // The limit and the tolerance.
  TypeInto(p.ui.NbrVar, "2");
  TypeInto(p.ui.MaxiterEdt, "3");
  TypeInto(p.ui.MaxTolEdt, "1e-9");
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().maxIter, 3);
  QCOMPARE(plot->Scene().tolerance, 1e-9L);
  QCOMPARE(plot->Scene().map->limit, 3);
  QCOMPARE(plot->Scene().records.outcome, SolveOutcome::LimitReached);
}

void PlotWindowTest::followsALoadedCase() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QTemporaryDir dir;
  const QString path = dir.filePath("radius3.ini");
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // With two variables each equation has four coefficients and a constant. VarNbr1 and VarNbr3
  // belong to X^2 and Y^2, and VarNbr4 to Y, so the second equation is X^2 - Y - 1 = 0.
  file.write("[General]\r\nNbrVars=2\r\nMaxIter=7\r\nMaxTol=0.001\r\nDescription=Radius 3\r\n"
             "[Eq1]\r\nVarNbr1=1\r\nVarNbr2=0\r\nVarNbr3=1\r\nVarNbr4=0\r\nConstant=-9\r\n"
             "[Eq2]\r\nVarNbr1=1\r\nVarNbr2=0\r\nVarNbr3=0\r\nVarNbr4=-1\r\nConstant=-1\r\n");
  // Flushes the text to disk before the program opens the file.
  file.close();
  LoadThroughDialog(p, path);
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().maxIter, 7);
  QCOMPARE(plot->Scene().map->limit, 7);
  QCOMPARE(plot->Scene().tolerance, 0.001L);
  QCOMPARE(plot->Scene().roots.size(), 2u);
  // The file's tolerance of 0.001 is ten times the default, so the root is held only to 1e-2.
  QVERIFY(std::fabs(plot->Scene().roots[1].at.y - (std::sqrt(33.0) - 1) / 2) < 1e-2);
  // The caption's first line names the case by file and description; the equations follow, one to
  // a line.
  QVERIFY(plot->Caption().first().contains("radius3.ini"));
  QVERIFY(plot->Caption().first().contains("Radius 3"));
  QCOMPARE(plot->Caption().at(1), QStringLiteral("Eq 1: X^2 + Y^2 - 9.00 = 0"));
}

// The columns are the raw texts, because the way text turns into a number is what is tested:
// empty, not numeric, padded, with an exponent, and $A, which is 10 in Pascal's hexadecimal. There
// is no column for the expected result, as Solve's own report serves for that.
void PlotWindowTest::readsTheBoxesAsSolveDoes_data() {
  QTest::addColumn<QString>("x");
  QTest::addColumn<QString>("y");
  QTest::addColumn<QString>("limit");
  QTest::addColumn<QString>("tolerance");
  QTest::newRow("defaults") << "1.0" << "2.0" << "10" << "0.0001";
  QTest::newRow("no number in X") << "abc" << "2.0" << "10" << "0.0001";
  QTest::newRow("no number in Y") << "-1" << "" << "10" << "0.0001";
  QTest::newRow("limit with a blank") << "1.0" << "2.0" << "10 " << "0.0001";
  QTest::newRow("no tolerance") << "1.0" << "2.0" << "10" << "";
  QTest::newRow("blanks around X") << " 1.5 " << "2.0" << "10" << "0.0001";
  QTest::newRow("limit 2") << "1.0" << "2.0" << "2" << "0.0001";
  QTest::newRow("hex limit") << "1.0" << "2.0" << "$A" << "0.5";
  QTest::newRow("exponent") << "2E-1" << "1e0" << "10" << "1e-12";
}

void PlotWindowTest::readsTheBoxesAsSolveDoes() {
  QFETCH(QString, x);
  QFETCH(QString, y);
  QFETCH(QString, limit);
  QFETCH(QString, tolerance);
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot);
  p.ui.Xedt->setText(x);
  p.ui.YEdt->setText(y);
  p.ui.MaxiterEdt->setText(limit);
  p.ui.MaxTolEdt->setText(tolerance);
  QVERIFY(Settled(plot));
  QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton);
  const IterationRecords& r = plot->Scene().records;
  const QStringList lines = Lines(p.ui.Memo1);
  if (r.outcome == SolveOutcome::Solved) {
    QCOMPARE(lines[lines.size() - 3], QStringLiteral("Solved in %1 iterations").arg(r.iterations));
  } else if (r.iterations >= 2) {
    QCOMPARE(lines[lines.size() - 3], QStringLiteral("Residual tolerance not met in %1 iterations").arg(r.iterations));
  } else {
    QCOMPARE(lines.last(), QStringLiteral("Singular matrix prevents finding solution"));
    return;
  }
  QCOMPARE(LastLine(p), QString::fromStdString(SolutionLine(2, r.finalX.e, SolutionDecimals(plot->Scene().tolerance))));
}

void PlotWindowTest::clickSetsTheStartAndSolveAgrees() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  const struct {
    double u, v;
  } clicks[] = {{-2.5, 3.0}, {0.75, 0.3}, {2.0, -1.0}};
  for (const auto& c : clicks) {
    QTest::mouseClick(PlotUi(plot).Canvas, Qt::LeftButton, {}, PixelOf(plot, c.u, c.v));
    const double x = p.ui.Xedt->text().toDouble(), y = p.ui.YEdt->text().toDouble();
    // The value under the pointer, short as typed: within a pixel.
    QVERIFY2(std::fabs(x - c.u) <= PlotUi(plot).Canvas->View().PixelWidth(), qPrintable(p.ui.Xedt->text()));
    QVERIFY2(std::fabs(y - c.v) <= PlotUi(plot).Canvas->View().PixelHeight(), qPrintable(p.ui.YEdt->text()));
    QVERIFY(p.ui.Xedt->text().size() <= 6);
    QVERIFY(Settled(plot));
    QCOMPARE(plot->Scene().path.front().x, x);
    QCOMPARE(plot->Scene().path.front().y, y);
    QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton);
    const IterationRecords& r = plot->Scene().records;
    if (r.outcome == SolveOutcome::Singular && r.iterations < 2) {
      QCOMPARE(LastLine(p), QStringLiteral("Singular matrix prevents finding solution"));
    } else {
      QCOMPARE(LastLine(p), QString::fromStdString(SolutionLine(2, r.finalX.e, 4)));
    }
  }
  // A drag is no click: the boxes stay.
  const QString before = p.ui.Xedt->text();
  const QPoint from = PixelOf(plot, 1, 1);
  QTest::mousePress(PlotUi(plot).Canvas, Qt::LeftButton, {}, from);
  QTest::mouseMove(PlotUi(plot).Canvas, from + QPoint(30, 20));
  QTest::mouseRelease(PlotUi(plot).Canvas, Qt::LeftButton, {}, from + QPoint(30, 20));
  QCOMPARE(p.ui.Xedt->text(), before);
}

void PlotWindowTest::crosshairKeysSetTheStart() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  PlotUi(plot).Canvas->setFocus();
  QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_Right);
  QVERIFY(plot->Scene().crosshair.has_value());
  const plot::ViewPoint first = *plot->Scene().crosshair;
  QCOMPARE(first.y, 2.0);  // it appears at the start point and moves across
  QVERIFY(first.x > 1.0);
  for (int k = 0; k < 4; ++k) QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_Up);
  QVERIFY(plot->Scene().crosshair->y > 2.0);
  QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_Return);
  QVERIFY(!plot->Scene().crosshair.has_value());
  QVERIFY(std::fabs(p.ui.Xedt->text().toDouble() - first.x) <= PlotUi(plot).Canvas->View().PixelWidth());
  QVERIFY(p.ui.YEdt->text().toDouble() > 2.0);
}

void PlotWindowTest::wheelZoomsAboutThePointerAndDragPans() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  const QPoint at = PixelOf(plot, 1.5, 1.3);
  const double width = PlotUi(plot).Canvas->View().Rect().Width();
  QWheelEvent wheel(at, PlotUi(plot).Canvas->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(PlotUi(plot).Canvas, &wheel);
  QVERIFY(std::fabs(PlotUi(plot).Canvas->View().Rect().Width() - width / 1.44) < 1e-9);
  const QPointF still = PlotUi(plot).Canvas->PixelOf(1.5, 1.3);
  QVERIFY(std::fabs(still.x() - at.x()) < 1 && std::fabs(still.y() - at.y()) < 1);
  QVERIFY(Settled(plot));  // a new map for the new view
  QCOMPARE(static_cast<double>(plot->Scene().map->rect.umax - plot->Scene().map->rect.umin),
           PlotUi(plot).Canvas->View().Rect().Width());

  const plot::ViewRect before = PlotUi(plot).Canvas->View().Rect();
  QTest::mousePress(PlotUi(plot).Canvas, Qt::LeftButton, {}, at);
  QTest::mouseMove(PlotUi(plot).Canvas, at + QPoint(10, 0));
  QTest::mouseMove(PlotUi(plot).Canvas, at + QPoint(40, 0));
  QTest::mouseRelease(PlotUi(plot).Canvas, Qt::LeftButton, {}, at + QPoint(40, 0));
  QVERIFY(std::fabs((before.xmin - PlotUi(plot).Canvas->View().Rect().xmin) - 40 * PlotUi(plot).Canvas->View().PixelWidth()) < 1e-9);

  // Fit: the roots and the path in view again.
  QTest::mouseClick(PlotUi(plot).FitBtn, Qt::LeftButton);
  for (const plot::SceneRoot& root : plot->Scene().roots) QVERIFY(PlotUi(plot).Canvas->View().Rect().Contains(root.at.x, root.at.y));
  for (const plot::ViewPoint& point : plot->Scene().path) QVERIFY(PlotUi(plot).Canvas->View().Rect().Contains(point.x, point.y));
}

void PlotWindowTest::wheelStopsAtTheZoomLimits_data() {
  QTest::addColumn<int>("notches");
  QTest::addColumn<QString>("message");
  QTest::newRow("in, on the right root")
      << 10 << "Zoomed in as far as it goes: closer, the coordinates have no more digits";
  QTest::newRow("out") << -10 << "Zoomed out as far as it goes: wider, the picture's numbers overflow";
}

void PlotWindowTest::wheelStopsAtTheZoomLimits() {
  QFETCH(int, notches);
  QFETCH(QString, message);
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  const QPoint at = PixelOf(plot, 1.5175, 1.3028);
  const QPointF inArea = QPointF(at) - PlotUi(plot).Canvas->Area().topLeft();
  const double u = PlotUi(plot).Canvas->View().ToPlaneX(inArea.x()), v = PlotUi(plot).Canvas->View().ToPlaneY(inArea.y());
  // Far more turns than either limit needs; each is painted.
  for (int k = 0; k < 500 && PlotUi(plot).StatusLbl->text() != message; ++k) {
    QWheelEvent wheel(at, PlotUi(plot).Canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(PlotUi(plot).Canvas, &wheel);
    PlotUi(plot).Canvas->repaint();
  }
  QCOMPARE(PlotUi(plot).StatusLbl->text(), message);
  const plot::ViewRect r = PlotUi(plot).Canvas->View().Rect();
  // Another turn the same way leaves the view as it is.
  QWheelEvent again(at, PlotUi(plot).Canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(PlotUi(plot).Canvas, &again);
  QCOMPARE(PlotUi(plot).Canvas->View().Rect(), r);
  QVERIFY(std::isfinite(r.Width()) && std::isfinite(r.Height()));
  QVERIFY(r.Width() >= plot::NarrowestWidth(r.xmin / 2 + r.xmax / 2));
  QVERIFY(r.Width() <= plot::kWidestView);
  // Mapped and drawn at the limit, in the window and in an export.
  QVERIFY(Settled(plot));
  QCOMPARE(static_cast<double>(plot->Scene().map->rect.umin), r.xmin);
  QVERIFY(!plot->PictureImage(QSize(800, 500)).isNull());
  // The point under the pointer stays in view.
  QVERIFY(r.Contains(u, v));
  // A turn the other way zooms again, and the status line reads the point
  // under the pointer instead of the limit.
  QWheelEvent back(at, PlotUi(plot).Canvas->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(PlotUi(plot).Canvas, &back);
  QVERIFY(PlotUi(plot).Canvas->View().Rect() != r);
  QVERIFY2(PlotUi(plot).StatusLbl->text().startsWith(QStringLiteral("X = ")),
           qPrintable(PlotUi(plot).StatusLbl->text()));
}

void PlotWindowTest::stepButtonsWalkTheTrace() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  // The trace of the same solve, to read the panel against.
  QTest::mouseClick(p.ui.VerboseBox, Qt::LeftButton);
  QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton);
  const QStringList trace = Lines(p.ui.Memo1);

  QVERIFY(!PlotUi(plot).BackBtn->isEnabled());
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);
  QCOMPARE(plot->Scene().step, 0);
  QCOMPARE(PlotUi(plot).StepLbl->text(), QStringLiteral("Start"));
  QVERIFY(!PlotUi(plot).BackBtn->isEnabled());
  for (int k = 1; k <= 5; ++k) {
    QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton);
    QCOMPARE(plot->Scene().step, k);
    QCOMPARE(PlotUi(plot).StepLbl->text(), QStringLiteral("Iteration %1 of 5").arg(k));
    const QStringList panel = PlotUi(plot).StepPanel->toPlainText().split('\n');
    const qsizetype at = trace.indexOf(QStringLiteral("Iteration %1").arg(k));
    QVERIFY(at > 0);
    QCOMPARE(panel[0], trace[at]);
    QCOMPARE(panel[1], trace[at + 2]);  // "Current trial X,Y"
    QCOMPARE(panel[2], trace[at + 3]);  // the point
    QCOMPARE(panel[4], trace[at + 5]);  // the residuals
    QCOMPARE(panel[6], trace[at + 7]);  // the Jacobian's rows
    QCOMPARE(panel[7], trace[at + 8]);
    QCOMPARE(panel[9], trace[at + 10]);  // the inverse's rows
    QCOMPARE(panel[10], trace[at + 11]);
    QCOMPARE(panel[12], trace[at + 13]);  // the step
  }
  QVERIFY(!PlotUi(plot).NextBtn->isEnabled());
  QVERIFY(PlotUi(plot).StepPanel->toPlainText().contains("Solved in 5 iterations"));
  QTest::mouseClick(PlotUi(plot).BackBtn, Qt::LeftButton);
  QCOMPARE(plot->Scene().step, 4);
  // The keys: Home to the start, Page Down on, End to the last, Escape out.
  PlotUi(plot).Canvas->setFocus();
  QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_Home);
  QCOMPARE(plot->Scene().step, 0);
  QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_PageDown);
  QCOMPARE(plot->Scene().step, 1);
  QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_End);
  QCOMPARE(plot->Scene().step, 5);
  QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_PageUp);
  QCOMPARE(plot->Scene().step, 4);
  QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_Escape);
  QCOMPARE(plot->Scene().step, -1);
  QVERIFY(!PlotUi(plot).StepModeBox->isChecked());
}

void PlotWindowTest::mapColoursAreTheRootsSolveReaches_data() {
  // With n = 4 the test first rewrites equations 3 and 4 through the coefficient dialog.
  QTest::addColumn<int>("n");
  QTest::addColumn<QStringList>("starts");  // "X Y" each; Z and W stay 1 and 2
  QTest::newRow("circle and parabola") << 2 << QStringList{"1 2", "-1 2", "3 3", "-2.5 1", "2 -0.25", "-3 -3"};
  // Z^2 - 1 and W^2 - 1 join the first two: eight roots in four dimensions,
  // the two with Z = W = 1 reached from this slice.
  QTest::newRow("four variables") << 4 << QStringList{"1 2", "-1 2", "2.5 3.5", "-3 0.5", "1 -2"};
}

void PlotWindowTest::mapColoursAreTheRootsSolveReaches() {
  QFETCH(int, n);
  QFETCH(QStringList, starts);
  Program p;
  QVERIFY(p.Start());
  if (n == 4) {
    const std::vector<std::pair<int, int>> zero = {{3, 1}, {3, 3}, {3, 7}, {4, 1}, {4, 3}, {4, 5}};
    for (const auto& [row, column] : zero) p.Dialog().Coeffs[row][column].Edit->setText("0");
    p.Dialog().Coeffs[3][5].Edit->setText("1");
    p.Dialog().Coeffs[3][9].Edit->setText("-1");
    p.Dialog().Coeffs[4][7].Edit->setText("1");
    p.Dialog().Coeffs[4][9].Edit->setText("-1");
    p.Dialog().OKBtnClick();
    TypeInto(p.ui.NbrVar, "4");
  }
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QCOMPARE(plot->Scene().n, n);
  for (QCheckBox* box : {PlotUi(plot).CurvesBox, PlotUi(plot).DetBox, PlotUi(plot).RootsBox, PlotUi(plot).PathBox}) box->setChecked(false);
  const QImage image = PlotUi(plot).Canvas->grab().toImage();
  const int limit = plot->Scene().map->limit;
  for (const QString& start : starts) {
    const QString x = start.section(' ', 0, 0), y = start.section(' ', 1, 1);
    p.ui.Xedt->setText(x);
    p.ui.YEdt->setText(y);
    QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton);
    const QRgb pixel = image.pixel(PixelOf(plot, x.toDouble(), y.toDouble()));
    const QStringList lines = Lines(p.ui.Memo1);
    const QString outcome = lines[lines.size() - 3];
    if (!outcome.startsWith("Solved in ")) {
      // Solve fails from there: no root's colour.
      QVERIFY2(lines.contains("Residual tolerance not met in 10 iterations"), qPrintable(start));
      QCOMPARE(pixel, plot::kLimitColour.rgb());
      continue;
    }
    const int iterations = outcome.mid(10).section(' ', 0, 0).toInt();
    int root = -1;
    for (const plot::SceneRoot& r : plot->Scene().roots)
      if (QString::fromStdString(SolutionLine(n, plot->Scene().map->roots[r.number - 1].X.e, 4)) == LastLine(p))
        root = r.number - 1;
    QVERIFY2(root >= 0, qPrintable(LastLine(p)));
    // The start's own shade, or a neighbour's where the iterations change
    // within the pixel.
    bool matches = false;
    for (int k = std::max(1, iterations - 1); k <= iterations + 1; ++k)
      matches = matches || pixel == plot::SolvedColour(root, k, limit).rgb();
    QVERIFY2(matches, qPrintable(QStringLiteral("%1: %2").arg(start).arg(pixel, 0, 16)));
  }
}

void PlotWindowTest::slicesOfFourVariables() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot);
  TypeInto(p.ui.NbrVar, "4");
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().n, 4);
  QCOMPARE(plot->Scene().slice.uAxis, 1);
  QCOMPARE(plot->Scene().slice.vAxis, 2);
  // Z across: the boxes of Z and Y take a click.
  PlotUi(plot).HAxisBox->setCurrentIndex(2);
  emit PlotUi(plot).HAxisBox->activated(2);
  QCOMPARE(plot->Scene().uName, QStringLiteral("Z"));
  QVERIFY(Settled(plot));
  QTest::mouseClick(PlotUi(plot).Canvas, Qt::LeftButton, {}, PixelOf(plot, 0.5, 1.5));
  QVERIFY(std::fabs(p.ui.ZEdt->text().toDouble() - 0.5) < 0.05);
  QVERIFY(std::fabs(p.ui.YEdt->text().toDouble() - 1.5) < 0.05);
  QCOMPARE(p.ui.Xedt->text(), QStringLiteral("1.0"));
  // A fixed variable moves the slice.
  TypeInto(p.ui.Xedt, "0.25");
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().map->slice.point[1], 0.25L);
  // Both boxes on one variable: the other moves on.
  PlotUi(plot).VAxisBox->setCurrentIndex(2);
  emit PlotUi(plot).VAxisBox->activated(2);
  QVERIFY(plot->Scene().slice.uAxis != plot->Scene().slice.vAxis);
  // The default case's equations 3 and 4 repeat equation 1: the Jacobian
  // is singular everywhere, in the map as in Solve.
  QVERIFY(Settled(plot));
  QVERIFY(plot->Scene().roots.empty());
  for (const plane::BasinCell& cell : plot->Scene().map->cells) QCOMPARE(cell.outcome, plane::CellOutcome::Singular);
  p.services.messages.clear();
  QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton);
  QCOMPARE(LastLine(p), QStringLiteral("Singular matrix prevents finding solution"));
}

void PlotWindowTest::oneVariable() {
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, "1");
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QCOMPARE(plot->Scene().n, 1);
  QVERIFY(plot->Scene().parabola.has_value());
  QCOMPARE(plot->Scene().parabola->rootCount, 2);
  QCOMPARE(plot->Scene().map->height, 1);
  QCOMPARE(plot->Scene().roots.size(), 2u);
  QVERIFY(!PlotUi(plot).VAxisBox->isVisible());
  // x^2 - 4 from X = 1: the iterates head for 2.
  QVERIFY(std::fabs(plot->Scene().path.back().x - 2) < 1e-3);
  QTest::mouseClick(PlotUi(plot).Canvas, Qt::LeftButton, {}, PixelOf(plot, -3, -1));
  QVERIFY2(std::fabs(p.ui.Xedt->text().toDouble() + 3) < 0.05, qPrintable(p.ui.Xedt->text()));
  QVERIFY(Settled(plot));
  QVERIFY(plot->Scene().path.back().x < 0);
}

void PlotWindowTest::layersSwitchOff() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  const QImage all = PlotUi(plot).Canvas->grab().toImage();
  for (QCheckBox* box : {PlotUi(plot).BasinsBox, PlotUi(plot).CurvesBox, PlotUi(plot).DetBox, PlotUi(plot).RootsBox, PlotUi(plot).PathBox}) {
    box->setChecked(false);
    const QImage without = PlotUi(plot).Canvas->grab().toImage();
    QVERIFY2(without != all, qPrintable(box->text()));
    box->setChecked(true);
    QCOMPARE(PlotUi(plot).Canvas->grab().toImage(), all);
  }
}

void PlotWindowTest::followsTheDesktopPalette() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  PlotUi(plot).BasinsBox->setChecked(false);
  for (const QColor& window : {QColor(30, 30, 34), QColor(240, 240, 240)}) {
    QPalette palette = plot->palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, window.lighter(110));
    palette.setColor(QPalette::WindowText, window.lightness() < 128 ? Qt::white : Qt::black);
    plot->setPalette(palette);
    const QImage image = PlotUi(plot).Canvas->grab().toImage();
    QCOMPARE(image.pixel(2, 2), window.rgb());  // the margin
    const QPoint inside = PlotUi(plot).Canvas->Area().topLeft().toPoint() + QPoint(5, 5);
    QCOMPARE(image.pixel(inside), window.lighter(110).rgb());
  }
}

void PlotWindowTest::exportsValidFiles() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QTemporaryDir dir;
  const QString png = dir.filePath("plot.png"), svg = dir.filePath("plot.svg"), pdf = dir.filePath("plot.pdf");
  QVERIFY(plot->SavePicture(png, QSize(900, 600)));
  // SVG and PDF are drawn as vectors, and no pixel size is given for them.
  QVERIFY(plot->SavePicture(svg, QSize()));
  QVERIFY(plot->SavePicture(pdf, QSize()));
  QImage image;
  // Naming the format makes the loader go by the contents, not by the file's ending.
  QVERIFY(image.load(png, "PNG"));
  QCOMPARE(image.size(), QSize(900, 600));

  QSvgRenderer renderer(svg);
  QVERIFY(renderer.isValid());
  QFile svgFile(svg);
  QVERIFY(svgFile.open(QIODevice::ReadOnly));
  const QByteArray svgText = svgFile.readAll();
  QVERIFY(svgText.contains("<svg"));
  // The caption: the case's name and its equations.
  QVERIFY(svgText.contains("Current Case: Default"));
  QVERIFY(plot->Caption().contains(QStringLiteral("Eq 1: X^2 + Y^2 - 4.00 = 0")));

  QFile pdfFile(pdf);
  QVERIFY(pdfFile.open(QIODevice::ReadOnly));
  const QByteArray pdfText = pdfFile.readAll();
  QVERIFY(pdfText.startsWith("%PDF-1."));
  // A PDF ends with this marker, and a line break may follow it, hence the trimming.
  QVERIFY(pdfText.trimmed().endsWith("%%EOF"));

  // A folder that does not exist must be reported through the result.
  QVERIFY(!plot->SavePicture(dir.filePath("no-folder/plot.png"), QSize(900, 600)));
}

void PlotWindowTest::exportThroughTheDialogs() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QTemporaryDir dir;
  const QString png = dir.filePath("chosen.png");
  p.services.saveAnswers.push_back(png);
  p.services.inputAnswers.push_back(QStringLiteral("640 x 480"));
  QTest::mouseClick(PlotUi(plot).ExportBtn, Qt::LeftButton);
  QImage image;
  QVERIFY(image.load(png));
  QCOMPARE(image.size(), QSize(640, 480));
  QCOMPARE(p.services.fileCalls.back().settings.Filter,
           QStringList({"PNG image (*.png)", "SVG image (*.svg)", "PDF document (*.pdf)"}));
  QVERIFY(p.services.fileCalls.back().settings.ConfirmOverwrite);
  QVERIFY(!p.form.SaveDialog1.ConfirmOverwrite);

  p.services.saveAnswers.push_back(dir.filePath("bad.png"));
  p.services.inputAnswers.push_back(QStringLiteral("huge"));
  QTest::mouseClick(PlotUi(plot).ExportBtn, Qt::LeftButton);
  QVERIFY(!QFile::exists(dir.filePath("bad.png")));
  QVERIFY(p.services.messages.back().contains("huge"));

  p.services.saveAnswers.push_back(dir.filePath("plot.gif"));
  QTest::mouseClick(PlotUi(plot).ExportBtn, Qt::LeftButton);
  QVERIFY(p.services.messages.back().contains(".png, .svg or .pdf"));
  QVERIFY(!QFile::exists(dir.filePath("plot.gif")));

  // Cancel writes nothing and says nothing.
  const size_t messages = p.services.messages.size();
  QTest::mouseClick(PlotUi(plot).ExportBtn, Qt::LeftButton);
  QCOMPARE(p.services.messages.size(), messages);
}

void PlotWindowTest::exportDialogAsksBeforeReplacing() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot);
  // The real dialogs this time, since the fake ones only record what they were asked for.
  QtServices services(QStringLiteral("rootwise"));
  TFileDialogSettings settings = plot->ExportDialog;
  bool asks = false;
  QStringList filters;
  // Set up beforehand, because ExecuteSave does not return until its dialog has been closed.
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    asks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    filters = dialog->nameFilters();
    // Closes the dialog as Cancel would, which lets ExecuteSave return false.
    dialog->reject();
  });
  QVERIFY(!services.ExecuteSave(settings));
  // Starts out false, so it also fails when the dialog never came up.
  QVERIFY(asks);
  QCOMPARE(filters, plot->ExportDialog.Filter);
}

void PlotWindowTest::copiesThePicture() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QGuiApplication::clipboard()->clear();
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  QTest::keyClick(PlotUi(plot).Canvas, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QGuiApplication::clipboard()->image();
  QVERIFY(!copied.isNull());
  QVERIFY(copied.width() >= 800);
}

// The pointer over the plane, no button down; a plane point exactly where
// it lies, whatever the pixel grid of the window's size.
void Hover(TPlotWindow* plot, QPointF at) {
  QMouseEvent move(QEvent::MouseMove, at, PlotUi(plot).Canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(PlotUi(plot).Canvas, &move);
}

void PlotWindowTest::statusLineTellsWhatIsUnderThePointer() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  Hover(plot, PlotUi(plot).Canvas->PixelOf(1, 2));
  const QString status = PlotUi(plot).StatusLbl->text();
  QVERIFY2(status.contains("X = 1  Y = 2") && status.contains("f1 = 1") && status.contains("f2 = -2") && status.contains("det J = "), qPrintable(status));
  QVERIFY2(status.contains("from here: root 2 in"), qPrintable(status));
  Hover(plot, PixelOf(plot, 1, -3));
  QVERIFY2(PlotUi(plot).StatusLbl->text().contains("the limit of 10 iterations runs out"), qPrintable(PlotUi(plot).StatusLbl->text()));
}

void PlotWindowTest::capsAreSaid() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot);
  // Each failing start of the map runs to the map's cap: a small map with
  // only a sliver of the failing half (Y below -1/2) keeps that short.
  plot->resize(plot->minimumSizeHint());
  PlotUi(plot).Canvas->ShowRect({-2, 2, -0.6, 5.4}, true);
  emit PlotUi(plot).Canvas->ViewChanged();
  p.ui.YEdt->setText("-3");
  p.ui.MaxiterEdt->setText("20000");
  QVERIFY(Settled(plot));
  const plane::BasinMap& map = *plot->Scene().map;
  QVERIFY(map.limitCapped);
  QCOMPARE(map.limit, plane::kBasinIterationCap);
  const IterationRecords& r = plot->Scene().records;
  QCOMPARE(r.outcome, SolveOutcome::LimitReached);
  QCOMPARE(r.iterations, 20000);
  QVERIFY(r.capped);
  QCOMPARE(r.Count(), kRecordCap);
  QVERIFY2(PlotUi(plot).StepPanel->toPlainText().contains("(the first 10000 iterations are recorded)"),
           qPrintable(PlotUi(plot).StepPanel->toPlainText()));
  Hover(plot, PixelOf(plot, 1, -0.55));
  QVERIFY2(PlotUi(plot).StatusLbl->text().contains("the limit of 1000 iterations runs out (the map stops at 1000)"),
           qPrintable(PlotUi(plot).StatusLbl->text()));
}

void PlotWindowTest::aLongPathNeverFreezesTheWindow() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  // From below Y = -1/2 the iterates wander for ever: two billion of them
  // are solved off the window's thread, and a new limit stops them.
  p.ui.YEdt->setText("-3");
  p.ui.MaxiterEdt->setText("2000000000");
  QTRY_COMPARE_WITH_TIMEOUT(PlotUi(plot).StepLbl->text(), QStringLiteral("Solving..."), 5000);
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);  // the window still answers
  QVERIFY(PlotUi(plot).StepModeBox->isChecked());
  p.ui.MaxiterEdt->setText("10");
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().records.iterations, 10);
  QCOMPARE(plot->Scene().records.outcome, SolveOutcome::LimitReached);
}

// The root number the status line gives under (u, v), or 0.
int RootUnder(TPlotWindow* plot, double u, double v) {
  Hover(plot, PixelOf(plot, u, v));
  static const QRegularExpression root(QStringLiteral("from here: root (\\d+) in"));
  const QRegularExpressionMatch match = root.match(PlotUi(plot).StatusLbl->text());
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void PlotWindowTest::looseTolerancesKeepTheRootsApart_data() {
  QTest::addColumn<QString>("tol");
  QTest::newRow("0.5") << "0.5";
  QTest::newRow("0.25") << "0.25";
  QTest::newRow("1e-4") << "0.0001";
}

void PlotWindowTest::looseTolerancesKeepTheRootsApart() {
  QFETCH(QString, tol);
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.MaxTolEdt, tol);
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QCOMPARE(plot->Scene().roots.size(), 2u);
  // Solve from (1, 2) heads for the right root, from (-1, 2) for the left.
  const int right = RootUnder(plot, 1, 2), left = RootUnder(plot, -1, 2);
  QVERIFY(right > 0 && left > 0);
  QVERIFY(right != left);
  for (const plot::SceneRoot& root : plot->Scene().roots)
    QCOMPARE(root.number, root.at.x > 0 ? right : left);
}

void PlotWindowTest::rootNumbersStayAcrossViews() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  const int right = RootUnder(plot, 1.5, 1.3);
  QVERIFY(right > 0);
  const QRgb colour = plot->Scene().mapImage.pixel(plot->Scene().mapImage.width() * 3 / 4,
                                                    plot->Scene().mapImage.height() / 4);
  // Into the right basin alone: its root keeps its number and its colour.
  PlotUi(plot).Canvas->ShowRect({1.3, 1.7, 1.1, 1.5}, true);
  emit PlotUi(plot).Canvas->ViewChanged();
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().roots.size(), 1u);
  QCOMPARE(plot->Scene().roots[0].number, right);
  QCOMPARE(RootUnder(plot, 1.5175, 1.3028), right);
  const plane::BasinCell& cell = plot->Scene().map->At(plot->Scene().map->width / 2, plot->Scene().map->height / 2);
  QCOMPARE(cell.outcome, plane::CellOutcome::Solved);
  QCOMPARE(QColor(plot::SolvedColour(right - 1, 1, 10)).hue(), QColor(colour).hue());
  // Fit frames both roots, though the map in view lists one.
  plot->FitBtnClick();
  QVERIFY(PlotUi(plot).Canvas->View().Rect().Contains(-1.5175, 1.3028));
  QVERIFY(PlotUi(plot).Canvas->View().Rect().Contains(1.5175, 1.3028));
}

void PlotWindowTest::statusLineSolvesFromThePointItNames() {
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, "3");
  // The third equation Z^2 + X/2 - 1 = 0.
  EditCoefficients(p, {{3, 1, "0"}, {3, 2, "0.5"}, {3, 3, "0"}, {3, 4, "0"}, {3, 5, "1"}, {3, 6, "0"}, {3, 9, "-1"}});
  TypeInto(p.ui.MaxiterEdt, "30");
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  // Along a line through the tangled basins, the status line against
  // Solve from the start a click there sets.
  static const QRegularExpression count(QStringLiteral("from here: (?:root \\d+ in|solved in) (\\d+) iterations"));
  int solved = 0;
  for (int k = 0; k < 60; ++k) {
    const QPoint at = PixelOf(plot, -0.9 + k * 0.03, 0.4 + k * 0.011);
    Hover(plot, at);
    const QString status = PlotUi(plot).StatusLbl->text();
    QTest::mouseClick(PlotUi(plot).Canvas, Qt::LeftButton, Qt::NoModifier, at);
    ClickSolve(p);
    const QStringList lines = Lines(p.ui.Memo1);
    const int outcome = static_cast<int>(lines.indexOf(kRule)) + 1;
    QVERIFY(outcome > 0 && outcome < lines.size());
    const QRegularExpressionMatch match = count.match(status);
    if (lines[outcome].startsWith("Solved in ")) {
      QVERIFY2(match.hasMatch(), qPrintable(status + " / " + lines[outcome]));
      QCOMPARE(QStringLiteral("Solved in %1 iterations").arg(match.captured(1)), lines[outcome]);
      ++solved;
    } else {
      QVERIFY2(!match.hasMatch(), qPrintable(status + " / " + lines[outcome]));
    }
  }
  QVERIFY(solved > 0);
}

void PlotWindowTest::valuesBeyondADouble_data() {
  QTest::addColumn<QString>("constant");
  QTest::addColumn<QString>("tol");
  QTest::addColumn<QString>("f1");
  QTest::addColumn<double>("firstLog");
  QTest::newRow("a constant of 1E4000") << "1E4000" << "0.0001" << "f1 = 1E4000" << 4000.0;
  QTest::newRow("a tolerance of 1e-4000") << "-4" << "1e-4000" << "f1 = 1" << std::log10(2.0);
}

void PlotWindowTest::valuesBeyondADouble() {
  QFETCH(QString, constant);
  QFETCH(QString, tol);
  QFETCH(QString, f1);
  QFETCH(double, firstLog);
  Program p;
  QVERIFY(p.Start());
  EditCoefficients(p, {{1, 9, constant}});
  TypeInto(p.ui.MaxTolEdt, tol);
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  Hover(plot, PlotUi(plot).Canvas->PixelOf(1, 2));
  QVERIFY2(PlotUi(plot).StatusLbl->text().contains(f1 + "  "), qPrintable(PlotUi(plot).StatusLbl->text()));
  const plot::ConvergenceSeries series = plot::ConvergenceSeriesOf(plot->Scene());
  QVERIFY(!series.points.empty());
  QVERIFY(std::fabs(series.points.front().y() - firstLog) < 1e-3);
  const double logTol = std::log10(static_cast<double>(rtl::ReadReal(tol.toStdString()).value_or(0)));
  if (std::isfinite(logTol)) {
    QVERIFY(std::fabs(series.logTol - logTol) < 1e-9);
  } else {
    QVERIFY(std::fabs(series.logTol + 4000) < 1e-9);
  }
  QVERIFY(series.lo <= series.logTol && series.hi >= series.points.front().y());
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(PlotWindowTest)
#include "plot_window_test.moc"
