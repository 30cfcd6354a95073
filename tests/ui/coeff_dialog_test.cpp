// The coefficient dialog driven as a user drives it: real mouse clicks and key
// presses on the shown dialog, on the offscreen platform.

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "ui/U_CoeffDlg1.h"

namespace {

// The empty first entry lets column numbers, which start at 1, index the table directly:
// kCaptions[3] is the caption of column 3.
const char* const kCaptions[] = {"", "X^2 +", "X +", "Y^2 +", "Y +", "Z^2 +", "Z +", "W^2 +", "W +", "= 0"};

// The initial texts and their numbers, row by row.
struct InitialRow {
  const char* texts[kCoeffColumns];
  long double values[kCoeffColumns];
};
// These arrays count from 0 while the grid counts from 1, so column j is read at j - 1. The texts
// are compared as text, so "1.0" here and "1" in the next row are not interchangeable.
const InitialRow kCircleRow = {{"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"},
                               {1, 0, 1, 0, 1, 0, 1, 0, -4}};
const InitialRow kParabolaRow = {{"1", "0.0", "0", "-1", "1.0", "0.0", "1.0", "0.0", "-1"},
                                 {1, 0, 0, -1, 1, 0, 1, 0, -1}};
// The null holds the place of row 0, so that row i is read at index i. Rows 3 and 4 start with the
// same contents as row 1.
const InitialRow* const kInitialRows[] = {nullptr, &kCircleRow, &kParabolaRow, &kCircleRow, &kCircleRow};

// A wrong name ends the run through qFatal, so callers can use the result without a null check.
QPushButton* Button(TCoeffDlg& dlg, const char* name) {
  auto* button = dlg.findChild<QPushButton*>(name);
  if (!button) qFatal("no button %s", name);
  return button;
}

// open() returns at once, where exec() would block until the dialog closes, so the test can go on
// to drive it. Either wait can time out, and a caller has to stop then, because focus and key
// handling depend on an active window.
[[nodiscard]] bool ShowDialog(TCoeffDlg& dlg) {
  dlg.open();
  if (!QTest::qWaitForWindowExposed(&dlg)) return false;
  dlg.activateWindow();
  return QTest::qWaitForWindowActive(&dlg);
}

// Replaces the whole text of an edit box by typing, as a user would.
void TypeInto(QLineEdit* edit, const QString& text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  // keyClicks with an empty text would send no key and leave the selected old text in place, so
  // Delete does the emptying.
  if (text.isEmpty()) {
    QTest::keyClick(edit, Qt::Key_Delete);
  } else {
    QTest::keyClicks(edit, text);
  }
}

// With N unknowns: rows 1..N show columns 1..2N and 9, all else hidden.
void ShowCellsFor(TCoeffDlg& dlg, int n) {
  for (int i = 1; i <= kMaxVars; ++i) {
    for (int j = 1; j <= kCoeffColumns; ++j) {
      // With n = 2 this shows columns 1 to 4 and 9 in rows 1 and 2. Column 9 is the constant,
      // which an equation has whatever the number of unknowns.
      const bool visible = i <= n && (j <= 2 * n || j == 9);
      dlg.Coeffs[i][j].Edit->setVisible(visible);
      dlg.Coeffs[i][j].Lbl->setVisible(visible);
    }
  }
}

int TagOf(const QWidget* widget) { return widget ? widget->property("tag").toInt() : -1; }

// QString::number takes no long double. 17 significant digits tell any two doubles apart, but what
// the narrowing drops is lost, so this is for failure messages and not for comparing.
QString Describe(long double value) { return QString::number(static_cast<double>(value), 'g', 17); }

}  // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row of
// that table. Each test builds its own TCoeffDlg, so marks, texts and numbers do not carry over
// from one to the next.
class CoeffDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void gridIsBuiltFromTheTags();
  void dialogFrame();
  void controlGeometry_data();
  void controlGeometry();
  void labelsFitTheirTexts();
  void fonts_data();
  void fonts();
  void shownCentredOnTheScreen();
  void validation_data();
  void validation();
  void blankTextsThatCannotBeTyped_data();
  void blankTextsThatCannotBeTyped();
  void twoInvalidCellsMarkedInOnePress();
  void markIsPureRedOnScreen();
  void typedCharacterClearsTheMark();
  void settingTheSameTextKeepsTheMark();
  void hiddenCellsAreValidatedToo_data();
  void hiddenCellsAreValidatedToo();
  void caseCellsValid_data();
  void caseCellsValid();
  void editBoxesTakeAtMost2047Characters();
  void cancelPaths_data();
  void cancelPaths();
  void validationOnTheHiddenDialog();
  void tabOrder_data();
  void tabOrder();
};

void CoeffDialogTest::gridIsBuiltFromTheTags() {
  TCoeffDlg dlg;
  QList<QWidget*> seen;
  for (int i = 1; i <= kMaxVars; ++i) {
    for (int j = 1; j <= kCoeffColumns; ++j) {
      const TCoeffCell& cell = dlg.Coeffs[i][j];
      const QString where = QStringLiteral("cell %1,%2").arg(i).arg(j);
      QVERIFY2(cell.Edit && cell.Lbl, qPrintable(where));
      // The tag packs the position as 10 * row + column, so row 2, column 4 is 24. This works only
      // while columns stay below 10; the tests unpack it with / 10 and % 10.
      QCOMPARE(TagOf(cell.Edit), 10 * i + j);
      QCOMPARE(TagOf(cell.Lbl), 10 * i + j);
      // Both sit in the panel of their row.
      QCOMPARE(cell.Edit->parentWidget()->geometry().top(), 48 + 40 * (i - 1));
      QCOMPARE(cell.Lbl->parentWidget(), cell.Edit->parentWidget());
      QCOMPARE(cell.Lbl->text(), QString(kCaptions[j]));
      QCOMPARE(cell.Edit->text(), QString(kInitialRows[i]->texts[j - 1]));
      QVERIFY2(cell.Value == kInitialRows[i]->values[j - 1],
               qPrintable(where + " value " + Describe(cell.Value)));
      // No widget may serve two cells: a grid filled from wrong tags could otherwise repeat one
      // box and still look complete.
      QVERIFY2(!seen.contains(cell.Edit) && !seen.contains(cell.Lbl), qPrintable(where));
      seen << cell.Edit << cell.Lbl;
    }
  }
  // 4 rows of 9 columns make 36, so the dialog has no edit box outside the grid.
  QCOMPARE(dlg.findChildren<QLineEdit*>().size(), 36);
}

void CoeffDialogTest::dialogFrame() {
  TCoeffDlg dlg;
  QCOMPARE(dlg.windowTitle(), QString("Set coefficients for quadratic equations to be solved"));
  QCOMPARE(dlg.size(), QSize(814, 294));
  // Minimum and maximum equal to the size mean that the user cannot resize the dialog.
  QCOMPARE(dlg.minimumSize(), QSize(814, 294));
  QCOMPARE(dlg.maximumSize(), QSize(814, 294));
  const Qt::WindowFlags flags = dlg.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
  QVERIFY(Button(dlg, "OKBtn")->isDefault());
  QCOMPARE(Button(dlg, "OKBtn")->text(), QString("OK"));
  QCOMPARE(Button(dlg, "CancelBtn")->text(), QString("Cancel"));
  for (int k = 1; k <= kMaxVars; ++k) {
    auto* panel = dlg.findChild<QFrame*>(QStringLiteral("Panel%1").arg(k));
    QVERIFY(panel);
    QCOMPARE(panel->frameShape(), QFrame::Panel);
    QCOMPARE(panel->frameShadow(), QFrame::Raised);
  }
}

// A control is named by its object name, or by "edit"/"label" and its tag.
static QWidget* FindControl(TCoeffDlg& dlg, const QString& name) {
  // "edit 24" splits into a kind and a tag, which leads to Coeffs[2][4]; a name without a blank,
  // such as "OKBtn", is looked up as an object name. With a tag, any kind other than "edit" gives
  // the label.
  const QStringList parts = name.split(' ');
  if (parts.size() == 1) return dlg.findChild<QWidget*>(name);
  const int tag = parts[1].toInt();
  const TCoeffCell& cell = dlg.Coeffs[tag / 10][tag % 10];
  return parts[0] == "edit" ? static_cast<QWidget*>(cell.Edit) : cell.Lbl;
}

void CoeffDialogTest::controlGeometry_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QRect>("expected");  // a width of 0: sized to its text
  QTest::newRow("OK") << "OKBtn" << QRect(255, 236, 75, 25);
  QTest::newRow("Cancel") << "CancelBtn" << QRect(375, 236, 75, 25);
  // The panels are 40 pixels apart: panel 3 is at 48 + 2 * 40 = 128. The cell rectangles below are
  // relative to their panel, so they have the same top in each row.
  QTest::newRow("panel 1") << "Panel1" << QRect(48, 48, 753, 33);
  QTest::newRow("panel 2") << "Panel2" << QRect(48, 88, 753, 33);
  QTest::newRow("panel 3") << "Panel3" << QRect(48, 128, 753, 33);
  QTest::newRow("panel 4") << "Panel4" << QRect(48, 168, 753, 33);
  QTest::newRow("edit 11") << "edit 11" << QRect(64, 4, 41, 24);
  QTest::newRow("edit 22") << "edit 22" << QRect(144, 4, 41, 24);
  QTest::newRow("edit 33") << "edit 33" << QRect(208, 4, 41, 24);
  QTest::newRow("edit 44") << "edit 44" << QRect(288, 4, 41, 24);
  QTest::newRow("edit 15") << "edit 15" << QRect(352, 4, 41, 24);
  QTest::newRow("edit 26") << "edit 26" << QRect(440, 4, 41, 24);
  QTest::newRow("edit 37") << "edit 37" << QRect(504, 4, 41, 24);
  QTest::newRow("edit 38") << "edit 38" << QRect(592, 4, 41, 24);
  QTest::newRow("edit 48 (row 4 is off)") << "edit 48" << QRect(584, 4, 41, 24);
  QTest::newRow("edit 49") << "edit 49" << QRect(664, 4, 41, 24);
  QTest::newRow("label 11") << "label 11" << QRect(104, 8, 0, 0);
  QTest::newRow("label 22") << "label 22" << QRect(184, 8, 0, 0);
  QTest::newRow("label 33") << "label 33" << QRect(248, 8, 0, 0);
  QTest::newRow("label 44") << "label 44" << QRect(328, 8, 0, 0);
  QTest::newRow("label 15") << "label 15" << QRect(392, 8, 0, 0);
  QTest::newRow("label 26") << "label 26" << QRect(480, 8, 0, 0);
  QTest::newRow("label 37") << "label 37" << QRect(544, 8, 0, 0);
  QTest::newRow("label 48") << "label 48" << QRect(632, 8, 0, 0);
  QTest::newRow("label 19") << "label 19" << QRect(710, 8, 0, 0);
  QTest::newRow("row label 1") << "RowLbl1" << QRect(8, 8, 0, 0);
  QTest::newRow("row label 4") << "RowLbl4" << QRect(8, 8, 0, 0);
}

void CoeffDialogTest::controlGeometry() {
  QFETCH(QString, control);
  QFETCH(QRect, expected);
  TCoeffDlg dlg;
  QWidget* widget = FindControl(dlg, control);
  QVERIFY(widget);
  // The size of a label depends on the font metrics, so only its position is fixed here;
  // labelsFitTheirTexts checks the size.
  if (expected.width() == 0) {
    QCOMPARE(widget->pos(), expected.topLeft());
  } else {
    QCOMPARE(widget->geometry(), expected);
  }
}

void CoeffDialogTest::labelsFitTheirTexts() {
  TCoeffDlg dlg;
  QList<QLabel*> labels = dlg.findChildren<QLabel*>();
  // 36 cell captions and 4 row labels.
  QCOMPARE(labels.size(), 40);
  for (QLabel* label : labels) {
    const QFontMetrics metrics(label->font());
    const int textWidth = metrics.horizontalAdvance(label->text());
    // The width may exceed the text by up to 2 pixels. Less than the text would cut it off, and
    // more would mean that the label was not sized to its text.
    QVERIFY2(label->width() >= textWidth && label->width() <= textWidth + 2,
             qPrintable(QStringLiteral("%1: %2 for %3").arg(label->text()).arg(label->width()).arg(textWidth)));
    QVERIFY2(label->height() >= metrics.height() && label->height() <= metrics.height() + 2, qPrintable(label->text()));
    // Every label ends inside its panel.
    QVERIFY(label->geometry().right() < label->parentWidget()->width());
  }
}

void CoeffDialogTest::fonts_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("family");
  QTest::addColumn<int>("pixelSize");
  QTest::addColumn<bool>("bold");
  QTest::newRow("dialog") << "TCoeffDlg" << "Arial" << 11 << false;
  QTest::newRow("OK") << "OKBtn" << "MS Sans Serif" << 11 << true;
  QTest::newRow("Cancel") << "CancelBtn" << "MS Sans Serif" << 11 << true;
  QTest::newRow("row label") << "RowLbl2" << "Arial" << 16 << false;
  QTest::newRow("edit box") << "edit 27" << "MS Sans Serif" << 13 << true;
  QTest::newRow("cell label") << "label 27" << "Arial" << 13 << true;
}

void CoeffDialogTest::fonts() {
  QFETCH(QString, control);
  QFETCH(QString, family);
  QFETCH(int, pixelSize);
  QFETCH(bool, bold);
  TCoeffDlg dlg;
  // findChild looks only at descendants, so the dialog itself has to be picked by hand.
  QWidget* widget = control == "TCoeffDlg" ? &dlg : FindControl(dlg, control);
  QVERIFY(widget);
  // font() gives the font as requested, whether or not it is installed; the face really used comes
  // from QFontInfo below.
  const QFont font = widget->font();
  QCOMPARE(font.family(), family);
  QCOMPARE(font.pixelSize(), pixelSize);
  QCOMPARE(font.bold(), bold);
  // Neither face is installed here; Liberation Sans stands in for both.
  QCOMPARE(QFontInfo(font).family(), QString("Liberation Sans"));
}

void CoeffDialogTest::shownCentredOnTheScreen() {
  // An owner in the top left corner: a dialog centred over it would sit there
  // too.
  QWidget owner;
  owner.setGeometry(10, 10, 200, 150);
  owner.show();
  TCoeffDlg dlg(&owner);
  QVERIFY(ShowDialog(dlg));
  const QRect available = dlg.screen()->availableGeometry();
  const QRect frame = dlg.frameGeometry();
  // Centred along each side where the frame fits; where it does not (the
  // offscreen screen is 800 pixels wide), its corner stays on the screen.
  QVERIFY2(frame.width() > available.width() || qAbs(frame.center().x() - available.center().x()) <= 1,
           qPrintable(QStringLiteral("left at %1").arg(frame.left())));
  // The 814 pixel dialog is wider than the 800 pixel screen, so there the left edges must
  // coincide. On a wider screen this check passes by its first half, and the centring check above
  // does the work.
  QVERIFY2(frame.width() <= available.width() || frame.left() == available.left(),
           qPrintable(QStringLiteral("left at %1").arg(frame.left())));
  QVERIFY2(qAbs(frame.center().y() - available.center().y()) <= 1,
           qPrintable(QStringLiteral("top at %1").arg(frame.top())));

  // The same at every showing, wherever the user left it.
  dlg.reject();
  // The position is changed while the dialog is hidden, so an equal frame afterwards shows that
  // the showing itself placed it again.
  dlg.move(300, 400);
  QVERIFY(ShowDialog(dlg));
  QCOMPARE(dlg.frameGeometry(), frame);
}

void CoeffDialogTest::validation_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("valid");
  // A rejected text still leaves a number in the cell: "2,5" leaves 2, the part before the comma,
  // while "2.5x" leaves 25, the digits without regard to the point. "1e99999" leaves 0.
  QTest::addColumn<double>("value");    // what the cell keeps, valid or not
  QTest::addColumn<QString>("shown");   // the text after OK
  QTest::newRow("leading blank") << " 7" << true << 7.0 << " 7";
  QTest::newRow("trailing blank") << "7 " << false << 7.0 << "7 ";
  QTest::newRow("point alone") << "." << true << 0.0 << ".";
  QTest::newRow("exponent alone") << "e3" << true << 0.0 << "e3";
  QTest::newRow("plus and fraction") << "+.5" << true << 0.5 << "+.5";
  QTest::newRow("exponent") << "1.5e3" << true << 1500.0 << "1.5e3";
  QTest::newRow("negative exponent") << "-12.5E-1" << true << -1.25 << "-12.5E-1";
  QTest::newRow("point last") << "5." << true << 5.0 << "5.";
  QTest::newRow("exponent without digits") << "1e" << false << 1.0 << "1e";
  QTest::newRow("sign alone") << "-" << false << 0.0 << "-";
  QTest::newRow("comma") << "2,5" << false << 2.0 << "2,5";
  QTest::newRow("digits before a letter") << "2.5x" << false << 25.0 << "2.5x";
  QTest::newRow("beyond the range") << "1e99999" << false << 0.0 << "1e99999";
  // Emptied or blank text counts as zero and is rewritten to "0.0", while other accepted texts
  // stay as typed, even "." with the value 0.
  QTest::newRow("emptied") << "" << true << 0.0 << "0.0";
  QTest::newRow("blanks") << "   " << true << 0.0 << "0.0";
}

void CoeffDialogTest::validation() {
  QFETCH(QString, typed);
  QFETCH(bool, valid);
  QFETCH(double, value);
  QFETCH(QString, shown);
  TCoeffDlg dlg;
  QVERIFY(ShowDialog(dlg));
  QLineEdit* edit = dlg.Coeffs[2][4].Edit;
  TypeInto(edit, typed);
  // The box takes any of these characters without a filter. Checking this before OK means that a
  // different text afterwards comes from the validation and not from the typing.
  QCOMPARE(edit->text(), typed);
  QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);

  QCOMPARE(edit->text(), shown);
  // The expected values, such as 0.5, -1.25 and 1500, are exact in binary, so widening the double
  // and comparing with == is sound.
  QVERIFY2(dlg.Coeffs[2][4].Value == static_cast<long double>(value), qPrintable(Describe(dlg.Coeffs[2][4].Value)));
  QCOMPARE(TCoeffDlg::IsCellMarked(edit), !valid);
  QCOMPARE(dlg.AllCellsValid(), valid);
  // A valid text closes the dialog with Accepted; an invalid one in this visible cell keeps it
  // open for correction.
  QCOMPARE(dlg.isVisible(), !valid);
  if (valid) QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void CoeffDialogTest::blankTextsThatCannotBeTyped_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<QString>("shown");
  QTest::newRow("tab only") << "\t" << true << "0.0";
  // Control characters count as blank when nothing else is in the box, but a tab in front of a
  // digit is an error, although a space there is accepted. The no-break space is not blank at all.
  QTest::newRow("control characters") << QString("\x01 \x1f") << true << "0.0";
  QTest::newRow("tab before a digit") << "\t7" << false << "\t7";
  QTest::newRow("no-break space") << QString(QChar(0xA0)) << false << QString(QChar(0xA0));
}

void CoeffDialogTest::blankTextsThatCannotBeTyped() {
  QFETCH(QString, text);
  QFETCH(bool, valid);
  QFETCH(QString, shown);
  TCoeffDlg dlg;
  // setText puts in what the keyboard cannot: a Tab key press, for instance, would move the focus
  // and insert nothing.
  dlg.Coeffs[1][9].Edit->setText(text);
  QVERIFY(ShowDialog(dlg));
  // Return sent to the dialog presses its default button, which is OK.
  QTest::keyClick(&dlg, Qt::Key_Return);
  QCOMPARE(dlg.Coeffs[1][9].Edit->text(), shown);
  QCOMPARE(TCoeffDlg::IsCellMarked(dlg.Coeffs[1][9].Edit), !valid);
  QCOMPARE(dlg.isVisible(), !valid);
}

void CoeffDialogTest::twoInvalidCellsMarkedInOnePress() {
  TCoeffDlg dlg;
  QVERIFY(ShowDialog(dlg));
  // The two faulty cells lie in different rows with valid changes after each, so a pass that
  // stopped at the first error, or at the end of its row, would be noticed.
  TypeInto(dlg.Coeffs[1][1].Edit, "2,5");
  TypeInto(dlg.Coeffs[1][2].Edit, "3");
  TypeInto(dlg.Coeffs[2][9].Edit, "x");
  TypeInto(dlg.Coeffs[3][5].Edit, "8");
  // Enter in an edit box presses the default button.
  QTest::keyClick(dlg.Coeffs[3][5].Edit, Qt::Key_Return);

  QVERIFY(dlg.isVisible());
  QVERIFY(!dlg.AllCellsValid());
  for (int i = 1; i <= kMaxVars; ++i) {
    for (int j = 1; j <= kCoeffColumns; ++j) {
      const bool invalid = (i == 1 && j == 1) || (i == 2 && j == 9);
      QVERIFY2(TCoeffDlg::IsCellMarked(dlg.Coeffs[i][j].Edit) == invalid, qPrintable(QStringLiteral("cell %1,%2").arg(i).arg(j)));
    }
  }
  // The pass goes on past the first invalid cell: the valid cells after it
  // took their new numbers.
  QVERIFY(dlg.Coeffs[1][2].Value == 3);
  QVERIFY(dlg.Coeffs[3][5].Value == 8);
  // The cell started at -1, so the 0 shows that a text with no digits replaces the old number and
  // does not keep it.
  QVERIFY(dlg.Coeffs[2][9].Value == 0);
}

void CoeffDialogTest::markIsPureRedOnScreen() {
  TCoeffDlg dlg;
  QVERIFY(ShowDialog(dlg));
  TypeInto(dlg.Coeffs[1][3].Edit, "2,5");
  QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);
  // grab() renders the widget, so the test sees the colour as painted, which a style could change
  // even with the right palette.
  const QImage marked = dlg.Coeffs[1][3].Edit->grab().toImage();
  const QImage normal = dlg.Coeffs[1][4].Edit->grab().toImage();
  // Inside the frame, below the text.
  const QPoint inside(4, marked.height() / marked.devicePixelRatio() - 5);
  QCOMPARE(marked.pixelColor(inside), QColor(255, 0, 0));
  // The neighbour was valid in the same press and must have kept its ordinary background.
  QCOMPARE(normal.pixelColor(inside), QApplication::palette().color(QPalette::Base));
}

void CoeffDialogTest::typedCharacterClearsTheMark() {
  TCoeffDlg dlg;
  QVERIFY(ShowDialog(dlg));
  QLineEdit* first = dlg.Coeffs[1][5].Edit;
  QLineEdit* second = dlg.Coeffs[4][8].Edit;
  TypeInto(first, "2,5");
  TypeInto(second, "1e");
  QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);
  QVERIFY(TCoeffDlg::IsCellMarked(first) && TCoeffDlg::IsCellMarked(second));

  // Still no number, yet the mark goes with the first keystroke.
  QTest::mouseClick(first, Qt::LeftButton);
  // The click may have put the cursor inside the text; End makes sure that the X is appended.
  QTest::keyClick(first, Qt::Key_End);
  QTest::keyClick(first, Qt::Key_X);
  QCOMPARE(first->text(), QString("2,5x"));
  QVERIFY(!TCoeffDlg::IsCellMarked(first));
  QCOMPARE(first->palette().color(QPalette::Base), dlg.palette().color(QPalette::Base));
  // Marks are cleared cell by cell: editing the first box must not touch the second.
  QVERIFY(TCoeffDlg::IsCellMarked(second));

  QTest::mouseClick(second, Qt::LeftButton);
  QTest::keyClick(second, Qt::Key_End);
  // Deleting counts as an edit too. It turns "1e" into "1", which is what lets the second OK below
  // accept the dialog and store 1 in this cell.
  QTest::keyClick(second, Qt::Key_Backspace);
  QVERIFY(!TCoeffDlg::IsCellMarked(second));

  TypeInto(first, "2.5");
  QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QVERIFY(dlg.Coeffs[1][5].Value == 2.5L);
  QVERIFY(dlg.Coeffs[4][8].Value == 1);
}

// The mark goes when the text changes, not when it is merely set. Setting "abc" again changes
// nothing and keeps the mark; "abd" clears it, although it is no number either.
void CoeffDialogTest::settingTheSameTextKeepsTheMark() {
  TCoeffDlg dlg;
  QLineEdit* edit = dlg.Coeffs[3][3].Edit;
  edit->setText("abc");
  dlg.OKBtnClick();
  QVERIFY(TCoeffDlg::IsCellMarked(edit));
  edit->setText("abc");
  QVERIFY(TCoeffDlg::IsCellMarked(edit));
  edit->setText("abd");
  QVERIFY(!TCoeffDlg::IsCellMarked(edit));
}

void CoeffDialogTest::hiddenCellsAreValidatedToo_data() {
  QTest::addColumn<int>("n");                  // the cells shown: rows 1..n, columns 1..2n and 9
  QTest::addColumn<QList<int>>("invalidTags");  // cells given "abc"
  QTest::addColumn<bool>("staysOpen");
  // Tag 47 is row 4, column 7, outside the two rows shown; tag 17 is in a shown row but beyond
  // column 4, the last one for two unknowns apart from the constant.
  QTest::newRow("a hidden row") << 2 << QList<int>{47} << false;
  QTest::newRow("a hidden column of a shown row") << 2 << QList<int>{17} << false;
  QTest::newRow("one unknown, hidden cells everywhere") << 1 << QList<int>{13, 21, 39, 48} << false;
  QTest::newRow("a hidden and a shown one") << 2 << QList<int>{47, 24} << true;
  QTest::newRow("a shown constant") << 1 << QList<int>{19} << true;
  QTest::newRow("every cell shown") << 4 << QList<int>{47} << true;
}

void CoeffDialogTest::hiddenCellsAreValidatedToo() {
  QFETCH(int, n);
  QFETCH(QList<int>, invalidTags);
  QFETCH(bool, staysOpen);
  TCoeffDlg dlg;
  ShowCellsFor(dlg, n);
  // Texts left over in cells the current count hides, as an earlier case
  // with more equations leaves them.
  for (int tag : invalidTags) dlg.Coeffs[tag / 10][tag % 10].Edit->setText("abc");
  // Two more cells that are hidden for n up to 2: one to be rewritten to "0.0", one to take the
  // number 9. They show that the pass does its full work on hidden cells, not just the marking.
  dlg.Coeffs[3][2].Edit->setText("");
  dlg.Coeffs[1][6].Edit->setText("9");
  QVERIFY(ShowDialog(dlg));
  QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);

  // Every cell is parsed and marked as before, hidden or not ...
  for (int tag : invalidTags) {
    QVERIFY2(TCoeffDlg::IsCellMarked(dlg.Coeffs[tag / 10][tag % 10].Edit), qPrintable(QString::number(tag)));
    QVERIFY(dlg.Coeffs[tag / 10][tag % 10].Value == 0);
  }
  // AllCellsValid takes hidden cells into account, so it is false even when the dialog was
  // accepted. Acceptance alone therefore does not mean that every cell holds a number;
  // CaseCellsValid answers for the cells a given count uses.
  QVERIFY(!dlg.AllCellsValid());
  QCOMPARE(dlg.Coeffs[3][2].Edit->text(), QString("0.0"));
  QVERIFY(dlg.Coeffs[1][6].Value == 9);
  // ... and only a cell the user can see, and so mend, keeps the dialog open.
  QCOMPARE(dlg.isVisible(), staysOpen);
  if (!staysOpen) {
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    return;
  }
  // An invalid cell holds back OK only; Cancel must still close the dialog.
  QTest::mouseClick(Button(dlg, "CancelBtn"), Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void CoeffDialogTest::caseCellsValid_data() {
  QTest::addColumn<int>("tag");  // the one cell given "1e"
  // A count n uses rows 1 to n with columns 1 to 2n and 9. Tag 14 is column 4, which n = 1 does
  // not reach, so only 1 stays valid; tag 39 is in row 3, so 1 and 2 do.
  QTest::addColumn<QList<int>>("validFor");  // the counts whose case cells are all valid
  QTest::newRow("none invalid") << 0 << QList<int>{1, 2, 3, 4};
  QTest::newRow("X^2 of Eq 1") << 11 << QList<int>{};
  QTest::newRow("constant of Eq 1") << 19 << QList<int>{};
  QTest::newRow("Y of Eq 1") << 14 << QList<int>{1};
  QTest::newRow("W of Eq 1") << 18 << QList<int>{1, 2, 3};
  QTest::newRow("X of Eq 2") << 22 << QList<int>{1};
  QTest::newRow("constant of Eq 3") << 39 << QList<int>{1, 2};
  QTest::newRow("W^2 of Eq 4") << 47 << QList<int>{1, 2, 3};
}

void CoeffDialogTest::caseCellsValid() {
  QFETCH(int, tag);
  QFETCH(QList<int>, validFor);
  TCoeffDlg dlg;
  // Before any validation a new dialog must already report valid cells for every count.
  for (int n = 1; n <= kMaxVars; ++n) QVERIFY(dlg.CaseCellsValid(n));
  // Tag 0 stands for no faulty cell, and Coeffs[0][0] is not part of the grid, so it must not be
  // touched.
  if (tag != 0) dlg.Coeffs[tag / 10][tag % 10].Edit->setText("1e");
  dlg.OKBtnClick();
  for (int n = 1; n <= kMaxVars; ++n)
    QVERIFY2(dlg.CaseCellsValid(n) == validFor.contains(n), qPrintable(QStringLiteral("n = %1").arg(n)));
  // A later validation counts afresh.
  if (tag != 0) dlg.Coeffs[tag / 10][tag % 10].Edit->setText("1");
  dlg.OKBtnClick();
  for (int n = 1; n <= kMaxVars; ++n) QVERIFY(dlg.CaseCellsValid(n));
}

void CoeffDialogTest::cancelPaths_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancel button") << "button";
  QTest::newRow("Esc") << "escape";
  QTest::newRow("close box") << "close box";
}

void CoeffDialogTest::cancelPaths() {
  QFETCH(QString, how);
  TCoeffDlg dlg;
  QVERIFY(ShowDialog(dlg));
  QLineEdit* edit = dlg.Coeffs[2][4].Edit;
  TypeInto(edit, "2,5");
  if (how == "button") {
    QTest::mouseClick(Button(dlg, "CancelBtn"), Qt::LeftButton);
  } else if (how == "escape") {
    QTest::keyClick(edit, Qt::Key_Escape);
  } else {
    // The window handle exists only once the dialog has been shown. Closing through it takes the
    // route of a window system request, not that of a button click.
    QVERIFY(dlg.windowHandle());
    dlg.windowHandle()->close();
  }
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  // Cancelling validates nothing.
  QVERIFY(!TCoeffDlg::IsCellMarked(edit));
  // -1 is the initial number of this cell. Had "2,5" been validated, the cell would hold 2.
  QVERIFY(dlg.Coeffs[2][4].Value == -1);
  QCOMPARE(edit->text(), QString("2,5"));
}

void CoeffDialogTest::validationOnTheHiddenDialog() {
  TCoeffDlg dlg;
  dlg.Coeffs[2][2].Edit->setText("1E-5");
  // The handler is called directly, with no window shown. The outcome is then read from
  // AllCellsValid, since visibility says nothing here: the dialog stays hidden after the valid
  // text and after the invalid one.
  dlg.OKBtnClick();
  QVERIFY(dlg.AllCellsValid());
  QVERIFY(!dlg.isVisible());
  // 1E-5 has no exact binary form, so the last digits depend on how the number was computed; a
  // range avoids relying on them.
  QVERIFY(dlg.Coeffs[2][2].Value > 0.9e-5L && dlg.Coeffs[2][2].Value < 1.1e-5L);
  dlg.Coeffs[2][2].Edit->setText("1E-");
  dlg.OKBtnClick();
  QVERIFY(!dlg.AllCellsValid());
  QVERIFY(!dlg.isVisible());
  QVERIFY(TCoeffDlg::IsCellMarked(dlg.Coeffs[2][2].Edit));
}

void CoeffDialogTest::tabOrder_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QList<int>>("order");  // 0: OKBtn, -1: CancelBtn, else a cell tag
  QList<int> all = {0, -1};
  for (int i = 1; i <= kMaxVars; ++i) {
    // Within a row the focus visits columns 5 to 9 first and then 1 to 4. Hidden boxes are
    // skipped, so with two unknowns row 1 gives 19, 11, 12, 13, 14.
    for (int j : {5, 6, 7, 8, 9, 1, 2, 3, 4}) all << 10 * i + j;
  }
  QTest::newRow("every cell shown") << 4 << all;
  QTest::newRow("two unknowns") << 2 << QList<int>{0, -1, 19, 11, 12, 13, 14, 29, 21, 22, 23, 24};
  QTest::newRow("one unknown") << 1 << QList<int>{0, -1, 19, 11, 12};
}

void CoeffDialogTest::tabOrder() {
  QFETCH(int, n);
  QFETCH(QList<int>, order);
  TCoeffDlg dlg;
  ShowCellsFor(dlg, n);
  QVERIFY(ShowDialog(dlg));
  // Turns the focused widget into the numbers used in the table. The buttons are compared first
  // because their codes are not cell tags.
  auto code = [&](QWidget* w) {
    if (w == Button(dlg, "OKBtn")) return 0;
    if (w == Button(dlg, "CancelBtn")) return -1;
    return TagOf(w);
  };
  // The dialog opens on its first control; the round ends where it began.
  QList<int> walked{code(QApplication::focusWidget())};
  // One Tab for each entry, starting from the widget focused at opening, gives order.size() + 1
  // codes. The last Tab must wrap round to OK, hence the extra 0 in the comparison.
  for (qsizetype k = 0; k < order.size(); ++k) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    walked << code(QApplication::focusWidget());
  }
  QCOMPARE(walked, order + QList<int>{0});
}

void CoeffDialogTest::editBoxesTakeAtMost2047Characters() {
  TCoeffDlg dlg;
  QVERIFY(ShowDialog(dlg));
  for (int i = 1; i <= kMaxVars; ++i)
    for (int j = 1; j <= kCoeffColumns; ++j) QCOMPARE(dlg.Coeffs[i][j].Edit->maxLength(), 2047);

  // A long paste is cut at once, and the cut text is what a case file holds.
  QLineEdit* edit = dlg.Coeffs[2][9].Edit;
  // Ten million zeros after the 1, far above the limit. Pasting over the selected text must keep
  // the first 2047 characters: the 1 and 2046 zeros.
  QGuiApplication::clipboard()->setText("1" + QString(10'000'000, '0'));
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(edit->text(), "1" + QString(2046, '0'));
  // The box is full and nothing is selected after the paste, so a further digit must be refused.
  QTest::keyClick(edit, Qt::Key_5);
  QCOMPARE(edit->text().size(), 2047);
  QTest::mouseClick(Button(dlg, "OKBtn"), Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
  // A 1 with 2046 zeros is 1e2046. That is far beyond a double, which ends near 1.8e308, so this
  // holds only where long double has a wider range and the number is not narrowed on the way.
  QCOMPARE(dlg.Coeffs[2][9].Value, 1e2046L);
}

// QTEST_MAIN supplies a main that creates the QApplication the widgets need and runs the slots.
// The .moc include follows because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(CoeffDialogTest)
#include "coeff_dialog_test.moc"
