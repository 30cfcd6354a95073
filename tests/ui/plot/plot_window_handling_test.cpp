// The plot window as a learner handles it, on an offscreen screen of
// 1024 x 768: the picture-size box and its Cancel, the keys wherever the
// focus is, a click that only gives the plane the focus, the boxes opening
// over the plot window, the placement and the minimum size, the step
// controls staying put, the legend's frame, and the status line on det J = 0.

#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "ui/FakeServices.h"
#include "ui/QtServices.h"
#include "ui/WindowDriver.h"
#include "ui/WindowPlacement.h"
#include "ui/plot/PlotAxes.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotSizeBox.h"
#include "ui/plot/PlotWindowDriver.h"

namespace {

QString LastLine(const Program& p) { return Lines(p.ui.Memo1).last(); }

// The pointer over the plane, no button down; between pixels, as on a
// screen with a scale factor.
void Hover(TPlotWindow* plot, QPointF at) {
  QMouseEvent move(QEvent::MouseMove, at, PlotUi(plot).Canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(PlotUi(plot).Canvas, &move);
}

void ClickAt(TPlotWindow* plot, QPointF at) {
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, at, PlotUi(plot).Canvas->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(PlotUi(plot).Canvas, &click);
  }
}

// A key as the user types it: to whatever holds the focus.
void Type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  QVERIFY2(focus != nullptr, "nothing has the focus");
  QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

// A control's rectangle on the screen.
QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The first two equations of the start-up case with Z^2 - 1 and W^2 - 1:
// four variables whose step panel has more lines than it shows.
void FourVariables(Program& p) {
  const std::vector<std::pair<int, int>> zero = {{3, 1}, {3, 3}, {3, 7}, {4, 1}, {4, 3}, {4, 5}};
  for (const auto& [row, column] : zero) p.Dialog().Coeffs[row][column].Edit->setText("0");
  p.Dialog().Coeffs[3][5].Edit->setText("1");
  p.Dialog().Coeffs[3][9].Edit->setText("-1");
  p.Dialog().Coeffs[4][7].Edit->setText("1");
  p.Dialog().Coeffs[4][9].Edit->setText("-1");
  p.Dialog().OKBtnClick();
  TypeInto(p.ui.NbrVar, "4");
}

}  // namespace

class PlotWindowHandlingTest : public QObject {
  Q_OBJECT

 private slots:
  void pictureSizeTexts_data();
  void pictureSizeTexts();
  void cancelledSizeBoxWritesNothing_data();
  void cancelledSizeBoxWritesNothing();
  void realSizeBoxTellsCancel_data();
  void realSizeBoxTellsCancel();
  void exportHasItsKey();
  void boxesOpenOverThePlotWindow();
  void stepKeysWorkWindowWide_data();
  void stepKeysWorkWindowWide();
  void stepKeysOutOfStepMode();
  void aScrollingStepPanelKeepsItsKeys();
  void aChoiceBoxKeepsItsKeys();
  void theLegendScrollsToItsStatistics();
  void clickThatFocusesThePlaneSetsNoStart();
  void arrowsReachTheCrosshairAfterAButton();
  void ctrlCCopiesThePanelsText();
  void placedBeside_data();
  void placedBeside();
  void opensWithinTheSmallScreen();
  void stepControlsStayPut_data();
  void stepControlsStayPut();
  void singularHere_data();
  void singularHere();
  void tickedLengthKeepsThreeTicks();
  void minimumSizeKeepsThreeTicks_data();
  void minimumSizeKeepsThreeTicks();
};

void PlotWindowHandlingTest::pictureSizeTexts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QSize>("size");  // invalid: no size
  QTest::newRow("as proposed") << "1600 x 1000" << QSize(1600, 1000);
  QTest::newRow("no blanks") << "640x480" << QSize(640, 480);
  QTest::newRow("capital X, star, blanks") << "  200 *150 " << QSize(200, 150);
  QTest::newRow("capital X") << "10000X10000" << QSize(10000, 10000);
  QTest::newRow("too narrow") << "199 x 150" << QSize();
  QTest::newRow("too low") << "200 x 149" << QSize();
  QTest::newRow("too wide") << "10001 x 200" << QSize();
  QTest::newRow("six digits") << "100000 x 200" << QSize();
  QTest::newRow("one number") << "800" << QSize();
  QTest::newRow("empty") << "" << QSize();
  QTest::newRow("negative") << "-800 x 600" << QSize();
  QTest::newRow("decimals") << "800.5 x 600" << QSize();
}

void PlotWindowHandlingTest::pictureSizeTexts() {
  QFETCH(QString, text);
  QFETCH(QSize, size);
  const std::optional<QSize> read = plot::ReadPictureSize(text);
  QCOMPARE(read.has_value(), size.isValid());
  if (read) QCOMPARE(*read, size);
}

void PlotWindowHandlingTest::cancelledSizeBoxWritesNothing_data() {
  QTest::addColumn<bool>("cancel");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QSize>("written");  // invalid: no file
  QTest::addColumn<int>("messages");
  QTest::newRow("Cancel") << true << "" << QSize() << 0;
  QTest::newRow("OK as proposed") << false << "1600 x 1000" << QSize(1600, 1000) << 0;
  QTest::newRow("OK with a size") << false << "640 x 480" << QSize(640, 480) << 0;
  QTest::newRow("OK with no size") << false << "big" << QSize() << 1;
}

void PlotWindowHandlingTest::cancelledSizeBoxWritesNothing() {
  QFETCH(bool, cancel);
  QFETCH(QString, typed);
  QFETCH(QSize, written);
  QFETCH(int, messages);
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QTemporaryDir dir;
  const QString png = dir.filePath("plot.png");
  p.services.saveAnswers.push_back(png);
  p.services.inputAnswers.push_back(cancel ? std::nullopt : std::optional<QString>(typed));
  QTest::mouseClick(PlotUi(plot).ExportBtn, Qt::LeftButton);
  QCOMPARE(p.services.inputCalls.size(), 1u);
  QCOMPARE(p.services.inputCalls[0].caption, QStringLiteral("Picture size"));
  QCOMPARE(p.services.inputCalls[0].proposed, QStringLiteral("1600 x 1000"));
  QCOMPARE(static_cast<int>(p.services.messages.size()), messages);
  QCOMPARE(QFile::exists(png), written.isValid());
  if (written.isValid()) QCOMPARE(QImage(png).size(), written);
}

void PlotWindowHandlingTest::realSizeBoxTellsCancel_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("answers");
  QTest::newRow("Escape") << "escape" << false;
  QTest::newRow("Cancel button") << "cancel" << false;
  QTest::newRow("closed") << "close" << false;
  QTest::newRow("OK") << "ok" << true;
}

void PlotWindowHandlingTest::realSizeBoxTellsCancel() {
  QFETCH(QString, how);
  QFETCH(bool, answers);
  QtServices services(QStringLiteral("rootwise"));
  auto close = [how](QWidget* modal) {
    auto* box = qobject_cast<QInputDialog*>(modal);
    QVERIFY(box != nullptr);
    auto* line = box->findChild<QLineEdit*>();
    QVERIFY(line != nullptr);
    line->selectAll();
    QTest::keyClicks(line, "300 x 200");
    if (how == "escape") {
      QTest::keyClick(line, Qt::Key_Escape);
    } else if (how == "cancel") {
      QTest::mouseClick(box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    } else if (how == "close") {
      box->close();
    } else {
      QTest::keyClick(line, Qt::Key_Return);
    }
  };
  WhenModal(close);
  const std::optional<QString> text = services.QueryBox("Picture size", "Width x height in pixels", "1600 x 1000");
  QCOMPARE(text.has_value(), answers);
  if (text) QCOMPARE(*text, QStringLiteral("300 x 200"));
  // The main window's input box keeps its rule: Cancel gives back the proposed text.
  WhenModal(close);
  QCOMPARE(services.InputBox("Description", "", "proposed"), answers ? QStringLiteral("300 x 200") : QStringLiteral("proposed"));
}

void PlotWindowHandlingTest::exportHasItsKey() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QVERIFY2(PlotUi(plot).ExportBtn->toolTip().endsWith("(Ctrl+E)"), qPrintable(PlotUi(plot).ExportBtn->toolTip()));
  QVERIFY2(PlotUi(plot).CopyBtn->toolTip().endsWith("(Ctrl+C)"), qPrintable(PlotUi(plot).CopyBtn->toolTip()));
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  Type(Qt::Key_E, Qt::ControlModifier);
  QTRY_COMPARE(p.services.fileCalls.size(), 1u);
  QVERIFY(p.services.fileCalls[0].save);
  QCOMPARE(p.services.fileCalls[0].settings.Filter, plot->ExportDialog.Filter);
}

void PlotWindowHandlingTest::boxesOpenOverThePlotWindow() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  QTemporaryDir dir;
  p.services.saveAnswers.push_back(dir.filePath("plot.png"));
  p.services.inputAnswers.push_back(QStringLiteral("tiny"));
  QTest::mouseClick(PlotUi(plot).ExportBtn, Qt::LeftButton);
  // The save dialog, the size box and the message that the size is wrong.
  QCOMPARE(p.services.log.size(), 3u);
  for (const QWidget* owner : p.services.owners) QCOMPARE(owner, plot);
  // The main window's own boxes stay its own.
  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);
  QCOMPARE(p.services.log.size(), 5u);
  QCOMPARE(p.services.owners.back(), nullptr);

  // On the real services the box is a child of the plot window, though the
  // main window is the services' owner.
  QtServices services(QStringLiteral("rootwise"));
  services.SetOwner(&p.form);
  const QWidget* parent = nullptr;
  WhenModal([&parent](QWidget* modal) {
    parent = modal->parentWidget();
    qobject_cast<QMessageBox*>(modal)->accept();
  });
  {
    const Services::OwnedBy owned(services, plot);
    services.ShowMessage("over the plot");
  }
  QCOMPARE(parent, plot);
  WhenModal([&parent](QWidget* modal) {
    parent = modal->parentWidget();
    qobject_cast<QMessageBox*>(modal)->accept();
  });
  services.ShowMessage("over the main window");
  QCOMPARE(parent, &p.form);
}

void PlotWindowHandlingTest::stepKeysWorkWindowWide_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("focus");
  QTest::newRow("the plane") << 2 << "Canvas";
  QTest::newRow("Step mode") << 2 << "StepModeBox";
  QTest::newRow("a layer box") << 2 << "BasinsBox";
  QTest::newRow("Fit") << 2 << "FitBtn";
  // One variable: a panel short enough not to scroll.
  QTest::newRow("the step panel, not scrolling") << 1 << "StepPanel";
  QTest::newRow("a line's plane") << 1 << "Canvas";
}

void PlotWindowHandlingTest::stepKeysWorkWindowWide() {
  QFETCH(int, n);
  QFETCH(QString, focus);
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, QString::number(n));
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  const int last = plot->Scene().records.Count();
  QVERIFY(last >= 3);
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);
  auto* target = plot->findChild<QWidget*>(focus);
  QVERIFY(target != nullptr);
  target->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), target);
  const std::vector<std::pair<int, int>> keys = {{Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_End, last},
                                                 {Qt::Key_PageUp, last - 1}, {Qt::Key_Home, 0}, {Qt::Key_PageUp, 0},
                                                 {Qt::Key_End, last}, {Qt::Key_PageDown, last}};
  for (const auto& [key, step] : keys) {
    if (focus == "StepPanel") QVERIFY(PlotUi(plot).StepPanel->verticalScrollBar()->maximum() == 0);
    if (QApplication::focusWidget() != target) target->setFocus(Qt::TabFocusReason);
    Type(key);
    QCOMPARE(plot->Scene().step, step);
  }
}

void PlotWindowHandlingTest::stepKeysOutOfStepMode() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  // Elsewhere than on the plane the keys are not the step mode's.
  PlotUi(plot).BasinsBox->setFocus(Qt::TabFocusReason);
  Type(Qt::Key_End);
  Type(Qt::Key_PageDown);
  QCOMPARE(plot->Scene().step, -1);
  QVERIFY(!PlotUi(plot).StepModeBox->isChecked());
  // On the plane they start it, as before.
  PlotUi(plot).Canvas->setFocus(Qt::TabFocusReason);
  Type(Qt::Key_PageDown);
  QCOMPARE(plot->Scene().step, 1);
  QVERIFY(PlotUi(plot).StepModeBox->isChecked());
  // Escape on the plane leaves it; the keys then leave the others alone again.
  Type(Qt::Key_Escape);
  QCOMPARE(plot->Scene().step, -1);
  PlotUi(plot).FitBtn->setFocus(Qt::TabFocusReason);
  Type(Qt::Key_Home);
  QCOMPARE(plot->Scene().step, -1);
}

void PlotWindowHandlingTest::aScrollingStepPanelKeepsItsKeys() {
  Program p;
  QVERIFY(p.Start());
  FourVariables(p);
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  plot->resize(plot->minimumSizeHint());
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);
  QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton);
  QCOMPARE(plot->Scene().step, 1);
  QScrollBar* bar = PlotUi(plot).StepPanel->verticalScrollBar();
  QVERIFY(QTest::qWaitFor([bar] { return bar->maximum() > 0; }, 2000));
  PlotUi(plot).StepPanel->setFocus(Qt::MouseFocusReason);
  Type(Qt::Key_PageDown);
  // The panel scrolled; the step stayed.
  QCOMPARE(plot->Scene().step, 1);
  QVERIFY(bar->value() > 0);
  // Elsewhere the same key steps.
  PlotUi(plot).Canvas->setFocus(Qt::TabFocusReason);
  Type(Qt::Key_PageDown);
  QCOMPARE(plot->Scene().step, 2);
}

void PlotWindowHandlingTest::aChoiceBoxKeepsItsKeys() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);
  QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton);
  QCOMPARE(plot->Scene().step, 1);
  auto* methods = plot->findChild<QComboBox*>(QStringLiteral("MethodBox"));
  QVERIFY(methods != nullptr);
  methods->setFocus(Qt::TabFocusReason);
  // End and Home choose the box's last and first entries; the step stays.
  Type(Qt::Key_End);
  QCOMPARE(methods->currentIndex(), methods->count() - 1);
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().step, 1);
  Type(Qt::Key_Home);
  QCOMPARE(methods->currentIndex(), 0);
  QVERIFY(Settled(plot));
  QCOMPARE(plot->Scene().step, 1);
  // Out of the box, the keys step again.
  PlotUi(plot).FitBtn->setFocus(Qt::TabFocusReason);
  Type(Qt::Key_PageDown);
  QCOMPARE(plot->Scene().step, 2);
}

void PlotWindowHandlingTest::theLegendScrollsToItsStatistics() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot->resize(plot->minimumSizeHint());
  QVERIFY(Settled(plot));
  QApplication::processEvents();
  auto* area = plot->findChild<QScrollArea*>(QStringLiteral("LegendArea"));
  QVERIFY(area != nullptr);
  plot::TLegendCanvas* legend = PlotUi(plot).Legend;
  // The legend keeps every row's height at its width, its rows wrapped
  // whole rather than scrolled across; its frame, too short at this size,
  // scrolls to the statistics at its foot.
  QVERIFY(legend->height() >= plot::LegendHeight(plot->Scene(), legend->font(), legend->width(), true, true) - 1);
  QVERIFY(legend->width() <= area->viewport()->width());
  QVERIFY(area->verticalScrollBar()->maximum() > 0);
  const QStringList texts = plot::LegendTexts(plot->Scene());
  const QStringList statistics = plot::StatisticsTexts(plot->Scene());
  QVERIFY(!statistics.isEmpty());
  QCOMPARE(texts.mid(texts.size() - statistics.size()), statistics);
  // Where the window has the room, the frame shows the whole legend.
  plot->resize(plot->width() + 200, 1200);
  QVERIFY(QTest::qWaitFor([area] { return area->verticalScrollBar()->maximum() == 0; }, 5000));
  QCOMPARE(area->height(), legend->height());
}

void PlotWindowHandlingTest::clickThatFocusesThePlaneSetsNoStart() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  // The user was reading the step panel.
  QTest::mouseClick(PlotUi(plot).StepPanel->viewport(), Qt::LeftButton);
  QCOMPARE(QApplication::focusWidget(), PlotUi(plot).StepPanel);
  QTest::mouseClick(PlotUi(plot).Canvas, Qt::LeftButton, {}, PixelOf(plot, -2.5, 3));
  QCOMPARE(QApplication::focusWidget(), PlotUi(plot).Canvas);
  QCOMPARE(p.ui.Xedt->text(), QStringLiteral("1.0"));
  QCOMPARE(p.ui.YEdt->text(), QStringLiteral("2.0"));
  // Now that the plane has the focus, a click sets the start.
  QTest::mouseClick(PlotUi(plot).Canvas, Qt::LeftButton, {}, PixelOf(plot, -2.5, 3));
  QVERIFY2(std::fabs(p.ui.Xedt->text().toDouble() + 2.5) < 0.05, qPrintable(p.ui.Xedt->text()));
  QVERIFY2(std::fabs(p.ui.YEdt->text().toDouble() - 3) < 0.05, qPrintable(p.ui.YEdt->text()));
  // A right click can bring the focus too; the left click after it sets the start.
  QTest::mouseClick(PlotUi(plot).StepPanel->viewport(), Qt::LeftButton);
  QTest::mouseClick(PlotUi(plot).Canvas, Qt::RightButton, {}, PixelOf(plot, 2, -1));
  QCOMPARE(QApplication::focusWidget(), PlotUi(plot).Canvas);
  QTest::mouseClick(PlotUi(plot).Canvas, Qt::LeftButton, {}, PixelOf(plot, 2, -1));
  QVERIFY2(std::fabs(p.ui.Xedt->text().toDouble() - 2) < 0.05, qPrintable(p.ui.Xedt->text()));
  // A drag that gives the focus still pans.
  PlotUi(plot).StepPanel->setFocus(Qt::MouseFocusReason);
  const plot::ViewRect before = PlotUi(plot).Canvas->View().Rect();
  const QPoint from = PixelOf(plot, 1, 1);
  QTest::mousePress(PlotUi(plot).Canvas, Qt::LeftButton, {}, from);
  QTest::mouseMove(PlotUi(plot).Canvas, from + QPoint(10, 0));
  QTest::mouseMove(PlotUi(plot).Canvas, from + QPoint(40, 0));
  QTest::mouseRelease(PlotUi(plot).Canvas, Qt::LeftButton, {}, from + QPoint(40, 0));
  QVERIFY(PlotUi(plot).Canvas->View().Rect().xmin < before.xmin);
}

void PlotWindowHandlingTest::arrowsReachTheCrosshairAfterAButton() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  QCOMPARE(QApplication::focusWidget(), PlotUi(plot).Canvas);
  for (QWidget* control : std::initializer_list<QWidget*>{PlotUi(plot).FitBtn, PlotUi(plot).BasinsBox,
                                                          PlotUi(plot).StepModeBox, PlotUi(plot).NextBtn,
                                                          PlotUi(plot).BasinsBox, PlotUi(plot).StepModeBox}) {
    QTest::mouseClick(control, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), PlotUi(plot).Canvas);
    const std::optional<plot::ViewPoint> before = plot->Scene().crosshair;
    Type(Qt::Key_Left);
    QVERIFY2(plot->Scene().crosshair.has_value(), qPrintable(control->objectName()));
    if (before) QVERIFY2(plot->Scene().crosshair->x < before->x, qPrintable(control->objectName()));
  }
  // Tab still reaches the controls.
  Type(Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != PlotUi(plot).Canvas);
}

void PlotWindowHandlingTest::ctrlCCopiesThePanelsText() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  plot->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(plot));
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton);
  QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton);
  QPlainTextEdit* panel = PlotUi(plot).StepPanel;
  // A drag over the panel's first line selects it.
  const QRect first = panel->cursorRect(QTextCursor(panel->document()->begin()));
  QTest::mousePress(panel->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 1, first.center().y()));
  QTest::mouseMove(panel->viewport(), QPoint(panel->viewport()->width() - 4, first.center().y()));
  QTest::mouseRelease(panel->viewport(), Qt::LeftButton, {}, QPoint(panel->viewport()->width() - 4, first.center().y()));
  QCOMPARE(QApplication::focusWidget(), panel);
  QCOMPARE(panel->textCursor().selectedText(), QStringLiteral("Iteration 1"));
  QGuiApplication::clipboard()->clear();
  Type(Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Iteration 1"));
  QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
  // No selection, or the focus elsewhere: the picture.
  QTextCursor cursor = panel->textCursor();
  cursor.clearSelection();
  panel->setTextCursor(cursor);
  QGuiApplication::clipboard()->clear();
  Type(Qt::Key_C, Qt::ControlModifier);
  QVERIFY(!QGuiApplication::clipboard()->image().isNull());
  PlotUi(plot).Canvas->setFocus(Qt::TabFocusReason);
  QGuiApplication::clipboard()->clear();
  Type(Qt::Key_C, Qt::ControlModifier);
  QVERIFY(!QGuiApplication::clipboard()->image().isNull());
}

void PlotWindowHandlingTest::placedBeside_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QRect>("owner");
  QTest::addColumn<QRect>("placed");
  // A window of 1120 x 790 (990 x 590 at least) beside the main window's
  // frame; the main window centred, as it opens, unless the row says.
  QTest::newRow("1024 x 768: the whole area") << QRect(0, 0, 1024, 768) << QRect(58, 80, 908, 610)
                                              << QRect(0, 0, 1024, 768);
  QTest::newRow("1920 x 1080: over the main window, flush right")
      << QRect(0, 0, 1920, 1080) << QRect(506, 235, 908, 610) << QRect(800, 235, 1120, 790);
  QTest::newRow("a panel on top") << QRect(0, 32, 1920, 1048) << QRect(506, 250, 908, 610)
                                  << QRect(800, 250, 1120, 790);
  QTest::newRow("main window on the left: beside it")
      << QRect(0, 0, 1920, 1080) << QRect(0, 100, 908, 610) << QRect(908, 100, 1012, 790);
  QTest::newRow("wide screen: beside at full size") << QRect(0, 0, 3840, 1080) << QRect(1466, 235, 908, 610)
                                                    << QRect(2374, 235, 1120, 790);
  QTest::newRow("main window on the right: left of it")
      << QRect(0, 0, 2560, 1440) << QRect(1600, 300, 908, 610) << QRect(480, 300, 1120, 790);
  QTest::newRow("main window low: level as far as the area allows")
      << QRect(0, 0, 3840, 1080) << QRect(0, 600, 908, 610) << QRect(908, 290, 1120, 790);
  QTest::newRow("second screen") << QRect(1920, 0, 1920, 1080) << QRect(2426, 235, 908, 610)
                                 << QRect(2720, 235, 1120, 790);
  QTest::newRow("scale 2 on 1920 x 1080: the minimum from the corner")
      << QRect(0, 0, 960, 540) << QRect(26, 0, 908, 610) << QRect(0, 0, 990, 590);
}

void PlotWindowHandlingTest::placedBeside() {
  QFETCH(QRect, available);
  QFETCH(QRect, owner);
  QFETCH(QRect, placed);
  const QSize wanted(1120, 790), minimum(990, 590);
  const QRect frame = PlacedBeside(wanted, minimum, owner, available);
  QCOMPARE(frame, placed);
  QVERIFY(frame.width() >= minimum.width() && frame.height() >= minimum.height());
  if (minimum.width() <= available.width() && minimum.height() <= available.height())
    QVERIFY(available.contains(frame));
}

void PlotWindowHandlingTest::opensWithinTheSmallScreen() {
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  const QRect available = plot->screen()->availableGeometry();
  QCOMPARE(available.size(), QSize(1024, 768));
  QVERIFY2(available.contains(plot->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(plot->frameGeometry().x())
                                                                     .arg(plot->frameGeometry().y())
                                                                     .arg(plot->frameGeometry().width())
                                                                     .arg(plot->frameGeometry().height())));
  QVERIFY(plot->width() >= plot->minimumSizeHint().width() && plot->height() >= plot->minimumSizeHint().height());
  // At its smallest it fits a 1920 x 1080 screen at scale factor 2, title bar and all.
  QVERIFY2(plot->minimumSizeHint().width() <= 960 && plot->minimumSizeHint().height() <= 515,
           qPrintable(QStringLiteral("%1 x %2").arg(plot->minimumSizeHint().width()).arg(plot->minimumSizeHint().height())));
  // Every control whole on the screen and inside the window.
  for (QWidget* control : plot->findChildren<QWidget*>()) {
    if (!control->isVisible() || control->parentWidget() != plot) continue;
    QVERIFY2(available.contains(OnScreen(control)), qPrintable(control->objectName()));
    QVERIFY2(plot->rect().contains(control->geometry()), qPrintable(control->objectName()));
  }
  for (const char* name : {"CopyBtn", "NextBtn", "StatusLbl", "Convergence"})
    QVERIFY2(plot->findChild<QWidget*>(name)->isVisible(), name);
}

void PlotWindowHandlingTest::stepControlsStayPut_data() {
  QTest::addColumn<int>("n");
  QTest::newRow("one variable") << 1;
  QTest::newRow("two variables") << 2;
}

void PlotWindowHandlingTest::stepControlsStayPut() {
  QFETCH(int, n);
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, QString::number(n));
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  const std::vector<QWidget*> controls = {PlotUi(plot).StepModeBox, PlotUi(plot).BackBtn, PlotUi(plot).NextBtn,
                                          PlotUi(plot).StepLbl, PlotUi(plot).StepPanel, PlotUi(plot).Convergence};
  auto places = [&] {
    QApplication::processEvents();
    std::vector<QRect> at;
    for (QWidget* control : controls) at.push_back(OnScreen(control));
    return at;
  };
  const std::vector<QRect> before = places();
  // Ticked, stepped on and back, with a click each in the same place.
  const QPoint box = PlotUi(plot).StepModeBox->rect().center();
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton, {}, box);
  QVERIFY(PlotUi(plot).StepModeBox->isChecked());
  QCOMPARE(places(), before);
  const QPoint next = PlotUi(plot).NextBtn->rect().center();
  for (int k = 1; k <= 2; ++k) {
    QTest::mouseClick(PlotUi(plot).NextBtn, Qt::LeftButton, {}, next);
    QCOMPARE(plot->Scene().step, k);
    QCOMPARE(places(), before);
  }
  QTest::mouseClick(PlotUi(plot).BackBtn, Qt::LeftButton);
  QCOMPARE(places(), before);
  QTest::mouseClick(PlotUi(plot).StepModeBox, Qt::LeftButton, {}, box);
  QVERIFY(!PlotUi(plot).StepModeBox->isChecked());
  QCOMPARE(places(), before);
}

void PlotWindowHandlingTest::singularHere_data() {
  QTest::addColumn<double>("u");
  QTest::addColumn<double>("v");
  QTest::addColumn<QString>("coordinates");  // as the click there rounds them
  QTest::addColumn<bool>("singular");
  // det J = -2X(2Y + 1): zero on the Y axis and on Y = -1/2. A point a
  // little off the curve rounds onto it.
  QTest::newRow("on the Y axis") << 0.0013 << 1.3 << "X = 0  Y = 1.3   " << true;
  QTest::newRow("on Y = -1/2") << 2.1 << -0.5021 << "X = 2.1  Y = -0.5   " << true;
  QTest::newRow("where they cross") << -0.001 << -0.4989 << "X = 0  Y = -0.5   " << true;
  QTest::newRow("beside the Y axis") << 0.3 << 1.3 << "X = 0.3  Y = 1.3   " << false;
  QTest::newRow("above Y = -1/2") << 2.1 << -0.3 << "X = 2.1  Y = -0.3   " << false;
  QTest::newRow("at the start") << 1.0 << 2.0 << "X = 1  Y = 2   " << false;
}

void PlotWindowHandlingTest::singularHere() {
  QFETCH(double, u);
  QFETCH(double, v);
  QFETCH(QString, coordinates);
  QFETCH(bool, singular);
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot && Settled(plot));
  // Two decimals at this zoom.
  QVERIFY(PlotUi(plot).Canvas->View().PixelWidth() > 0.01 && PlotUi(plot).Canvas->View().PixelWidth() < 0.1);
  const QPointF at = PlotUi(plot).Canvas->PixelOf(u, v);
  Hover(plot, at);
  const QString status = PlotUi(plot).StatusLbl->text();
  QVERIFY2(status.startsWith(coordinates), qPrintable(status));
  QVERIFY2(status.contains("det J = 0, singular here") == singular, qPrintable(status));
  QCOMPARE(status.contains("singular here"), singular);
  // The click there sets the very start the status line speaks of, and Solve
  // agrees about it.
  ClickAt(plot, at);
  static const QRegularExpression named(QStringLiteral("^X = (\\S+)  Y = (\\S+)   "));
  const QRegularExpressionMatch match = named.match(status);
  QVERIFY(match.hasMatch());
  QCOMPARE(p.ui.Xedt->text().toDouble(), match.captured(1).toDouble());
  QCOMPARE(p.ui.YEdt->text().toDouble(), match.captured(2).toDouble());
  ClickSolve(p);
  QVERIFY2((LastLine(p) == QStringLiteral("Singular matrix prevents finding solution")) == singular,
           qPrintable(LastLine(p)));
}

void PlotWindowHandlingTest::minimumSizeKeepsThreeTicks_data() {
  QTest::addColumn<double>("zoom");  // wheel notches about the middle
  QTest::addColumn<int>("pan");      // pixels dragged across and up
  for (const double zoom : {0.0, 1.0, 2.0, 3.0, 5.0, 8.0, -3.0, -7.0})
    for (const int pan : {0, 13, 37})
      QTest::newRow(qPrintable(QStringLiteral("zoom %1, pan %2").arg(zoom).arg(pan))) << zoom << pan;
}

void PlotWindowHandlingTest::minimumSizeKeepsThreeTicks() {
  QFETCH(double, zoom);
  QFETCH(int, pan);
  Program p;
  QVERIFY(p.Start());
  TPlotWindow* plot = OpenPlot(p);
  QVERIFY(plot);
  plot->resize(plot->minimumSizeHint());
  QApplication::processEvents();
  QCOMPARE(plot->size(), plot->minimumSizeHint());
  // It fits the small screen.
  QVERIFY(plot->screen()->availableGeometry().width() >= plot->width());
  QVERIFY(plot->screen()->availableGeometry().height() >= plot->height());
  plot::TPlaneCanvas* canvas = PlotUi(plot).Canvas;
  const QPoint middle = canvas->Area().center().toPoint();
  QWheelEvent wheel(middle, canvas->mapToGlobal(middle), QPoint(), QPoint(0, static_cast<int>(120 * zoom)),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &wheel);
  if (pan != 0) {
    QTest::mousePress(canvas, Qt::LeftButton, {}, middle);
    QTest::mouseMove(canvas, middle + QPoint(pan / 2, -pan / 3));
    QTest::mouseMove(canvas, middle + QPoint(pan, -pan));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, middle + QPoint(pan, -pan));
  }
  const QRectF area = canvas->Area();
  const plot::ViewRect r = canvas->View().Rect();
  const plot::Ticks across = plot::NiceTicks(r.xmin, r.xmax, plot::TickBudget(area.width(), plot::kPlaneTickSpacingX));
  const plot::Ticks up = plot::NiceTicks(r.ymin, r.ymax, plot::TickBudget(area.height(), plot::kPlaneTickSpacingY));
  QVERIFY2(across.values.size() >= 3, qPrintable(QString::number(across.values.size())));
  QVERIFY2(up.values.size() >= 3, qPrintable(QString::number(up.values.size())));
}

void PlotWindowHandlingTest::tickedLengthKeepsThreeTicks() {
  // Ranges from a millionth to a million wide, at many offsets: never fewer
  // than three ticks on an axis of the ticked length; one tick's length
  // less, and some range gets only two.
  for (const double spacing : {plot::kPlaneTickSpacingX, plot::kPlaneTickSpacingY}) {
    const double length = plot::TickedLength(spacing);
    size_t fewest = 1000, fewestShorter = 1000;
    for (int w = 0; w <= 1200; ++w) {
      const double width = std::pow(10.0, -6 + w / 100.0);
      for (int o = 0; o < 16; ++o) {
        const double lo = (o / 16.0 - 0.5) * width * 3;
        fewest = std::min(fewest, plot::NiceTicks(lo, lo + width, plot::TickBudget(length, spacing)).values.size());
        fewestShorter = std::min(
            fewestShorter, plot::NiceTicks(lo, lo + width, plot::TickBudget(length - spacing, spacing)).values.size());
      }
    }
    QCOMPARE(fewest, 3u);
    QCOMPARE(fewestShorter, 2u);
  }
}

QTEST_MAIN(PlotWindowHandlingTest)
#include "plot_window_handling_test.moc"
