// The "Cross terms..." button of the coefficient dialog and the grid it
// opens, driven by real clicks and key presses on the offscreen platform.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "model/CoeffGrid.h"
#include "ui/CrossTermsDlg.h"
#include "ui/U_CoeffDlg1.h"

namespace {

QPushButton* Button(QWidget& dlg, const char* name) {
  auto* button = dlg.findChild<QPushButton*>(name);
  if (!button) qFatal("no button %s", name);
  return button;
}

[[nodiscard]] bool Show(QDialog& dlg) {
  dlg.open();
  if (!QTest::qWaitForWindowExposed(&dlg)) return false;
  dlg.activateWindow();
  return QTest::qWaitForWindowActive(&dlg);
}

void TypeInto(QLineEdit* edit, const QString& text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

// The pairs of the first n unknowns, as their headings.
QStringList ShownHeadings(TCrossTermsDlg& dlg) {
  QStringList shown;
  for (QLabel* label : dlg.findChildren<QLabel*>())
    if (label->isVisibleTo(&dlg)) shown << label->text();
  shown.sort();
  return shown;
}

}  // namespace

class CrossTermsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void buttonTakesFreeSpaceLastInTheTabOrder();
  void gridShowsTheRowsAndPairsOfTheSystem_data();
  void gridShowsTheRowsAndPairsOfTheSystem();
  void okKeepsValidCellsAndStaysOpenOnAnInvalidOne();
  void cancelPutsBackTheLastAcceptedValues();
  void buttonOpensTheGridOverTheDialogsCells();
};

void CrossTermsDialogTest::buttonTakesFreeSpaceLastInTheTabOrder() {
  TCoeffDlg dlg;
  QVERIFY(Show(dlg));
  QPushButton* cross = Button(dlg, "CrossBtn");
  QCOMPARE(cross->text(), QStringLiteral("Cross terms..."));
  QVERIFY(dlg.rect().contains(cross->geometry()));
  for (QWidget* other : dlg.findChildren<QWidget*>())
    if (other != cross && other->parentWidget() == &dlg && other->isVisible())
      QVERIFY2(!other->geometry().intersects(cross->geometry()), qPrintable(other->objectName()));
  // After the last cell of four rows the button, then round to OK.
  dlg.Coeffs[4][4].Edit->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), cross);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Button(dlg, "OKBtn"));
}

void CrossTermsDialogTest::gridShowsTheRowsAndPairsOfTheSystem_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QStringList>("headings");
  QTest::addColumn<QString>("firstCells");  // the shown cells of row 1 by their pair numbers
  QTest::newRow("2") << 2 << QStringList{"Eq1", "Eq2", "XY"} << "1";
  QTest::newRow("3") << 3 << QStringList{"Eq1", "Eq2", "Eq3", "XY", "XZ", "YZ"} << "124";
  QTest::newRow("4") << 4 << QStringList{"Eq1", "Eq2", "Eq3", "Eq4", "XW", "XY", "XZ", "YW", "YZ", "ZW"}
                     << "123456";
}

void CrossTermsDialogTest::gridShowsTheRowsAndPairsOfTheSystem() {
  QFETCH(int, n);
  QFETCH(QStringList, headings);
  QFETCH(QString, firstCells);
  CoeffGrid grid;
  TCrossTermsDlg dlg(grid, n);
  QVERIFY(Show(dlg));
  QCOMPARE(ShownHeadings(dlg), headings);
  for (int row = 1; row <= kMaxVars; ++row) {
    QString shown;
    for (int pair = 1; pair <= kCrossPairs; ++pair) {
      QCOMPARE(dlg.Cell(row, pair)->text(), QStringLiteral("0.0"));
      if (dlg.Cell(row, pair)->isVisibleTo(&dlg)) shown += QString::number(pair);
    }
    QCOMPARE(shown, row <= n ? firstCells : QString());
  }
  // The cells in reading order, then OK and Cancel.
  dlg.Cell(1, firstCells.left(1).toInt())->setFocus();
  for (int k = 1; k < n * firstCells.size(); ++k) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), dlg.Cell(n, firstCells.right(1).toInt()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Button(dlg, "OKBtn"));
}

void CrossTermsDialogTest::okKeepsValidCellsAndStaysOpenOnAnInvalidOne() {
  CoeffGrid grid;
  TCrossTermsDlg dlg(grid, 3);
  QVERIFY(Show(dlg));
  TypeInto(dlg.Cell(1, 1), "4");
  TypeInto(dlg.Cell(2, 4), "-2.5x");
  TypeInto(dlg.Cell(3, 2), "");
  QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);
  QVERIFY(dlg.isVisible());
  QVERIFY(TCoeffDlg::IsCellMarked(dlg.Cell(2, 4)));
  QVERIFY(!TCoeffDlg::IsCellMarked(dlg.Cell(1, 1)));
  QCOMPARE(dlg.Cell(3, 2)->text(), QStringLiteral("0.0"));  // a blank cell becomes "0.0"
  TypeInto(dlg.Cell(2, 4), "-2.5");
  QVERIFY(!TCoeffDlg::IsCellMarked(dlg.Cell(2, 4)));
  QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(grid.CrossValue(1, 1), 4.0L);
  QCOMPARE(grid.CrossValue(2, 4), -2.5L);
}

void CrossTermsDialogTest::cancelPutsBackTheLastAcceptedValues() {
  CoeffGrid grid;
  const long double accepted[kCrossPairs] = {2, 0, 0, 0, 0, 0};
  grid.LoadCrossRow(1, accepted);
  for (const bool failedOkFirst : {false, true}) {
    TCrossTermsDlg dlg(grid, 2);
    QVERIFY(Show(dlg));
    TypeInto(dlg.Cell(1, 1), failedOkFirst ? "7q" : "7");
    if (failedOkFirst) QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);
    QTest::mouseClick(Button(dlg, "CancelBtn"), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(grid.CrossText(1, 1), std::string("2"));
    QCOMPARE(grid.CrossValue(1, 1), 2.0L);
    QVERIFY(!grid.CrossMarked(1, 1));
  }
}

void CrossTermsDialogTest::buttonOpensTheGridOverTheDialogsCells() {
  CoeffGrid grid;
  TCoeffDlg dlg(grid);
  for (int i = 3; i <= kMaxVars; ++i)
    for (int j = 1; j <= kCoeffColumns; ++j) dlg.Coeffs[i][j].Edit->setVisible(false);
  QVERIFY(Show(dlg));
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* opened = qobject_cast<TCrossTermsDlg*>(QApplication::activeModalWidget());
    QVERIFY(opened != nullptr);
    seen = true;
    QCOMPARE(ShownHeadings(*opened), (QStringList{"Eq1", "Eq2", "XY"}));
    TypeInto(opened->Cell(2, 1), "-1");
    QTest::mouseClick(Button(*opened, "OKBtn"), Qt::LeftButton);
  });
  QTest::mouseClick(Button(dlg, "CrossBtn"), Qt::LeftButton);
  QVERIFY(seen);
  QCOMPARE(grid.CrossValue(2, 1), -1.0L);
  QVERIFY(dlg.isVisible());
}

QTEST_MAIN(CrossTermsDialogTest)
#include "cross_terms_dialog_test.moc"
