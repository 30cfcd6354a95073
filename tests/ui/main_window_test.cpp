// The main window driven as a user drives it: real key presses and mouse
// clicks on the shown window, on the offscreen platform, with the modal
// services scripted.

#include <QApplication>
#include <QCheckBox>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <memory>

#include "model/Quadratics.h"
#include "rtl/FloatErrors.h"
#include "rtl/Messages.h"
#include "ui/AppTitle.h"
#include "ui/LinkLabel.h"
#include "ui/MainWindow.h"
#include "ui/MemoLines.h"
#include "ui/NbrSpinEdit.h"
#include "ui/QtServices.h"
#include "ui/U_CoeffDlg1.h"
#include "ui/WindowPlacement.h"
#include "ui/FakeServices.h"
#include "ui/WindowDriver.h"

namespace {

// The equation lines of the default case for each count.
const QStringList kDefaultEquations[] = {
    {},
    {" X^2 - 4.00 = 0"},
    {" X^2 + Y^2 - 4.00 = 0", " X^2 - Y - 1.00 = 0"},
    {" X^2 + Y^2 + Z^2 - 4.00 = 0", " X^2 - Y + Z^2 - 1.00 = 0", " X^2 + Y^2 + Z^2 - 4.00 = 0"},
    {" X^2 + Y^2 + Z^2 + W^2 - 4.00 = 0", " X^2 - Y + Z^2 + W^2 - 1.00 = 0",
     " X^2 + Y^2 + Z^2 + W^2 - 4.00 = 0", " X^2 + Y^2 + Z^2 + W^2 - 4.00 = 0"},
};

// The listing for count n is one heading and three lines an equation: its number, its text and an
// empty line. So n = 2 gives 1 + 3 * 2 = 7 lines. n indexes kDefaultEquations directly and must be
// from 0 to 4.
QStringList DefaultListing(int n) {
  QStringList lines = {"Current equations:"};
  for (int i = 1; i <= n; ++i)
    lines << QStringLiteral("Eq %1: ").arg(i) << kDefaultEquations[n][i - 1] << "";
  return lines;
}

// Types each character as a key of its own; QTest knows keys for ASCII only.
void TypeKeys(QWidget* widget, const QString& text) {
  // A character from 128 up goes as a press and a release with Qt::Key_unknown that carry the
  // character as their text, so the widget still sees typed input. Both events carry it, so a
  // widget that beeps at a refused character must do so on the press alone for one beep to be
  // counted.
  for (QChar c : text) {
    if (c.unicode() < 128) {
      QTest::keyClick(widget, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Puts any text into the spin box through the clipboard.
void PasteInto(QLineEdit* edit, const QString& text) {
  // Select all, then paste, so the old text is replaced in one edit. The click near the left edge
  // gives the box the focus first. The clipboard route is needed because the spin box refuses most
  // characters as typed keys, such as letters and blanks, but takes them from a paste.
  QGuiApplication::clipboard()->setText(text);
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// What one variable count shows: the columns of the coefficient dialog and the initial-value boxes
// of the main window.
struct Visibility {
  QList<int> columns;  // shown in each of rows 1..N
  QString boxes;       // letters of the initial-value boxes shown
};
// Indexed by the count, so entry 0 only fills the place. Count n shows columns 1 to 2n and column
// 9: for n = 3 that is 1 to 6 and 9.
const Visibility kShownFor[] = {
    {},
    {{1, 2, 9}, "X"},
    {{1, 2, 3, 4, 9}, "XY"},
    {{1, 2, 3, 4, 5, 6, 9}, "XYZ"},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "XYZW"},
};

void ExpectShownFor(Program& p, int n) {
  for (int i = 1; i <= kMaxVars; ++i) {
    for (int j = 1; j <= kCoeffColumns; ++j) {
      const bool expected = i <= n && kShownFor[n].columns.contains(j);
      const TCoeffCell& cell = p.Dialog().Coeffs[i][j];
      QVERIFY2(cell.Edit->isHidden() != expected, qPrintable(QStringLiteral("cell %1,%2").arg(i).arg(j)));
      QVERIFY2(cell.Lbl->isHidden() != expected, qPrintable(QStringLiteral("label %1,%2").arg(i).arg(j)));
    }
  }
  const std::pair<QLabel*, QLineEdit*> boxes[] = {{p.ui.XLbl, p.ui.Xedt},
                                                  {p.ui.YLbl, p.ui.YEdt},
                                                  {p.ui.ZLbl, p.ui.ZEdt},
                                                  {p.ui.WLbl, p.ui.WEdt}};
  for (int k = 0; k < 4; ++k) {
    const bool expected = kShownFor[n].boxes.contains(QLatin1Char("XYZW"[k]));
    QCOMPARE(boxes[k].first->isHidden(), !expected);
    QCOMPARE(boxes[k].second->isHidden(), !expected);
  }
}

// Marker text put into Memo1 before an action. If it is still there afterwards, nothing listed the
// equations afresh; if the listing has replaced it, the change was handled.
const QString kSolveReport = QStringLiteral("a Solve report");

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void createdWindowBeforeItsFirstActivation();
  void firstActivationListsTheDefaultCase();
  void changingTheCountShowsItsCellsAndListsAfresh_data();
  void changingTheCountShowsItsCellsAndListsAfresh();
  void typedSevenActsAsFourAndBecomesFourOnLeaving();
  void typedZeroActsAsOne();
  void emptiedBoxActsAsOneAndStaysEmpty();
  void leavingTheBox_data();
  void leavingTheBox();
  void stepping_data();
  void stepping();
  void typedCharacters_data();
  void typedCharacters();
  void pasteTakesAnyText();
  void setValueClampsAndChangesOnlyOnNewText_data();
  void setValueClampsAndChangesOnlyOnNewText();
  void countInUse_data();
  void countInUse();
  void activationRunsOnceOnly();
  void layout_data();
  void layout();
  void fonts_data();
  void fonts();
  void tabOrder();
  void explanatoryText();
  void resultsBoxStartsWithOneLine();
  void linkLabelOpensTheHomepage();
  void resizingMovesOnlyTheLinkLabel();
  void fileDialogSettings();
  void floatErrorEndsTheHandlerAndShowsItsBox();
  void coreMessagesGoToTheServices();
  void resultsBoxBatchesAppends();
  void applicationTitle_data();
  void applicationTitle();
  void inputBoxOkAndCancel();
  void messageBoxes();
  void fileDialogs();
  void allFilesShowsNamesWithoutADot_data();
  void allFilesShowsNamesWithoutADot();
  void inputBoxKeepsALongerProposedText_data();
  void inputBoxKeepsALongerProposedText();
  void boxesShowTextsAsWritten_data();
  void boxesShowTextsAsWritten();
  void returnAndEnterPressTheFocusedButton_data();
  void returnAndEnterPressTheFocusedButton();
  void editBoxesTakeAtMost2047Characters();
  void placedFrameTopLeft_data();
  void placedFrameTopLeft();
  void windowWiderThanTheScreenKeepsItsCornerOnIt();
  void coefficientDialogBelongsToTheMainWindow();
  void dialogIsBuiltWhenFirstNeeded();
  void inputsArePublishedOnEveryChange_data();
  void inputsArePublishedOnEveryChange();
  void startPointIsSetBox_data();
  void startPointIsSetBox();
};

void MainWindowTest::createdWindowBeforeItsFirstActivation() {
  long double row[kCoeffColumns] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  SetModelRow(3, row);
  NbrVars = 4;

  Program p;
  QCOMPARE(NbrVars, 2);
  for (int i = 1; i <= 10; ++i) {
    QCOMPARE(ConstCoef[i], 0.0L);
    for (int j = 1; j <= 10; ++j) {
      QCOMPARE(QuadCoef(i, j), 0.0L);
      QCOMPARE(LinCoef(i, j), 0.0L);
    }
  }
  QCOMPARE(Lines(p.ui.Memo1), QStringList{"Results display here"});
  QVERIFY(!p.ui.ZLbl->isHidden());
  QVERIFY(!p.ui.ZEdt->isHidden());
  QVERIFY(p.ui.WLbl->isHidden());
  QVERIFY(p.ui.WEdt->isHidden());
  QCOMPARE(p.ui.NbrVar->text(), QStringLiteral("2"));
}

void MainWindowTest::firstActivationListsTheDefaultCase() {
  Program p;
  QVERIFY(p.Start());
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
  ExpectShownFor(p, 2);
  QCOMPARE(QuadCoef(1, 2), 1.0L);
  QCOMPARE(ConstCoef[1], -4.0L);
  QCOMPARE(LinCoef(2, 2), -1.0L);
  QCOMPARE(p.services.log, std::vector<QString>{});
}

// The counts differ from the 2 the window starts with, so each row causes a real change. "-2" is a
// number below the range and "2.5" is no whole number; both give 1.
void MainWindowTest::changingTheCountShowsItsCellsAndListsAfresh_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("count");
  QTest::newRow("1") << "1" << 1;
  QTest::newRow("3") << "3" << 3;
  QTest::newRow("4") << "4" << 4;
  QTest::newRow("+3") << "+3" << 3;
  QTest::newRow("-2") << "-2" << 1;
  QTest::newRow("2.5 is no whole number") << "2.5" << 1;
}

void MainWindowTest::changingTheCountShowsItsCellsAndListsAfresh() {
  QFETCH(QString, typed);
  QFETCH(int, count);
  Program p;
  QVERIFY(p.Start());
  p.ui.Memo1->setPlainText(kSolveReport);

  TypeInto(p.ui.NbrVar, typed);

  QCOMPARE(p.ui.NbrVar->text(), typed);
  QCOMPARE(NbrVars, count);
  QCOMPARE(Lines(p.ui.Memo1), DefaultListing(count));
  ExpectShownFor(p, count);
  QCOMPARE(p.beeps, 0);
}

void MainWindowTest::typedSevenActsAsFourAndBecomesFourOnLeaving() {
  Program p;
  QVERIFY(p.Start());
  QSignalSpy changes(p.ui.NbrVar, &TNbrSpinEdit::Change);

  TypeInto(p.ui.NbrVar, "7");
  QCOMPARE(NbrVars, 4);
  QCOMPARE(Lines(p.ui.Memo1), DefaultListing(4));
  ExpectShownFor(p, 4);

  p.ui.Memo1->setPlainText(kSolveReport);
  QTest::keyClick(p.ui.NbrVar, Qt::Key_Tab);
  QCOMPARE(p.ui.NbrVar->text(), QStringLiteral("4"));
  QCOMPARE(changes.count(), 2);
  QCOMPARE(Lines(p.ui.Memo1), DefaultListing(4));
  ExpectShownFor(p, 4);
}

void MainWindowTest::typedZeroActsAsOne() {
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, "0");
  QCOMPARE(NbrVars, 1);
  QCOMPARE(Lines(p.ui.Memo1), DefaultListing(1));
  ExpectShownFor(p, 1);
}

void MainWindowTest::emptiedBoxActsAsOneAndStaysEmpty() {
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, "");
  QCOMPARE(p.ui.NbrVar->text(), QString());
  QCOMPARE(NbrVars, 1);
  QCOMPARE(Lines(p.ui.Memo1), DefaultListing(1));

  QSignalSpy changes(p.ui.NbrVar, &TNbrSpinEdit::Change);
  QTest::keyClick(p.ui.NbrVar, Qt::Key_Tab);
  QVERIFY(!p.ui.NbrVar->hasFocus());
  QCOMPARE(p.ui.NbrVar->text(), QString());
  QCOMPARE(changes.count(), 0);
}

// A text that reads as a 32-bit whole number is brought into 1 to 4 on leaving; other text stays
// as it is. "$10" is hexadecimal 16 and becomes "4", and a leading blank is allowed, so " 9"
// becomes "4". A trailing blank makes the text no number, so "9 " stays. "+3" is in range and
// keeps its sign.
void MainWindowTest::leavingTheBox_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("after");
  QTest::newRow("above") << "7" << "4";
  QTest::newRow("far above") << "2147483647" << "4";
  QTest::newRow("zero") << "0" << "1";
  QTest::newRow("below") << "-3" << "1";
  QTest::newRow("hexadecimal above") << "$10" << "4";
  QTest::newRow("leading blank") << " 9" << "4";
  QTest::newRow("in range") << "3" << "3";
  QTest::newRow("in range with sign") << "+3" << "+3";
  QTest::newRow("beyond 32 bits is no number") << "2147483648" << "2147483648";
  QTest::newRow("trailing blank is no number") << "9 " << "9 ";
  QTest::newRow("decimal") << "7.5" << "7.5";
  QTest::newRow("letters") << "abc" << "abc";
}

void MainWindowTest::leavingTheBox() {
  QFETCH(QString, text);
  QFETCH(QString, after);
  Program p;
  QVERIFY(p.Start());
  PasteInto(p.ui.NbrVar, text);
  QCOMPARE(p.ui.NbrVar->text(), text);
  QSignalSpy changes(p.ui.NbrVar, &TNbrSpinEdit::Change);

  // Leaving by the mouse, into another control of the window.
  QTest::mouseClick(p.ui.MaxiterEdt, Qt::LeftButton);
  QVERIFY(p.ui.MaxiterEdt->hasFocus());

  QCOMPARE(p.ui.NbrVar->text(), after);
  QCOMPARE(changes.count(), text == after ? 0 : 1);
  QCOMPARE(NbrVars, VariableCountFromText(after.toStdString()));
}

void MainWindowTest::stepping_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("after");
  const char* const ways[] = {"Up key", "Down key", "up button", "down button"};
  struct Step {
    const char* start;
    const char* up;
    const char* down;
  };
  // Stepping starts from the count in use, not from the text. "7" counts as 4, so up gives "4" and
  // down "3"; "-5", "" and "abc" count as 1, so up gives "2" and down "1". "04" counts as 4, and
  // up rewrites it as "4", which is a change of text though not of value.
  const Step steps[] = {
      {"2", "3", "1"}, {"1", "2", "1"}, {"4", "4", "3"}, {"3", "4", "2"},
      // From a text that is no number or out of range: the count in use.
      {"7", "4", "3"}, {"-5", "2", "1"}, {"", "2", "1"}, {"abc", "2", "1"}, {"04", "4", "3"},
  };
  // Nine starts by four ways give 36 rows. The ways alternate between up and down, so an even w
  // means up; a new way must keep to that order.
  for (const Step& step : steps) {
    for (int w = 0; w < 4; ++w) {
      const bool up = w % 2 == 0;
      QTest::addRow("%s, %s", step.start, ways[w])
          << step.start << ways[w] << (up ? step.up : step.down);
    }
  }
}

void MainWindowTest::stepping() {
  QFETCH(QString, start);
  QFETCH(QString, how);
  QFETCH(QString, after);
  Program p;
  QVERIFY(p.Start());
  PasteInto(p.ui.NbrVar, start);
  p.ui.Memo1->setPlainText(kSolveReport);
  QSignalSpy changes(p.ui.NbrVar, &TNbrSpinEdit::Change);

  if (how == "Up key") QTest::keyClick(p.ui.NbrVar, Qt::Key_Up);
  if (how == "Down key") QTest::keyClick(p.ui.NbrVar, Qt::Key_Down);
  if (how == "up button") QTest::mouseClick(p.ui.NbrVar->UpButton(), Qt::LeftButton);
  if (how == "down button") QTest::mouseClick(p.ui.NbrVar->DownButton(), Qt::LeftButton);

  QCOMPARE(p.ui.NbrVar->text(), after);
  if (after == start) {
    // Nothing changed, so nothing ran: the report stays.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(Lines(p.ui.Memo1), QStringList{kSolveReport});
  } else {
    QCOMPARE(changes.count(), 1);
    QCOMPARE(Lines(p.ui.Memo1), DefaultListing(after.toInt()));
    ExpectShownFor(p, after.toInt());
  }
  QVERIFY(p.ui.NbrVar->hasFocus());
  QCOMPARE(p.beeps, 0);
}

// Digits, both signs and the point are accepted. "$" and "x" are refused as keys even though they
// introduce hexadecimal numbers in pasted text. The last refused entry is a two-byte UTF-8 letter,
// which TypeKeys sends by its route for characters outside ASCII.
void MainWindowTest::typedCharacters_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("accepted");
  for (const char* c : {"0", "3", "9", "+", "-", "."}) QTest::newRow(c) << c << true;
  for (const char* c : {"a", "Z", " ", ",", "$", "x", "e", "/", "\xc3\xa9"})
    QTest::newRow(c) << QString::fromUtf8(c) << false;
}

void MainWindowTest::typedCharacters() {
  QFETCH(QString, typed);
  QFETCH(bool, accepted);
  Program p;
  QVERIFY(p.Start());
  QTest::mouseClick(p.ui.NbrVar, Qt::LeftButton, {}, QPoint(4, 10));
  QTest::keyClick(p.ui.NbrVar, Qt::Key_End);
  QSignalSpy changes(p.ui.NbrVar, &TNbrSpinEdit::Change);

  TypeKeys(p.ui.NbrVar, typed);

  QCOMPARE(p.ui.NbrVar->text(), accepted ? "2" + typed : QStringLiteral("2"));
  QCOMPARE(p.beeps, accepted ? 0 : 1);
  QCOMPARE(changes.count(), accepted ? 1 : 0);
}

void MainWindowTest::pasteTakesAnyText() {
  Program p;
  QVERIFY(p.Start());
  PasteInto(p.ui.NbrVar, "three");
  QCOMPARE(p.ui.NbrVar->text(), QStringLiteral("three"));
  QCOMPARE(p.beeps, 0);
  QCOMPARE(NbrVars, 1);
  QCOMPARE(Lines(p.ui.Memo1), DefaultListing(1));

  PasteInto(p.ui.NbrVar, "0x3");
  QCOMPARE(NbrVars, 3);
  ExpectShownFor(p, 3);
}

// What decides is whether the text changes, not the count. Setting 2 over "+2" writes "2" and
// signals, while setting 9 over "4" is cut to 4, leaves the text alone and stays silent.
void MainWindowTest::setValueClampsAndChangesOnlyOnNewText_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("after");
  QTest::newRow("new value") << "2" << 3 << "3";
  QTest::newRow("same value") << "2" << 2 << "2";
  QTest::newRow("above") << "2" << 7 << "4";
  QTest::newRow("above, already 4") << "4" << 9 << "4";
  QTest::newRow("below") << "2" << 0 << "1";
  // The smallest int is written as a subtraction because 2147483648 does not fit an int: its
  // negation would have a wider type, and Qt Test takes only values of the column's own type.
  QTest::newRow("far below, already 1") << "1" << -2147483647 - 1 << "1";
  QTest::newRow("same count, other text") << "+2" << 2 << "2";
  QTest::newRow("from letters") << "abc" << 1 << "1";
}

void MainWindowTest::setValueClampsAndChangesOnlyOnNewText() {
  QFETCH(QString, start);
  QFETCH(int, value);
  QFETCH(QString, after);
  Program p;
  QVERIFY(p.Start());
  p.ui.NbrVar->setText(start);
  p.ui.Memo1->setPlainText(kSolveReport);
  QSignalSpy changes(p.ui.NbrVar, &TNbrSpinEdit::Change);

  p.ui.NbrVar->SetValue(value);

  QCOMPARE(p.ui.NbrVar->text(), after);
  if (after == start) {
    QCOMPARE(changes.count(), 0);
    QCOMPARE(Lines(p.ui.Memo1), QStringList{kSolveReport});
  } else {
    QCOMPARE(changes.count(), 1);
    QCOMPARE(Lines(p.ui.Memo1), DefaultListing(after.toInt()));
  }
}

// How texts become counts. A readable 32-bit number is cut to 1 to 4, and everything else gives 1.
// So "2147483647" gives 4, but "2147483648", one beyond the range, gives 1. "$FFFFFFFF" is read as
// two's complement, that is -1, and gives 1 as well.
void MainWindowTest::countInUse_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("count");
  QTest::newRow("2") << "2" << 2;
  QTest::newRow("4") << "4" << 4;
  QTest::newRow("above") << "7" << 4;
  QTest::newRow("zero") << "0" << 1;
  QTest::newRow("below") << "-3" << 1;
  QTest::newRow("leading blanks and sign") << "  +3" << 3;
  QTest::newRow("hex $") << "$3" << 3;
  QTest::newRow("hex 0x") << "0x4" << 4;
  QTest::newRow("hex x") << "x2" << 2;
  QTest::newRow("hex two's complement") << "$FFFFFFFF" << 1;
  QTest::newRow("largest") << "2147483647" << 4;
  QTest::newRow("beyond 32 bits") << "2147483648" << 1;
  QTest::newRow("empty") << "" << 1;
  QTest::newRow("lone sign") << "-" << 1;
  QTest::newRow("trailing blank") << "3 " << 1;
  QTest::newRow("decimal") << "3.0" << 1;
  QTest::newRow("letters") << "abc" << 1;
}

void MainWindowTest::countInUse() {
  QFETCH(QString, text);
  QFETCH(int, count);
  QCOMPARE(VariableCountFromText(text.toStdString()), count);
  Program p;
  p.ui.NbrVar->setText(text);
  QCOMPARE(p.form.VariableCountInUse(), count);
  QCOMPARE(NbrVars, count);
}

void MainWindowTest::activationRunsOnceOnly() {
  Program p;
  QVERIFY(p.Start());
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
  p.ui.Memo1->setPlainText(kSolveReport);

  // The window manager gives the focus back to the main window after each
  // modal box; the box itself had it meanwhile.
  bool formInactiveMeanwhile = false;
  auto closeWith = [&](Qt::Key key) {
    return [&formInactiveMeanwhile, &p, key](QWidget* modal) {
      // On a busy machine the box may be shown before the activation has
      // moved to it.
      formInactiveMeanwhile =
          QTest::qWaitFor([&] { return modal->isActiveWindow() && !p.form.isActiveWindow(); }, 5000);
      QTest::keyClick(modal, key);
    };
  };

  // The coefficient dialog, closed with Cancel.
  WhenModal(closeWith(Qt::Key_Escape));
  p.Dialog().exec();
  QVERIFY(formInactiveMeanwhile);
  p.form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&p.form));
  QCOMPARE(Lines(p.ui.Memo1), QStringList{kSolveReport});

  // A message box of the program.
  QtServices real(QStringLiteral("rootwise"));
  formInactiveMeanwhile = false;
  WhenModal(closeWith(Qt::Key_Return));
  real.ShowMessage(QStringLiteral("Coefficients not changed"));
  QVERIFY(formInactiveMeanwhile);
  p.form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&p.form));
  QCOMPARE(Lines(p.ui.Memo1), QStringList{kSolveReport});

  // Another application's window, and back.
  QWidget other;
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QVERIFY(!p.form.isActiveWindow());
  p.form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&p.form));
  QCOMPARE(Lines(p.ui.Memo1), QStringList{kSolveReport});
  QCOMPARE(p.ui.NbrVar->text(), QStringLiteral("2"));
}

// One row a control: object name, place within the window, text, and whether it is a label sized
// to its text. An empty text means that a label's text is not compared, as for StaticText1, whose
// wording is checked in linkLabelOpensTheHomepage. ZEdt and WEdt are hidden at the default count
// of 2, but their geometry can still be read.
void MainWindowTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("growsWithItsText");
  QTest::newRow("XLbl") << "XLbl" << QRect(366, 128, 17, 19) << "X:" << true;
  QTest::newRow("YLbl") << "YLbl" << QRect(446, 128, 16, 19) << "Y:" << true;
  QTest::newRow("Label3") << "Label3" << QRect(368, 200, 121, 33) << "Maximum # of iterations" << false;
  QTest::newRow("Label5") << "Label5" << QRect(368, 264, 137, 33) << "Stop when residuals are less than" << false;
  QTest::newRow("Label4") << "Label4" << QRect(368, 104, 137, 17) << "Initial Variable values" << false;
  QTest::newRow("ZLbl") << "ZLbl" << QRect(366, 160, 15, 19) << "Z:" << true;
  QTest::newRow("WLbl") << "WLbl" << QRect(442, 160, 21, 19) << "W:" << true;
  QTest::newRow("Label8") << "Label8" << QRect(368, 32, 100, 16) << "Nbr of variables" << true;
  QTest::newRow("CurrentLbl") << "CurrentLbl" << QRect(392, 432, 124, 16) << "Current Case: Default" << true;
  QTest::newRow("DescLbl") << "DescLbl" << QRect(384, 464, 417, 65) << "Circle intersects parabola opening upward" << false;
  QTest::newRow("Solvebtn") << "Solvebtn" << QRect(392, 392, 75, 25) << "Solve" << false;
  QTest::newRow("Memo1") << "Memo1" << QRect(528, 24, 369, 385) << "" << false;
  QTest::newRow("Memo2") << "Memo2" << QRect(8, 16, 345, 433) << "" << false;
  QTest::newRow("Xedt") << "Xedt" << QRect(384, 128, 49, 24) << "1.0" << false;
  QTest::newRow("YEdt") << "YEdt" << QRect(464, 128, 49, 24) << "2.0" << false;
  QTest::newRow("MaxiterEdt") << "MaxiterEdt" << QRect(448, 216, 52, 24) << "10" << false;
  QTest::newRow("MaxTolEdt") << "MaxTolEdt" << QRect(448, 280, 52, 24) << "0.0001" << false;
  QTest::newRow("StaticText1") << "StaticText1" << QRect(0, 544, 906, 20) << "" << false;
  QTest::newRow("VerboseBox") << "VerboseBox" << QRect(368, 328, 137, 41) << "Show intermediate results" << false;
  QTest::newRow("SetCoeffBtn") << "SetCoeffBtn" << QRect(360, 64, 161, 25) << "Set coefficients" << false;
  QTest::newRow("ZEdt") << "ZEdt" << QRect(384, 160, 49, 24) << "1.0" << false;
  QTest::newRow("WEdt") << "WEdt" << QRect(464, 160, 49, 24) << "2.0" << false;
  QTest::newRow("NbrVar") << "NbrVar" << QRect(480, 32, 41, 26) << "2" << false;
  QTest::newRow("LoadBtn") << "LoadBtn" << QRect(696, 424, 75, 25) << "Load..." << false;
  QTest::newRow("SaveBtn") << "SaveBtn" << QRect(816, 424, 75, 25) << "Save..." << false;
  QTest::newRow("PlotBtn") << "PlotBtn" << QRect(816, 472, 75, 25) << "Plot..." << false;
}

void MainWindowTest::layout() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(bool, growsWithItsText);
  Program p;
  QVERIFY(p.Start());
  QCOMPARE(p.form.windowTitle(), QStringLiteral("Rootwise V1.0 "));
  QCOMPARE(p.form.size(), QSize(906, 564));

  auto* widget = p.form.findChild<QWidget*>(name);
  QVERIFY(widget != nullptr);
  // The geometry is relative to the parent, so the numbers hold only for direct children of the
  // window.
  QCOMPARE(widget->parentWidget(), &p.form);
  if (growsWithItsText) {
    // A label sized to its text: its place as drawn, and at least its size.
    QCOMPARE(widget->pos(), geometry.topLeft());
    // The width of such a label depends on the font as laid out, so up to 4 pixels more are
    // allowed: XLbl, drawn 17 wide, may have 17 to 21. The size hint check makes sure its text is
    // not cut off.
    QVERIFY(widget->width() >= geometry.width());
    QVERIFY(widget->height() >= geometry.height());
    QVERIFY(widget->width() <= geometry.width() + 4);
    QVERIFY(widget->sizeHint().width() <= widget->width());
  } else {
    QCOMPARE(widget->geometry(), geometry);
  }
  if (auto* label = qobject_cast<QLabel*>(widget); label && !text.isEmpty()) QCOMPARE(label->text(), text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) QCOMPARE(edit->text(), text);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);
}

// Sizes are in pixels, so they do not vary with the screen's resolution. The row with an empty
// name stands for the window itself.
void MainWindowTest::fonts_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("pixels");
  QTest::addColumn<bool>("bold");
  QTest::addColumn<bool>("underline");
  QTest::newRow("window") << "" << 13 << false << false;
  QTest::newRow("XLbl") << "XLbl" << 16 << true << false;
  QTest::newRow("WLbl") << "WLbl" << 16 << true << false;
  QTest::newRow("Label3") << "Label3" << 13 << false << false;
  QTest::newRow("Label8") << "Label8" << 13 << true << false;
  QTest::newRow("CurrentLbl") << "CurrentLbl" << 13 << false << false;
  QTest::newRow("Solvebtn") << "Solvebtn" << 16 << true << false;
  QTest::newRow("Memo1") << "Memo1" << 13 << true << false;
  QTest::newRow("Memo2") << "Memo2" << 13 << false << false;
  QTest::newRow("Xedt") << "Xedt" << 13 << false << false;
  QTest::newRow("StaticText1") << "StaticText1" << 13 << true << true;
  QTest::newRow("VerboseBox") << "VerboseBox" << 13 << false << false;
  QTest::newRow("SetCoeffBtn") << "SetCoeffBtn" << 13 << true << false;
  QTest::newRow("NbrVar") << "NbrVar" << 13 << false << false;
  QTest::newRow("LoadBtn") << "LoadBtn" << 13 << false << false;
  QTest::newRow("PlotBtn") << "PlotBtn" << 13 << false << false;
}

void MainWindowTest::fonts() {
  QFETCH(QString, name);
  QFETCH(int, pixels);
  QFETCH(bool, bold);
  QFETCH(bool, underline);
  Program p;
  QWidget* widget = name.isEmpty() ? &p.form : p.form.findChild<QWidget*>(name);
  QVERIFY(widget != nullptr);
  const QFont font = widget->font();
  QCOMPARE(font.pixelSize(), pixels);
  QCOMPARE(font.bold(), bold);
  QCOMPARE(font.underline(), underline);
  // The font asked for and the font found are checked separately. The window asks for Arial, and
  // QFontInfo tells what the system really uses. The test therefore needs a system where Arial
  // resolves to Liberation Sans.
  QCOMPARE(font.family(), QStringLiteral("Arial"));
  QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}

void MainWindowTest::tabOrder() {
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, "4");
  p.ui.Solvebtn->setFocus(Qt::TabFocusReason);
  const QStringList expected = {"Memo1",      "Memo2",  "Xedt",    "YEdt",    "MaxiterEdt",
                                "MaxTolEdt",  "VerboseBox", "SetCoeffBtn", "ZEdt", "WEdt",
                                "NbrVar",     "LoadBtn", "SaveBtn", "PlotBtn", "Solvebtn"};
  QStringList visited;
  for (qsizetype k = 0; k < expected.size(); ++k) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, expected);
  for (QWidget* label : {static_cast<QWidget*>(p.ui.XLbl), static_cast<QWidget*>(p.ui.StaticText1)})
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::explanatoryText() {
  Program p;
  const QStringList lines = Lines(p.ui.Memo2);
  QCOMPARE(lines.size(), 51);
  QCOMPARE(lines[0], QStringLiteral("This is an intial version to test our NewtonMulti"));
  QCOMPARE(lines[9], QString());
  QCOMPARE(lines[15], QString(40, ' ') + "centered at the origin)");
  QCOMPARE(lines[18], QString(32, ' ') + "and crossing the Y axis at (0,-1)");
  QCOMPARE(lines[20], QStringLiteral("This example is adapted from lecture notes found at"));
  QCOMPARE(lines[21], QStringLiteral("https://en.wikipedia.org/wiki/Newton%27s_method#Systems_of_equations.  "));
  QCOMPARE(lines[25], QStringLiteral("The \"Nbr of Variables\" field  sets the size of the "));
  QCOMPARE(lines[46], QStringLiteral("coefficients have matching values.   "));
  QCOMPARE(lines[50], QStringLiteral("the maximum number of iterations before stopping.."));

  QCOMPARE(p.ui.Memo2->palette().color(QPalette::Base), QColor(255, 255, 221));
  QVERIFY(!p.ui.Memo2->isReadOnly());
  QCOMPARE(p.ui.Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(p.ui.Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(p.ui.Memo2->tabChangesFocus());
  // Memo1 wraps at its width too (its own tests show it); the rest as Memo2.
  QVERIFY(!p.ui.Memo1->isReadOnly());
  QCOMPARE(p.ui.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(p.ui.Memo1->tabChangesFocus());
}

void MainWindowTest::resultsBoxStartsWithOneLine() {
  Program p;
  QCOMPARE(p.ui.Memo1->blockCount(), 1);
  QCOMPARE(p.ui.Memo1->toPlainText(), QStringLiteral("Results display here"));
}

void MainWindowTest::linkLabelOpensTheHomepage() {
  Program p;
  QVERIFY(p.Start());
  const QString credit = p.ui.StaticText1->text();
  QVERIFY(credit.contains("2026"));
  QVERIFY(credit.contains("Rootwise"));
  QCOMPARE(p.ui.StaticText1->cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(p.ui.StaticText1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  QCOMPARE(p.ui.StaticText1->palette().color(QPalette::WindowText), QColor(0, 0, 255));

  QTest::mouseClick(p.ui.StaticText1, Qt::LeftButton);
  QCOMPARE(p.services.openedUrls, std::vector<QString>{QStringLiteral(ROOTWISE_HOMEPAGE_URL)});
  QTest::mouseClick(p.ui.StaticText1, Qt::RightButton);
  QCOMPARE(p.services.openedUrls.size(), 1u);
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
}

void MainWindowTest::resizingMovesOnlyTheLinkLabel() {
  Program p;
  QVERIFY(p.Start());
  p.form.resize(1200, 800);
  QTRY_COMPARE(p.ui.StaticText1->geometry(), QRect(0, 780, 1200, 20));
  QCOMPARE(p.ui.Solvebtn->geometry(), QRect(392, 392, 75, 25));
  QCOMPARE(p.ui.Memo1->geometry(), QRect(528, 24, 369, 385));
  p.form.resize(906, 564);
  QTRY_COMPARE(p.ui.StaticText1->geometry(), QRect(0, 544, 906, 20));
}

void MainWindowTest::fileDialogSettings() {
  Program p;
  // Both dialogs start in the folder of the executable, written with native separators and one at
  // the end.
  const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
  for (const TFileDialogSettings* dialog : {&p.form.OpenDialog1, &p.form.SaveDialog1}) {
    QCOMPARE(dialog->InitialDir, folder);
    QCOMPARE(dialog->Filter, QStringList({"Ini files (*.ini)", "All files(*.*)"}));
    QCOMPARE(dialog->DefaultExt, QStringLiteral("ini"));
    QCOMPARE(dialog->FileName, QString());
  }
  QVERIFY(p.form.OpenDialog1.FileMustExist);
  QVERIFY(!p.form.SaveDialog1.FileMustExist);
}

void MainWindowTest::floatErrorEndsTheHandlerAndShowsItsBox() {
  Program p;
  QVERIFY(p.Start());
  QStringList behindTheBox;
  p.services.whileModal = [&] { behindTheBox = Lines(p.ui.Memo1); };
  bool ranOn = false;

  p.form.RunHandler([&] {
    p.form.Memo1Lines().Append("SOLUTION");
    throw rtl::FloatError(rtl::kFloatDivideByZeroText);
    ranOn = true;
  });

  QVERIFY(!ranOn);
  QCOMPARE(p.services.floatErrors, std::vector<QString>{"Floating point division by zero"});
  QCOMPARE(behindTheBox, kDefaultListing + QStringList{"SOLUTION"});
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing + QStringList{"SOLUTION"});

  // The program goes on: the window still answers its controls.
  TypeInto(p.ui.NbrVar, "1");
  QCOMPARE(Lines(p.ui.Memo1), DefaultListing(1));
}

void MainWindowTest::coreMessagesGoToTheServices() {
  Program p;
  QVERIFY(p.Start());
  QStringList behindTheBox;
  p.services.whileModal = [&] { behindTheBox = Lines(p.ui.Memo1); };
  p.form.RunHandler([&] {
    p.form.Memo1Lines().Append("-----------------------------");
    rtl::ShowMessage("Jacobian invverse calc failed");
    p.form.Memo1Lines().Append("Singular matrix prevents finding solution");
  });
  QCOMPARE(p.services.messages, std::vector<QString>{"Jacobian invverse calc failed"});
  QCOMPARE(behindTheBox, kDefaultListing + QStringList{"-----------------------------"});
  QCOMPARE(Lines(p.ui.Memo1),
           kDefaultListing + QStringList({"-----------------------------",
                                          "Singular matrix prevents finding solution"}));
}

void MainWindowTest::resultsBoxBatchesAppends() {
  TResultsBox memo;
  memo.setPlainText("Results display here");
  TMemoLines lines(&memo);

  lines.Append("one");
  lines.Append("two");
  QVERIFY(lines.HasPending());
  QCOMPARE(Lines(&memo), QStringList{"Results display here"});
  lines.Flush();
  QVERIFY(!lines.HasPending());
  QCOMPARE(Lines(&memo), QStringList({"Results display here", "one", "two"}));

  lines.Append("dropped");
  lines.Clear();
  lines.Flush();
  QCOMPARE(memo.toPlainText(), QString());

  // Empty lines keep their places, the first one included.
  lines.Append("");
  lines.Flush();
  lines.Append("");
  lines.Append("three");
  lines.Flush();
  lines.Append("");
  lines.Flush();
  QCOMPARE(Lines(&memo), QStringList({"", "", "three", ""}));

  lines.Clear();
  lines.Append("X = 1.5175  \xc2\xb1");
  lines.Flush();
  QCOMPARE(Lines(&memo), QStringList{QString::fromUtf8("X = 1.5175  \xc2\xb1")});
}

// The title is the file name up to its first dot, with the first letter kept as it is and the
// others made small: "ROOTWISE" gives "Rootwise", "rOOtWise" gives "rootwise". Dots in the folder
// part do not count, and a name that starts with a dot gives an empty title.
void MainWindowTest::applicationTitle_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  QTest::newRow("installed") << "/usr/bin/rootwise" << "rootwise";
  QTest::newRow("build tree") << "/work/main/build/src/app/rootwise" << "rootwise";
  QTest::newRow("extension") << "Rootwise.exe" << "Rootwise";
  QTest::newRow("capitals") << "ROOTWISE" << "Rootwise";
  QTest::newRow("first dot cuts") << "my.app.bin" << "my";
  QTest::newRow("capitals and dot") << "/opt/ROOT.x" << "Root";
  QTest::newRow("mixed") << "rOOtWise" << "rootwise";
  QTest::newRow("one letter") << "R" << "R";
  QTest::newRow("leading dot") << "/tmp/.hidden" << "";
  QTest::newRow("dotted folder") << "/opt/v1.2/Rootwise" << "Rootwise";
}

void MainWindowTest::applicationTitle() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QCOMPARE(ApplicationTitle(path), title);
}

void MainWindowTest::inputBoxOkAndCancel() {
  QtServices services(QStringLiteral("rootwise"));
  const QString proposed = QStringLiteral("Circle intersects parabola opening upward");
  const QString caption = QStringLiteral("Enter/change case description if desired");

  // Cancel after editing: the proposed text comes back, not an empty one.
  QString seenCaption;
  QString seenText;
  // InputBox blocks until its dialog closes, so the handler is armed before the call. It notes
  // what the dialog shows and then closes it with Esc.
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QInputDialog*>(modal);
    QVERIFY(box != nullptr);
    seenCaption = box->windowTitle();
    auto* line = box->findChild<QLineEdit*>();
    seenText = line->text();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, "something else");
    QTest::keyClick(line, Qt::Key_Escape);
  });
  QCOMPARE(services.InputBox(caption, QString(), proposed), proposed);
  QCOMPARE(seenCaption, caption);
  QCOMPARE(seenText, proposed);

  // OK with the text emptied returns the empty text.
  WhenModal([](QWidget* modal) {
    auto* line = modal->findChild<QLineEdit*>();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClick(line, Qt::Key_Return);
  });
  // Emptying the text and pressing Return is an answer of its own, unlike Cancel, which gives back
  // the proposed text.
  QCOMPARE(services.InputBox(caption, QString(), proposed), QString());

  // At most 255 characters can be typed.
  WhenModal([](QWidget* modal) {
    auto* line = modal->findChild<QLineEdit*>();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, QString(300, 'd'));
    QTest::keyClick(line, Qt::Key_Return);
  });
  // 300 characters are typed and 255 come back: the excess is dropped while typing.
  QCOMPARE(services.InputBox(caption, QString(), QString()), QString(255, 'd'));
}

void MainWindowTest::messageBoxes() {
  QtServices services(QStringLiteral("Rootwise"));
  int flushes = 0;
  // The hook set here must run before each box opens. Its count is read while the box is up, so
  // the 1 and then 2 expected below show that it ran in time and once a box.
  services.SetBeforeModal([&] { ++flushes; });

  // What the handler saw of the box. flushesBefore starts at -1, a value the counter cannot have,
  // so a handler that never ran is noticed.
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    int flushesBefore = -1;
  } seen;
  auto look = [&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box != nullptr);
    seen = {box->windowTitle(), box->text(), box->icon(),
            static_cast<int>(box->buttons().size()), flushes};
    QCOMPARE(box->standardButtons(), QMessageBox::Ok);
    QTest::keyClick(box, Qt::Key_Return);
  };

  WhenModal(look);
  services.ShowMessage(QStringLiteral("Coefficients not changed"));
  QCOMPARE(seen.title, QStringLiteral("Rootwise"));
  QCOMPARE(seen.text, QStringLiteral("Coefficients not changed"));
  QCOMPARE(seen.icon, QMessageBox::NoIcon);
  QCOMPARE(seen.buttons, 1);
  QCOMPARE(seen.flushesBefore, 1);

  WhenModal(look);
  services.ShowFloatError(QString::fromUtf8(rtl::kFloatInvalidText));
  QCOMPARE(seen.title, QStringLiteral("Rootwise"));
  QCOMPARE(seen.text, QStringLiteral("Invalid floating point operation."));
  // A float error has the critical icon, while a plain message has none.
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.buttons, 1);
  QCOMPARE(seen.flushesBefore, 2);

  // The core's hook reaches the same box through the adapter.
  ServicesMessageHandler hook(services);
  // The handler is global and hook is a local object, so the previous one is put back below,
  // before hook goes out of scope.
  rtl::MessageHandler* previous = rtl::SetMessageHandler(&hook);
  WhenModal(look);
  rtl::ShowMessage("Jacobian invverse calc failed");
  rtl::SetMessageHandler(previous);
  QCOMPARE(seen.text, QStringLiteral("Jacobian invverse calc failed"));
  QCOMPARE(seen.title, QStringLiteral("Rootwise"));
}

void MainWindowTest::fileDialogs() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString existing = folder.filePath("old.ini");
  {
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n");
  }
  QtServices services(QStringLiteral("rootwise"));
  TFileDialogSettings settings;
  settings.InitialDir = QDir::toNativeSeparators(folder.path()) + QDir::separator();
  settings.Filter = {"Ini files (*.ini)", "All files(*.*)"};
  settings.DefaultExt = "ini";

  struct Seen {
    QStringList filters;
    QString suffix, directory;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    bool noOverwritePrompt = false;
  } seen;
  auto choose = [&](const QString& typed) {
    return [&seen, typed](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      seen = {dialog->nameFilters(), dialog->defaultSuffix(),
              QDir(dialog->directory()).absolutePath(), dialog->acceptMode(),
              dialog->testOption(QFileDialog::DontConfirmOverwrite)};
      if (typed.isEmpty()) {
        dialog->reject();
        return;
      }
      // The dialog lists the folder on a thread of its own, and once it has
      // it selects again the name it was opened with: type the name only
      // after that (or after a bounded wait), then accept.
      auto listed = std::make_shared<bool>(false);
      const QList<QFileSystemModel*> models = dialog->findChildren<QFileSystemModel*>();
      for (QFileSystemModel* model : models)
        QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [listed] { *listed = true; });
      auto* poll = new QTimer(dialog);
      poll->setInterval(10);
      QObject::connect(poll, &QTimer::timeout, dialog, [dialog, typed, poll, listed, models, tries = 0]() mutable {
        const QString folder = dialog->directory().absolutePath();
        for (QFileSystemModel* model : models) *listed = *listed || model->rowCount(model->index(folder)) > 0;
        if (!*listed && ++tries < 300) return;
        // Typed, as a user would: selectFile leaves a focused name box alone.
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          edit->setText(typed);
        else
          dialog->selectFile(typed);
        poll->stop();
        static_cast<QDialog*>(dialog)->accept();
      });
      poll->start();
    };
  };

  // The open dialog takes the name of a file that does not exist, and adds
  // the default extension.
  WhenModal(choose("newcase"));
  QVERIFY(services.ExecuteOpen(settings));
  QCOMPARE(settings.FileName, QDir::toNativeSeparators(folder.filePath("newcase.ini")));
  QCOMPARE(seen.filters, settings.Filter);
  QCOMPARE(seen.suffix, QStringLiteral("ini"));
  QCOMPARE(seen.directory, QDir(folder.path()).absolutePath());
  QCOMPARE(seen.accept, QFileDialog::AcceptOpen);

  // The save dialog writes over an existing file without asking.
  WhenModal(choose("old.ini"));
  QVERIFY(services.ExecuteSave(settings));
  QCOMPARE(settings.FileName, QDir::toNativeSeparators(existing));
  QCOMPARE(seen.accept, QFileDialog::AcceptSave);
  QVERIFY(seen.noOverwritePrompt);
  QCOMPARE(seen.suffix, QStringLiteral("ini"));

  // Cancel leaves the file name as it was.
  WhenModal(choose(QString()));
  QVERIFY(!services.ExecuteOpen(settings));
  QCOMPARE(settings.FileName, QDir::toNativeSeparators(existing));
}

void MainWindowTest::allFilesShowsNamesWithoutADot_data() {
  QTest::addColumn<bool>("save");
  QTest::newRow("open dialog") << false;
  QTest::newRow("save dialog") << true;
}

// Qt takes a filter pattern literally, so "*.*" would match only names with a dot and hide README
// and Makefile. The dialog must keep the entry's wording and still list all four files.
void MainWindowTest::allFilesShowsNamesWithoutADot() {
  QFETCH(bool, save);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  for (const char* name : {"case.ini", "README", "notes.txt", "Makefile"}) {
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  QtServices services(QStringLiteral("rootwise"));
  TFileDialogSettings settings;
  settings.InitialDir = QDir::toNativeSeparators(folder.path()) + QDir::separator();
  settings.Filter = {"Ini files (*.ini)", "All files(*.*)"};
  settings.DefaultExt = "ini";
  settings.FileName = folder.filePath("case.ini");

  QStringList entries, iniShown, allShown;
  QString nameAfter;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // These are the object names Qt gives the parts of its own file dialog, so the test depends on
    // that dialog being used and not a native one.
    auto* view = dialog ? dialog->findChild<QListView*>("listView") : nullptr;
    auto* combo = dialog ? dialog->findChild<QComboBox*>("fileTypeCombo") : nullptr;
    // The dialog is closed before giving up, or the blocking call below would not return.
    if (view == nullptr || combo == nullptr) {
      if (dialog) dialog->reject();
      return;
    }
    // Reads the names from the view's model under its current root, that is after filtering. The
    // sort compares code points, so capitals come first, as in the expected list.
    auto shown = [view] {
      QStringList names;
      const QModelIndex root = view->rootIndex();
      for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
      names.sort();
      return names;
    };
    // The folder is read in the background, so the rows may come late. The test waits up to 5
    // seconds for the first names here, and for all four after the filter is changed; on a timeout
    // the comparisons at the end fail.
    for (int k = 0; k < combo->count(); ++k) entries << combo->itemText(k);
    (void)QTest::qWaitFor([&] { return !shown().isEmpty(); }, 5000);
    iniShown = shown();
    // The user picks the second entry.
    QTest::keyClick(combo, Qt::Key_Down);
    (void)QTest::qWaitFor([&] { return shown().size() == 4; }, 5000);
    allShown = shown();
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) nameAfter = name->text();
    dialog->reject();
  });
  // The handler rejects the dialog, so both ways must return false.
  QVERIFY(!(save ? services.ExecuteSave(settings) : services.ExecuteOpen(settings)));

  // The entry keeps its text, and shows every file.
  QCOMPARE(entries, settings.Filter);
  QCOMPARE(iniShown, QStringList{"case.ini"});
  QCOMPARE(allShown, QStringList({"Makefile", "README", "case.ini", "notes.txt"}));
  // The proposed name keeps its extension; it does not become "case.*".
  QCOMPARE(nameAfter, QStringLiteral("case.ini"));
}

// The limit is 255 or the length of the proposed text, whichever is greater. With 300 proposed,
// typing more stops at 300 and a replacement of 400 is cut to 300. With 10 proposed, 300 more are
// cut so that the whole is 255.
void MainWindowTest::inputBoxKeepsALongerProposedText_data() {
  QTest::addColumn<int>("proposed");  // length of the proposed text
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("returned");  // length of the text returned
  QTest::newRow("300, OK as proposed") << 300 << "OK" << 300;
  QTest::newRow("2047, OK as proposed") << 2047 << "OK" << 2047;
  QTest::newRow("300, Cancel") << 300 << "Cancel" << 300;
  QTest::newRow("300, typing at the end stops at its length") << 300 << "append 20" << 300;
  QTest::newRow("300, replaced by a longer typed text") << 300 << "replace by 400" << 300;
  QTest::newRow("300, shortened") << 300 << "backspace 50" << 250;
  QTest::newRow("255, typing at the end") << 255 << "append 20" << 255;
  QTest::newRow("10, typing stops at 255") << 10 << "append 300" << 255;
  QTest::newRow("empty, typing stops at 255") << 0 << "append 300" << 255;
}

void MainWindowTest::inputBoxKeepsALongerProposedText() {
  QFETCH(int, proposed);
  QFETCH(QString, action);
  QFETCH(int, returned);
  QtServices services(QStringLiteral("rootwise"));
  QString text;
  // The letters run through the alphabet and start again, so a text that lost or shifted some
  // characters does not compare equal, as one made of a single letter might.
  for (int k = 0; k < proposed; ++k) text += QChar('a' + k % 26);
  QString shown;
  WhenModal([&](QWidget* modal) {
    auto* line = modal->findChild<QLineEdit*>();
    shown = line->text();
    // The number is the last word of the action: "append 20" gives 20. "OK" and "Cancel" are no
    // numbers and give 0, which goes unused.
    const int count = action.section(' ', -1).toInt();
    // End drops any selection, so typing adds to the proposed text and does not replace it.
    QTest::keyClick(line, Qt::Key_End);
    if (action.startsWith("append")) QTest::keyClicks(line, QString(count, 'z'));
    if (action.startsWith("replace")) {
      QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(line, QString(count, 'y'));
    }
    for (int k = 0; action.startsWith("backspace") && k < count; ++k) QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClick(line, action == "Cancel" ? Qt::Key_Escape : Qt::Key_Return);
  });
  const QString result = services.InputBox(QStringLiteral("Enter/change case description if desired"), QString(), text);
  QCOMPARE(shown, text);
  QCOMPARE(result.size(), returned);
  if (action == "OK" || action == "Cancel") QCOMPARE(result, text);
  // What was typed may be cut, but the proposed part in front must stay as it was.
  if (action.startsWith("append")) QCOMPARE(result.left(proposed), text);
}

// A QLabel left to its default guesses whether a text is markup, so tags or entities in a
// description or file name could vanish or change its looks. The last row has angle brackets but
// no tag and should look the same either way.
void MainWindowTest::boxesShowTextsAsWritten_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("heading and colour") << "<h1>Big</h1><font color=red>red</font>";
  QTest::newRow("bold file name") << "<b>x.ini";
  QTest::newRow("entity") << "Tom &amp; Jerry &lt;3";
  QTest::newRow("line break tag") << "one<br>two";
  QTest::newRow("plain") << "x < y > z";
}

// What the user sees is what an assistive reader reads: the label's text as
// plain text, once any markup it was taken as has been laid out.
static QString Shown(QWidget* widget) {
  // The label's own text() would give back the raw string in both cases and so could not show the
  // difference.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

void MainWindowTest::boxesShowTextsAsWritten() {
  QFETCH(QString, text);
  Program p;
  QVERIFY(p.Start());
  p.ui.DescLbl->setText(text);
  p.ui.CurrentLbl->setText("Current case: " + text);
  QCOMPARE(Shown(p.ui.DescLbl), text);
  QCOMPARE(Shown(p.ui.CurrentLbl), "Current case: " + text);

  // The message boxes, which show file names.
  QtServices services(QStringLiteral("rootwise"));
  QStringList inBoxes;
  auto look = [&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    auto* label = box ? box->findChild<QLabel*>("qt_msgbox_label") : nullptr;
    inBoxes << (label ? Shown(label) : QStringLiteral("(no label)"));
    QTest::keyClick(modal, Qt::Key_Return);
  };
  WhenModal(look);
  services.ShowMessage("Unable to read /tmp/" + text);
  WhenModal(look);
  services.ShowFloatError(text);
  QCOMPARE(inBoxes, QStringList({"Unable to read /tmp/" + text, text + "."}));
}

// Return and the keypad's Enter press the button with the focus, as Space does. With Ctrl held, or
// in an edit box, the spin box or the check box, they press nothing.
void MainWindowTest::returnAndEnterPressTheFocusedButton_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("autoRepeat");
  QTest::addColumn<QString>("pressed");  // the button clicked, or none
  const int none = Qt::NoModifier;
  QTest::newRow("Return on Solve") << "Solvebtn" << int(Qt::Key_Return) << none << false << "Solvebtn";
  QTest::newRow("keypad Enter on Solve") << "Solvebtn" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false
                                         << "Solvebtn";
  QTest::newRow("Space on Solve") << "Solvebtn" << int(Qt::Key_Space) << none << false << "Solvebtn";
  QTest::newRow("Return on Set coefficients") << "SetCoeffBtn" << int(Qt::Key_Return) << none << false
                                              << "SetCoeffBtn";
  QTest::newRow("Enter on Load") << "LoadBtn" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << "LoadBtn";
  QTest::newRow("Return on Save") << "SaveBtn" << int(Qt::Key_Return) << none << false << "SaveBtn";
  // The empty last column does not mean "none" here: for a held key the test ignores that column
  // and expects one click on the button with the focus.
  QTest::newRow("Return held down presses once") << "Solvebtn" << int(Qt::Key_Return) << none << true << "";
  QTest::newRow("Ctrl+Return") << "Solvebtn" << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << "";
  QTest::newRow("Return in an edit box") << "Xedt" << int(Qt::Key_Return) << none << false << "";
  QTest::newRow("Return in the spin box") << "NbrVar" << int(Qt::Key_Return) << none << false << "";
  QTest::newRow("Return on the check box") << "VerboseBox" << int(Qt::Key_Return) << none << false << "";
}

void MainWindowTest::returnAndEnterPressTheFocusedButton() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, autoRepeat);
  QFETCH(QString, pressed);
  Program p;
  QVERIFY(p.Start());
  p.ui.Memo1->setPlainText(kSolveReport);
  auto* target = p.form.findChild<QWidget*>(focus);
  QVERIFY(target != nullptr);
  target->setFocus(Qt::TabFocusReason);
  QVERIFY(target->hasFocus());
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  const QList<QPushButton*> buttons = {p.ui.Solvebtn, p.ui.SetCoeffBtn, p.ui.LoadBtn, p.ui.SaveBtn};
  for (QPushButton* button : buttons) spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
  // The coefficient dialog, if it opens, is closed with Esc.
  if (pressed == "SetCoeffBtn") WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });

  const auto mods = Qt::KeyboardModifiers(modifiers);
  const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
  if (autoRepeat) {
    QKeyEvent first(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &first);
    for (int k = 0; k < 3; ++k) {
      QKeyEvent repeat(QEvent::KeyPress, key, mods, text, true);
      QApplication::sendEvent(target, &repeat);
    }
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
  } else {
    QTest::keyClick(target, Qt::Key(key), mods);
  }

  for (qsizetype k = 0; k < buttons.size(); ++k) {
    const bool expected = autoRepeat ? buttons[k]->objectName() == focus : buttons[k]->objectName() == pressed;
    QVERIFY2(spies[k]->count() == (expected ? 1 : 0),
             qPrintable(QStringLiteral("%1 clicked %2 times").arg(buttons[k]->objectName()).arg(spies[k]->count())));
  }
  if (pressed == "Solvebtn" || autoRepeat)
    QCOMPARE(Lines(p.ui.Memo1).last(), QStringLiteral("  X = 1.5175  Y = 1.3028"));
  if (pressed.isEmpty() && !autoRepeat) {
    QCOMPARE(p.services.log, std::vector<QString>{});
    QCOMPARE(Lines(p.ui.Memo1), QStringList{kSolveReport});
  }
  if (focus == "VerboseBox") QVERIFY(!p.ui.VerboseBox->isChecked());
  if (pressed == "SetCoeffBtn") QCOMPARE(p.services.log, std::vector<QString>{"message: Coefficients not changed"});
  if (pressed == "LoadBtn") QCOMPARE(p.services.log, std::vector<QString>{"open: "});
  if (pressed == "SaveBtn")
    QCOMPARE(p.services.log, std::vector<QString>({"input: Enter/change case description if desired", "save: "}));
}

void MainWindowTest::editBoxesTakeAtMost2047Characters() {
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, "4");
  for (QLineEdit* edit : {p.ui.Xedt, p.ui.YEdt, p.ui.ZEdt, p.ui.WEdt, p.ui.MaxiterEdt, p.ui.MaxTolEdt,
                          static_cast<QLineEdit*>(p.ui.NbrVar)}) {
    QCOMPARE(edit->maxLength(), 2047);
    // A paste of 10 MB is cut at once to what a case file gives back.
    PasteInto(edit, QString(10'000'000, '7'));
    QCOMPARE(edit->text(), QString(2047, '7'));
    QTest::keyClick(edit, Qt::Key_7);
    QCOMPARE(edit->text().size(), 2047);
  }
  QCOMPARE(p.form.VariableCountInUse(), 1);
}

// Each axis is placed by itself: centred if the frame fits, otherwise at the area's left or top
// edge. For 922 x 600 on 1280 x 1024 that is (1280 - 922) / 2 = 179 and (1024 - 600) / 2 = 212.
// The area's own offset is added, so on a second screen starting at 1280 the left edge is 1280 +
// 51 = 1331.
void MainWindowTest::placedFrameTopLeft_data() {
  QTest::addColumn<QSize>("frame");
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QPoint>("topLeft");
  QTest::newRow("fits: centred") << QSize(922, 600) << QRect(0, 0, 1280, 1024) << QPoint(179, 212);
  QTest::newRow("fits beside a panel") << QSize(922, 600) << QRect(48, 24, 1232, 1000) << QPoint(203, 224);
  QTest::newRow("fits exactly") << QSize(640, 480) << QRect(0, 0, 640, 480) << QPoint(0, 0);
  QTest::newRow("640 x 480: corner on the screen") << QSize(922, 600) << QRect(0, 0, 640, 480) << QPoint(0, 0);
  QTest::newRow("scale 2 on 1280 x 800") << QSize(922, 600) << QRect(0, 0, 640, 400) << QPoint(0, 0);
  QTest::newRow("too wide only") << QSize(818, 298) << QRect(0, 0, 640, 480) << QPoint(0, 91);
  QTest::newRow("too tall only") << QSize(500, 600) << QRect(0, 0, 640, 480) << QPoint(70, 0);
  QTest::newRow("too large, panel at the top") << QSize(922, 600) << QRect(0, 30, 640, 450) << QPoint(0, 30);
  QTest::newRow("second screen") << QSize(922, 600) << QRect(1280, 0, 1024, 768) << QPoint(1331, 84);
  // An area may start at a negative place, as with a screen to the left of the main one. The
  // corner goes to -640 and not to 0.
  QTest::newRow("second screen, too large") << QSize(922, 600) << QRect(-640, 0, 640, 480) << QPoint(-640, 0);
}

void MainWindowTest::placedFrameTopLeft() {
  QFETCH(QSize, frame);
  QFETCH(QRect, available);
  QFETCH(QPoint, topLeft);
  QCOMPARE(PlacedFrameTopLeft(frame, available), topLeft);
}

void MainWindowTest::windowWiderThanTheScreenKeepsItsCornerOnIt() {
  Program p;
  QVERIFY(p.Start());
  const QRect available = p.form.screen()->availableGeometry();
  const QRect frame = p.form.frameGeometry();
  // The offscreen screen is 800 x 800: the window is wider and fits in height.
  QVERIFY(frame.width() > available.width());
  // These two checks guard the premise: on a screen of another size the window might fit in width,
  // and the corner would no longer be the thing tested.
  QVERIFY(frame.height() < available.height());
  QCOMPARE(frame.left(), available.left());
  // Centred in height, as nearly as a frame not known before the first
  // showing allows.
  const int slack = (frame.height() - p.form.height()) / 2 + 1;
  QVERIFY2(qAbs(frame.center().y() - available.center().y()) <= slack, qPrintable(QString::number(frame.top())));
}

void MainWindowTest::coefficientDialogBelongsToTheMainWindow() {
  Program p;
  QVERIFY(p.Start());
  QCOMPARE(p.Dialog().parentWidget(), &p.form);
  QVERIFY(p.Dialog().isWindow());
  Qt::WindowFlags flags;
  QWindow* transientParent = nullptr;
  WhenModal([&](QWidget* modal) {
    flags = modal->windowFlags();
    transientParent = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);
  QCOMPARE(transientParent, p.form.windowHandle());
  QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  // Its own fonts, not the main window's.
  QCOMPARE(p.Dialog().font().pixelSize(), 11);
  QCOMPARE(p.Dialog().Coeffs[1][1].Edit->font().pixelSize(), 13);
  QVERIFY(p.Dialog().Coeffs[1][1].Edit->font().bold());
}

void MainWindowTest::dialogIsBuiltWhenFirstNeeded() {
  Program p;
  QVERIFY(p.Start());
  QVERIFY(!p.DialogBuilt());
  ClickSolve(p);
  TypeInto(p.ui.NbrVar, "3");
  QVERIFY(!p.DialogBuilt());
  WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);
  QVERIFY(p.DialogBuilt());
  // Built for the count in use: rows 1 to 3, columns 1 to 6 and the constant.
  for (int i = 1; i <= kMaxVars; ++i)
    for (int j = 1; j <= kCoeffColumns; ++j)
      QCOMPARE(p.Dialog().Coeffs[i][j].Edit->isVisibleTo(&p.Dialog()), i <= 3 && (j <= 6 || j == 9));
}

void MainWindowTest::inputsArePublishedOnEveryChange_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("field");
  QTest::newRow("X") << "Xedt" << "0.5" << "start 1";
  QTest::newRow("Y") << "YEdt" << "-3" << "start 2";
  QTest::newRow("limit") << "MaxiterEdt" << "7" << "limit";
  QTest::newRow("tolerance") << "MaxTolEdt" << "1e-3" << "tolerance";
  QTest::newRow("count") << "NbrVar" << "3" << "count";
}

void MainWindowTest::inputsArePublishedOnEveryChange() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(QString, field);
  Program p;
  QVERIFY(p.Start());
  std::vector<CaseInputs> published;
  QObject::connect(&p.form, &TForm1::InputsChanged, [&](const CaseInputs& in) { published.push_back(in); });
  TypeInto(p.ui.Find<QLineEdit>(box.toLatin1().constData()), text);
  QVERIFY(!published.empty());
  const CaseInputs& last = published.back();
  const std::string typed = text.toStdString();
  if (field == "start 1") QCOMPARE(last.start[0], typed);
  if (field == "start 2") QCOMPARE(last.start[1], typed);
  if (field == "limit") QCOMPARE(last.maxIter, typed);
  if (field == "tolerance") QCOMPARE(last.tolerance, typed);
  const int n = field == "count" ? 3 : 2;
  QCOMPARE(last.n, n);
  QCOMPARE(last.system.n, n);
  // The case's name, then one line per equation.
  QCOMPARE(last.caption.size(), static_cast<std::size_t>(n + 1));
  QCOMPARE(last.caption[0], std::string("Current Case: Default: Circle intersects parabola opening upward"));
  QCOMPARE(last.caption[1], std::string(n == 3 ? "Eq 1: X^2 + Y^2 + Z^2 - 4.00 = 0" : "Eq 1: X^2 + Y^2 - 4.00 = 0"));
  // What was published is what the window holds now.
  const CaseInputs now = p.form.Inputs();
  QCOMPARE(now.caption, last.caption);
  for (int j = 0; j < 4; ++j) QCOMPARE(now.start[j], last.start[j]);
  QCOMPARE(now.maxIter, last.maxIter);
  QCOMPARE(now.tolerance, last.tolerance);
  QVERIFY(now.system == last.system);
}

void MainWindowTest::startPointIsSetBox_data() {
  QTest::addColumn<int>("variable");
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("X") << 1 << 0.25 << "0.25";
  QTest::newRow("Y") << 2 << -3.0 << "-3";
  QTest::newRow("Z") << 3 << 1e-5 << "1E-5";
  QTest::newRow("W") << 4 << 1e15 << "1E15";
}

void MainWindowTest::startPointIsSetBox() {
  QFETCH(int, variable);
  QFETCH(double, value);
  QFETCH(QString, text);
  Program p;
  QVERIFY(p.Start());
  StartPointChange change;
  change.coordinate[variable - 1] = value;
  p.form.SetStartPoint(change);
  QLineEdit* boxes[] = {p.ui.Xedt, p.ui.YEdt, p.ui.ZEdt, p.ui.WEdt};
  const QString before[] = {"1.0", "2.0", "1.0", "2.0"};
  for (int j = 1; j <= 4; ++j) QCOMPARE(boxes[j - 1]->text(), j == variable ? text : before[j - 1]);
}

// The main function made here creates the QApplication and runs the slots. The .moc file is
// included below because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
