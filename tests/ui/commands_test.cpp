// The four commands of the main window (Solve, Set coefficients, Save and
// Load) driven as a user drives them: real key presses and mouse clicks on
// the shown window, on the offscreen platform, with the modal services
// scripted and case files in temporary folders.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <unistd.h>
#include <vector>

#include "model/Quadratics.h"
#include "ui/AppTitle.h"
#include "ui/MainWindow.h"
#include "ui/NbrSpinEdit.h"
#include "ui/PathBytes.h"
#include "ui/QtServices.h"
#include "ui/U_CoeffDlg1.h"
#include "ui/CaseFiles.h"
#include "ui/FakeServices.h"
#include "ui/WindowDriver.h"

namespace {

// Drives a main window and its coefficient dialog through solving, editing, saving and loading,
// and compares what is left in the memo, labels, cells, model and files. Most tests build a
// program on scripted services: answers for the input box and file dialogs are queued before the
// click that needs them, the services log the calls, and a hook captures the window while a box is
// open. A few use the real Qt dialogs, where a callback must be armed before the blocking call.
// Expected files and reports are composed from the initial cell texts and shared listings.
const QString kSingularLine = QStringLiteral("Singular matrix prevents finding solution");
const QString kNotChanged = QStringLiteral("Coefficients not changed");
const QString kDescription = QStringLiteral("Circle intersects parabola opening upward");

// The cell texts the dialog is made with, rows 1 to 4.
const QStringList kInitialCells[] = {
    {},
    {"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"},
    {"1", "0.0", "0", "-1", "1.0", "0.0", "1.0", "0.0", "-1"},
    {"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"},
    {"1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "-4.0"},
};

// Rows and columns count from 1 as in the dialog. Row 0 of the table is a filler, and the list
// inside a row starts at 0, so InitialCell(1, 9) is the ninth text, the constant "-4.0".
QString InitialCell(int i, int j) { return kInitialCells[i][j - 1]; }

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // The marker differs from an empty file, so a missing file cannot pass for one that was written
  // empty.
  if (!file.open(QIODevice::ReadOnly)) return "(unreadable)";
  return file.readAll();
}

bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace

class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void solveReport_data();
  void solveReport();
  void solveWithTheTraceOn();
  void solveFromAStartWithASingularJacobian_data();
  void solveFromAStartWithASingularJacobian();
  void solveOneAndFourVariables();
  void overflowShowsTheErrorBoxAndKeepsTheReport_data();
  void overflowShowsTheErrorBoxAndKeepsTheReport();
  void overflowBoxOnTheRealServices();

  void setCoefficientsAtStart();
  void closingWithoutOkRestoresAndWarns_data();
  void closingWithoutOkRestoresAndWarns();
  void acceptedValuesShowInTheGeneralForm();
  void oneVariableRewritesOnlyRowOne();

  void saveAtStartWritesTheExampleFile();
  void saveOneVariable();
  void saveTwoOverFourKeepsTheLeftovers();
  void saveDescriptions_data();
  void saveDescriptions();
  void cancelledSaveDialogWritesNothing();
  void failedSaveChangesNothing_data();
  void failedSaveChangesNothing();
  void loadNbrVars_data();
  void loadNbrVars();
  void loadSetsOnlyTheCaseCells();
  void loadWithTheSameCountListsAfresh();
  void failedLoadChangesNothing_data();
  void failedLoadChangesNothing();
  void loadOfAnInvalidCoefficientWarns();
  void loadReadsValuesWithoutTheirBlanks();
  void openDialogTakesExistingFilesOnly();
  void hostileFilesLoad_data();
  void hostileFilesLoad();
  void loadWarnsOnlyOfTheCellsItSet_data();
  void loadWarnsOnlyOfTheCellsItSet();
  void okWithAnInvalidHiddenCellKeepsTheEdits();
  void loadedMarkupShowsAsWritten();
  void dialogBuiltLateShowsTheSameCase_data();
  void dialogBuiltLateShowsTheSameCase();
  void longDescriptionIsSavedWhole_data();
  void longDescriptionIsSavedWhole();
  void namesThatAreNoUtf8LoadAndSave_data();
  void namesThatAreNoUtf8LoadAndSave();
};

// ---- Solve ----------------------------------------------------------------

void CommandsTest::solveReport_data() {
  QTest::addColumn<QStringList>("typed");   // "box=text"
  QTest::addColumn<QStringList>("report");  // what follows the listing
  // The second Newton step from X = 1.7, Y = 1.4: the residuals are 0.85 and 0.49, the changes
  // about -0.1720 and -0.0947, which gives 1.5280 and 1.3053. The tolerance of 0.0001 asks for
  // four decimals.
  const QStringList notMet2 = {kRule, "Residual tolerance not met in 2 iterations", "SOLUTION",
                               "  X = 1.5280  Y = 1.3053"};
  QTest::newRow("all defaults") << QStringList() << kDefaultSolved;
  QTest::newRow("limit 2") << QStringList{"MaxiterEdt=2"} << notMet2;
  // A limit of 1, and in the next row a limit typed with a trailing blank, are both expected to
  // end with the singular-matrix line. No message box goes with it, since solveReport requires an
  // empty log.
  QTest::newRow("limit 1") << QStringList{"MaxiterEdt=1"} << QStringList{kRule, kSingularLine};
  QTest::newRow("limit with a trailing blank") << QStringList{"MaxiterEdt=10 "} << QStringList{kRule, kSingularLine};
  // Three iterations fit residuals measured at the start of an iteration: 1 and -2, then 0.85 and
  // 0.49, then about 0.04 and less. This tolerance gives no decimals, so 1.52 and 1.30 show as 2
  // and 1.
  QTest::newRow("tolerance 0.5") << QStringList{"MaxTolEdt=0.5"}
                                 << QStringList{kRule, "Solved in 3 iterations", "SOLUTION", "  X = 2  Y = 1"};
  // The first residuals, 1 and -2, are already within 100. One step is still made, from 1 and 2 to
  // 1.70 and 1.40. A tolerance this large, like the tiny 1e-25 below, is shown with two decimals.
  QTest::newRow("tolerance 100") << QStringList{"MaxTolEdt=100"}
                                 << QStringList{kRule, "Solved in 1 iterations", "SOLUTION", "  X = 1.70  Y = 1.40"};
  QTest::newRow("tolerance 1e-25") << QStringList{"MaxTolEdt=1e-25"}
                                   << QStringList{kRule, "Solved in 6 iterations", "SOLUTION", "  X = 1.52  Y = 1.30"};
  QTest::newRow("tolerance abc") << QStringList{"MaxTolEdt=abc"} << kDefaultSolved;
  // No logarithm of a tolerance of 0 or below: two decimals and no error box.
  QTest::newRow("tolerance -1") << QStringList{"MaxTolEdt=-1"}
                                << QStringList{kRule, "Residual tolerance not met in 10 iterations", "SOLUTION",
                                               "  X = 1.52  Y = 1.30"};
  QTest::newRow("tolerance 0, limit 2") << QStringList{"MaxTolEdt=0", "MaxiterEdt=2"}
                                        << QStringList{kRule, "Residual tolerance not met in 2 iterations",
                                                       "SOLUTION", "  X = 1.53  Y = 1.31"};
  QTest::newRow("start values with blanks") << QStringList{"Xedt= 1.0 ", "YEdt=  2"} << kDefaultSolved;
  QTest::newRow("start values that are no number") << QStringList{"Xedt=?", "YEdt="} << kDefaultSolved;
  QTest::newRow("hidden Z and W take no part") << QStringList{"ZEdt=99", "WEdt=x"} << kDefaultSolved;
}

void CommandsTest::solveReport() {
  QFETCH(QStringList, typed);
  QFETCH(QStringList, report);
  Program p;
  QVERIFY(p.Start());
  for (const QString& entry : typed) {
    const qsizetype equals = entry.indexOf('=');
    auto* edit = p.form.findChild<QLineEdit*>(entry.left(equals));
    QVERIFY(edit != nullptr);
    const QString text = entry.mid(equals + 1);
    // Hidden boxes cannot be typed into; their texts are read all the same.
    if (edit->isVisible()) {
      TypeInto(edit, text);
    } else {
      edit->setText(text);
    }
    QCOMPARE(edit->text(), text);
  }

  ClickSolve(p);

  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing + report);
  QCOMPARE(p.services.log, std::vector<QString>{});

  // A second Solve reads the boxes again and replaces the report.
  ClickSolve(p);
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing + report);
}

void CommandsTest::solveWithTheTraceOn() {
  Program p;
  QVERIFY(p.Start());
  QTest::mouseClick(p.ui.VerboseBox, Qt::LeftButton, {}, QPoint(6, p.ui.VerboseBox->height() / 2));
  QVERIFY(p.ui.VerboseBox->isChecked());

  ClickSolve(p);

  const QStringList lines = Lines(p.ui.Memo1);
  const qsizetype listing = kDefaultListing.size();
  QCOMPARE(lines.size(), listing + 1 + 5 * 15 + 3);
  QCOMPARE(lines.mid(0, listing), kDefaultListing);
  QCOMPARE(lines[listing], kRule);
  const QStringList firstIteration = {
      "",
      "Iteration 1",
      "--------------",
      "Current trial X,Y",
      "  1.000  2.000",
      "Residuals",
      "  1.000 -2.000",
      "Jacobian Matrix (Function partial derivatives with respect to each variable)",
      "  2.000  4.000",
      "  2.000 -1.000",
      "Inverse Jacobian Matrix",
      "  0.100  0.400",
      "  0.200 -0.200",
      "Change in variable values after multiplying Residuals by inverse Jacobian",
      "  0.700 -0.600",
  };
  QCOMPARE(lines.mid(listing + 1, 15), firstIteration);
  for (int k = 1; k <= 5; ++k) QCOMPARE(lines[listing + 1 + 15 * (k - 1) + 1], QStringLiteral("Iteration %1").arg(k));
  QCOMPARE(lines.mid(listing + 1 + 75), kDefaultSolved.mid(1));

  // Unticked again: the next report has no trace.
  QTest::mouseClick(p.ui.VerboseBox, Qt::LeftButton, {}, QPoint(6, p.ui.VerboseBox->height() / 2));
  ClickSolve(p);
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing + kDefaultSolved);
}

void CommandsTest::solveFromAStartWithASingularJacobian_data() {
  QTest::addColumn<bool>("trace");
  QTest::addColumn<int>("traceLines");  // of iteration 1 up to its Jacobian
  QTest::newRow("trace off") << false << 0;
  // Three lines of heading (blank, title, dashes), two for the trial values, two for the residuals
  // and three for the Jacobian with its two rows. The trace stops there, because no inverse can be
  // printed.
  QTest::newRow("trace on") << true << 3 + 2 + 2 + 3;
}

void CommandsTest::solveFromAStartWithASingularJacobian() {
  QFETCH(bool, trace);
  QFETCH(int, traceLines);
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.Xedt, "0");
  if (trace) QTest::mouseClick(p.ui.VerboseBox, Qt::LeftButton, {}, QPoint(6, p.ui.VerboseBox->height() / 2));
  QCOMPARE(p.ui.VerboseBox->isChecked(), trace);
  std::vector<QStringList> behindTheBox;
  p.services.whileModal = [&] { behindTheBox.push_back(Lines(p.ui.Memo1)); };

  ClickSolve(p);

  QCOMPARE(p.services.log, std::vector<QString>{"message: Jacobian invverse calc failed"});
  const QStringList lines = Lines(p.ui.Memo1);
  QCOMPARE(lines.size(), kDefaultListing.size() + 1 + traceLines + 1);
  QCOMPARE(lines.mid(0, kDefaultListing.size() + 1), kDefaultListing + QStringList{kRule});
  QCOMPARE(lines.last(), kSingularLine);
  // Everything written before the box is on screen while it is open; the
  // report goes on below it.
  QCOMPARE(behindTheBox, std::vector<QStringList>{lines.mid(0, lines.size() - 1)});
}

void CommandsTest::solveOneAndFourVariables() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  Program p;
  QVERIFY(p.Start());

  TypeInto(p.ui.NbrVar, "1");
  ClickSolve(p);
  QCOMPARE(Lines(p.ui.Memo1),
           QStringList({"Current equations:", "Eq 1: ", " X^2 - 4.00 = 0", "", kRule, "Solved in 5 iterations",
                        "SOLUTION", "  X = 2.0000"}));

  // X^2 = 1, Y^2 = 4, Z^2 = 9, W^2 = 16, from the default start 1, 2, 1, 2.
  const QString path = folder.filePath("four.ini");
  QVERIFY(WriteFile(path, FileText(CaseLines({"4", "10", "0.0001", "four"}, 4, 8, [](int i, int j) {
                      if (j == kCoeffColumns) return QString::number(-i * i);
                      return QString(j == 2 * i - 1 ? "1" : "0");
                    }))));
  LoadThroughDialog(p, path);
  QCOMPARE(p.ui.NbrVar->text(), QStringLiteral("4"));
  ClickSolve(p);
  const QStringList lines = Lines(p.ui.Memo1);
  QVERIFY(lines.size() >= 3);
  QVERIFY2(lines[lines.size() - 3].startsWith("Solved in "), qPrintable(lines[lines.size() - 3]));
  QCOMPARE(lines.last(), QStringLiteral("  X = 1.0000  Y = 2.0000  Z = 3.0000  W = 4.0000"));
  QCOMPARE(p.services.messages, std::vector<QString>{});
}

void CommandsTest::overflowShowsTheErrorBoxAndKeepsTheReport_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("typed");
  // For the large constant, the rule, all 15 lines of iteration 1 and the first five of iteration
  // 2 stay. The first step moves X by about 1e3999, and its square is beyond what the 80-bit long
  // double of x86 can hold.
  QTest::addColumn<int>("linesKept");  // below the listing, with the trace on
  // Scaling a whole equation leaves the Newton step as it is; these do not.
  QTest::newRow("Eq 1 constant 1e4000: iteration 2") << 9 << "1e4000" << 1 + 15 + 5;
  // The coefficient itself still fits, as the largest 80-bit value is about 1.19e4932, but the
  // derivative 2 * 1e4932 * X at X = 1 does not. The rule and the lines up to the trial values of
  // iteration 1 remain.
  QTest::newRow("Eq 1 X^2 coefficient 1e4932: first Jacobian") << 1 << "1e4932" << 1 + 5;
}

void CommandsTest::overflowShowsTheErrorBoxAndKeepsTheReport() {
  QFETCH(int, column);
  QFETCH(QString, typed);
  QFETCH(int, linesKept);
  Program p;
  QVERIFY(p.Start());
  EditCoefficients(p, {{1, column, typed}});
  QCOMPARE(p.services.log, std::vector<QString>{});
  const QStringList listing = Lines(p.ui.Memo1);
  QCOMPARE(listing.size(), kDefaultListing.size());
  QTest::mouseClick(p.ui.VerboseBox, Qt::LeftButton, {}, QPoint(6, p.ui.VerboseBox->height() / 2));
  std::vector<QStringList> behindTheBox;
  p.services.whileModal = [&] { behindTheBox.push_back(Lines(p.ui.Memo1)); };

  ClickSolve(p);

  QCOMPARE(p.services.log, std::vector<QString>{"float error: Floating point overflow"});
  const QStringList lines = Lines(p.ui.Memo1);
  QCOMPARE(lines.size(), listing.size() + linesKept);
  QCOMPARE(lines.mid(0, listing.size()), listing);
  QCOMPARE(lines[listing.size()], kRule);
  QCOMPARE(behindTheBox, std::vector<QStringList>{lines});
  for (const QString& line : lines) {
    QVERIFY2(!line.contains("INF") && !line.contains("NAN"), qPrintable(line));
  }

  // The program goes on: with the coefficient put back, Solve works again.
  p.services.whileModal = {};
  EditCoefficients(p, {{1, column, InitialCell(1, column)}});
  QTest::mouseClick(p.ui.VerboseBox, Qt::LeftButton, {}, QPoint(6, p.ui.VerboseBox->height() / 2));
  ClickSolve(p);
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing + kDefaultSolved);
  QCOMPARE(p.services.log.size(), 1u);
}

void CommandsTest::overflowBoxOnTheRealServices() {
  ProgramOn<QtServices> p(ApplicationTitle(QCoreApplication::applicationFilePath()));
  p.services.SetOwner(&p.form);
  QVERIFY(p.Start());
  p.Dialog().Coeffs[1][9].Edit->setText("1e4000");
  p.Dialog().OKBtnClick();
  QVERIFY(p.Dialog().AllCellsValid());

  struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList memo;
  } seen;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box != nullptr);
    seen = {box->windowTitle(), box->text(), box->icon(), Lines(p.ui.Memo1)};
    QTest::keyClick(box, Qt::Key_Return);
  });
  QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton);

  QCOMPARE(seen.title, QStringLiteral("commands_test"));
  QCOMPARE(seen.text, QStringLiteral("Floating point overflow."));
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.memo, Lines(p.ui.Memo1));
  QCOMPARE(seen.memo.size(), kDefaultListing.size() + 1);
  QCOMPARE(seen.memo.last(), kRule);
}

// ---- Set coefficients -----------------------------------------------------

void CommandsTest::setCoefficientsAtStart() {
  Program p;
  QVERIFY(p.Start());
  QStringList shown[kMaxVars + 1];
  bool anyRed = true;
  WhenModal([&](QWidget* modal) {
    QCOMPARE(modal, &p.Dialog());
    for (int i = 1; i <= kMaxVars; ++i) shown[i] = RowTexts(p.Dialog(), i);
    anyRed = AnyCellMarked(p.Dialog());
    // Clicked rather than Return: a dialog not yet active gives a click no
    // focus, and Return would press whichever button kept it.
    QTest::mouseClick(DialogButton(p.Dialog(), "OKBtn"), Qt::LeftButton);
  });

  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);

  QCOMPARE(shown[1], QStringList({"1", "0", "1", "0", "1", "0", "1", "0", "-4"}));
  QCOMPARE(shown[2], QStringList({"1", "0", "0", "-1", "1", "0", "1", "0", "-1"}));
  QCOMPARE(shown[3], kInitialCells[3]);
  QCOMPARE(shown[4], kInitialCells[4]);
  QVERIFY(!anyRed);
  QVERIFY(!p.Dialog().isVisible());
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
  QCOMPARE(p.services.log, std::vector<QString>{});
}

void CommandsTest::closingWithoutOkRestoresAndWarns_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancel button") << "Cancel";
  QTest::newRow("Esc") << "Esc";
  QTest::newRow("close box") << "close box";
  QTest::newRow("untouched, Cancel") << "untouched";
}

void CommandsTest::closingWithoutOkRestoresAndWarns() {
  QFETCH(QString, how);
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, "4");
  EditCoefficients(p, {{1, 6, "0.5"}});
  ClickSolve(p);
  p.services.log.clear();
  const QStringList report = Lines(p.ui.Memo1);
  long double model[kMaxVars + 1][kCoeffColumns];
  for (int i = 1; i <= kMaxVars; ++i) GetModelRow(i, model[i]);
  std::vector<QStringList> behindTheBox;
  p.services.whileModal = [&] { behindTheBox.push_back(Lines(p.ui.Memo1)); };
  bool stayedOpen = false;

  WhenModal([&](QWidget* modal) {
    if (how != "untouched") {
      TypeInto(p.Dialog().Coeffs[1][9].Edit, "12");
      TypeInto(p.Dialog().Coeffs[3][7].Edit, "-3.25");
      TypeInto(p.Dialog().Coeffs[4][8].Edit, "2,5");
      QTest::mouseClick(DialogButton(p.Dialog(), "OKBtn"), Qt::LeftButton);
      stayedOpen = modal->isVisible() && TCoeffDlg::IsCellMarked(p.Dialog().Coeffs[4][8].Edit);
    }
    if (how == "Esc") {
      QTest::keyClick(p.Dialog().Coeffs[1][1].Edit, Qt::Key_Escape);
    } else if (how == "close box") {
      modal->windowHandle()->close();
    } else {
      QTest::mouseClick(DialogButton(p.Dialog(), "CancelBtn"), Qt::LeftButton);
    }
  });
  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);

  QVERIFY(!p.Dialog().isVisible());
  QCOMPARE(stayedOpen, how != "untouched");
  QCOMPARE(p.services.log, std::vector<QString>{"message: " + kNotChanged});
  QCOMPARE(behindTheBox, std::vector<QStringList>{report});
  QCOMPARE(Lines(p.ui.Memo1), report);
  QVERIFY(!AnyCellMarked(p.Dialog()));
  QCOMPARE(RowTexts(p.Dialog(), 1), QStringList({"1", "0", "1", "0", "1", "0.5", "1", "0", "-4"}));
  QCOMPARE(RowTexts(p.Dialog(), 2), QStringList({"1", "0", "0", "-1", "1", "0", "1", "0", "-1"}));
  QCOMPARE(RowTexts(p.Dialog(), 3), QStringList({"1", "0", "1", "0", "1", "0", "1", "0", "-4"}));
  QCOMPARE(RowTexts(p.Dialog(), 4), QStringList({"1", "0", "1", "0", "1", "0", "1", "0", "-4"}));

  // A later OK without edits leaves the model as it was.
  p.services.whileModal = {};
  EditCoefficients(p, {});
  for (int i = 1; i <= kMaxVars; ++i) {
    long double row[kCoeffColumns];
    GetModelRow(i, row);
    for (int j = 0; j < kCoeffColumns; ++j) QVERIFY(row[j] == model[i][j]);
  }
  QCOMPARE(p.services.log.size(), 1u);
}

void CommandsTest::acceptedValuesShowInTheGeneralForm() {
  Program p;
  QVERIFY(p.Start());
  EditCoefficients(p, {{1, 1, "0.00001"}, {1, 2, "123.456"}, {2, 4, "2.50"}, {2, 9, "-1e20"}});
  QCOMPARE(p.Dialog().Coeffs[2][4].Edit->text(), QStringLiteral("2.50"));

  QStringList shown[3];
  WhenModal([&](QWidget*) {
    shown[1] = RowTexts(p.Dialog(), 1);
    shown[2] = RowTexts(p.Dialog(), 2);
    // Clicked rather than Return: a dialog not yet active gives a click no
    // focus, and Return would press whichever button kept it.
    QTest::mouseClick(DialogButton(p.Dialog(), "OKBtn"), Qt::LeftButton);
  });
  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);
  QCOMPARE(shown[1], QStringList({"1E-5", "123.456", "1", "0", "1", "0", "1", "0", "-4"}));
  QCOMPARE(shown[2], QStringList({"1", "0", "0", "2.5", "1", "0", "1", "0", "-1E20"}));
  QCOMPARE(p.services.log, std::vector<QString>{});
}

void CommandsTest::oneVariableRewritesOnlyRowOne() {
  Program p;
  QVERIFY(p.Start());
  EditCoefficients(p, {{2, 4, "-1.50"}});
  TypeInto(p.ui.NbrVar, "1");

  QStringList shown[3];
  WhenModal([&](QWidget* modal) {
    shown[1] = RowTexts(p.Dialog(), 1);
    shown[2] = RowTexts(p.Dialog(), 2);
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);
  QCOMPARE(shown[1], QStringList({"1", "0", "1", "0", "1", "0", "1", "0", "-4"}));
  QCOMPARE(shown[2], QStringList({"1", "0", "0", "-1.50", "1", "0", "1", "0", "-1"}));
  QCOMPARE(RowTexts(p.Dialog(), 2), shown[2]);
  QCOMPARE(p.services.messages, std::vector<QString>{kNotChanged});
}

// ---- Case files -----------------------------------------------------------

void CommandsTest::saveAtStartWritesTheExampleFile() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  Program p;
  QVERIFY(p.Start());
  const QString path = folder.filePath("case.ini");
  p.services.inputAnswers.push_back(std::nullopt);  // the description as proposed
  p.services.saveAnswers.push_back(path);

  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);

  QCOMPARE(p.services.inputCalls.size(), 1u);
  QCOMPARE(p.services.inputCalls[0].caption, QStringLiteral("Enter/change case description if desired"));
  QCOMPARE(p.services.inputCalls[0].prompt, QString());
  QCOMPARE(p.services.inputCalls[0].proposed, kDescription);
  const QByteArray expected = FileText(CaseLines({"2", "10", "0.0001", kDescription}, 2, 4, InitialCell));
  QCOMPARE(expected.count("\r\n"), 17);
  QCOMPARE(ReadFile(path), expected);
  QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current case: case.ini"));
  QCOMPARE(p.ui.DescLbl->text(), kDescription);
  QCOMPARE(p.form.OpenDialog1.FileName, path);
  QCOMPARE(p.form.SaveDialog1.FileName, path);
  QCOMPARE(p.services.messages, std::vector<QString>{});
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);

  // After the dialog has been shown, rows 1 to N hold the general form.
  EditCoefficients(p, {});
  p.services.saveAnswers.push_back(path);
  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);
  QCOMPARE(p.services.fileCalls.back().settings.FileName, path);
  QCOMPARE(ReadFile(path), FileText(CaseLines({"2", "10", "0.0001", kDescription}, 2, 4, [](int i, int j) {
             const QStringList rows[] = {{}, {"1", "0", "1", "0", "", "", "", "", "-4"},
                                         {"1", "0", "0", "-1", "", "", "", "", "-1"}};
             return rows[i][j - 1];
           })));
}

void CommandsTest::saveOneVariable() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.NbrVar, "1");
  TypeInto(p.ui.MaxiterEdt, "7 ");
  const QString path = folder.filePath("one.ini");
  p.services.inputAnswers.push_back(QStringLiteral("one unknown"));
  p.services.saveAnswers.push_back(path);

  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);

  QCOMPARE(ReadFile(path), FileText({"[General]", "NbrVars=1", "MaxIter=7 ", "MaxTol=0.0001", "Description=one unknown",
                                     "[Eq1]", "VarNbr1=1.0", "VarNbr2=0.0", "Constant=-4.0"}));
  QCOMPARE(p.ui.DescLbl->text(), QStringLiteral("one unknown"));
}

void CommandsTest::saveTwoOverFourKeepsTheLeftovers() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("four.ini");
  auto old = [](int i, int j) { return QStringLiteral("%1.%2").arg(i).arg(j); };
  QVERIFY(WriteFile(path, FileText(CaseLines({"4", "50", "1e-6", "four of them"}, 4, 8, old))));
  Program p;
  QVERIFY(p.Start());
  p.services.inputAnswers.push_back(std::nullopt);
  p.services.saveAnswers.push_back(path);

  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);

  QCOMPARE(ReadFile(path), FileText(CaseLines({"2", "10", "0.0001", kDescription}, 4, 8, [&](int i, int j) {
             return i <= 2 && (j <= 4 || j == kCoeffColumns) ? InitialCell(i, j) : old(i, j);
           })));

  // Loading it back gives the case with two variables.
  TypeInto(p.ui.NbrVar, "3");
  TypeInto(p.ui.MaxiterEdt, "99");
  LoadThroughDialog(p, path);
  QCOMPARE(p.ui.NbrVar->text(), QStringLiteral("2"));
  QCOMPARE(NbrVars, 2);
  QCOMPARE(p.ui.MaxiterEdt->text(), QStringLiteral("10"));
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
  QCOMPARE(p.services.messages, std::vector<QString>{});
}

void CommandsTest::saveDescriptions_data() {
  QTest::addColumn<bool>("cancelled");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");  // and shown in DescLbl
  QTest::newRow("cancelled box keeps it") << true << "typed, then cancelled" << kDescription;
  QTest::newRow("changed") << false << "A circle and a line" << "A circle and a line";
  QTest::newRow("emptied") << false << "" << "";
  // Each CR and each LF becomes a blank of its own, so "\r\n" gives two. Written raw, the last
  // part would start a line and read as a section.
  QTest::newRow("pasted line breaks become blanks") << false << "one\ntwo\r\nthree\r[Eq1]" << "one two  three [Eq1]";
  QTest::newRow("beyond ASCII") << false << QString::fromUtf8("Kreis \xc3\xbc\xe2\x82\xac")
                                << QString::fromUtf8("Kreis \xc3\xbc\xe2\x82\xac");
}

void CommandsTest::saveDescriptions() {
  QFETCH(bool, cancelled);
  QFETCH(QString, typed);
  QFETCH(QString, written);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  Program p;
  QVERIFY(p.Start());
  const QString path = folder.filePath("described.ini");
  p.services.inputAnswers.push_back(cancelled ? std::nullopt : std::optional<QString>(typed));
  p.services.saveAnswers.push_back(path);

  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);

  QCOMPARE(ReadFile(path), FileText(CaseLines({"2", "10", "0.0001", written}, 2, 4, InitialCell)));
  QCOMPARE(p.ui.DescLbl->text(), written);

  // It loads back as written.
  p.ui.DescLbl->setText("something else");
  LoadThroughDialog(p, path);
  QCOMPARE(p.ui.DescLbl->text(), written);
}

void CommandsTest::cancelledSaveDialogWritesNothing() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  Program p;
  QVERIFY(p.Start());
  const Snapshot before = Take(p);
  p.services.inputAnswers.push_back(QStringLiteral("typed, then dropped"));
  p.services.saveAnswers.push_back(std::nullopt);

  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);

  QCOMPARE(p.services.log, std::vector<QString>({"input: Enter/change case description if desired", "save: "}));
  QCOMPARE(Take(p), before);
  QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void CommandsTest::failedSaveChangesNothing_data() {
  QTest::addColumn<QString>("target");  // below the temporary folder
  QTest::addColumn<QString>("setUp");
  QTest::newRow("folder that does not exist") << "missing/case.ini" << "";
  QTest::newRow("target is a folder") << "folder.ini" << "folder";
  QTest::newRow("read-only file") << "readonly.ini" << "read-only file";
  QTest::newRow("file in a read-only folder") << "locked/case.ini" << "read-only folder";
}

void CommandsTest::failedSaveChangesNothing() {
  QFETCH(QString, target);
  QFETCH(QString, setUp);
  if (setUp.startsWith("read-only") && RunningAsRoot()) QSKIP("root writes whatever the permission bits say");
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath(target);
  const QByteArray oldText = FileText({"[General]", "NbrVars=1", "; kept as it is"});
  // The temporary folder can only be removed once its folders are writable again.
  struct Unlock {
    QString folder;
    ~Unlock() {
      if (!folder.isEmpty()) QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
  } unlock;
  if (setUp == "folder") QVERIFY(QDir(folder.path()).mkdir(target));
  if (setUp == "read-only file") {
    QVERIFY(WriteFile(path, oldText));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  }
  if (setUp == "read-only folder") {
    QVERIFY(QDir(folder.path()).mkdir("locked"));
    QVERIFY(WriteFile(path, oldText));
    QVERIFY(QFile::setPermissions(folder.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    unlock.folder = folder.filePath("locked");
  }

  Program p;
  QVERIFY(p.Start());
  // An earlier save made "prev.ini" the current case.
  const QString previous = folder.filePath("prev.ini");
  p.services.saveAnswers.push_back(previous);
  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);
  QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current case: prev.ini"));
  ClickSolve(p);
  const Snapshot before = Take(p);
  std::vector<QStringList> behindTheBox;
  p.services.whileModal = [&] { behindTheBox.push_back(Lines(p.ui.Memo1)); };
  p.services.log.clear();

  p.services.inputAnswers.push_back(QStringLiteral("a new description"));
  p.services.saveAnswers.push_back(path);
  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);

  QCOMPARE(p.services.log.back(), "message: Unable to write to " + path);
  QCOMPARE(p.services.messages.size(), 1u);
  QCOMPARE(Take(p), before);
  QCOMPARE(behindTheBox.back(), before.memo);
  QCOMPARE(p.form.OpenDialog1.FileName, previous);
  QCOMPARE(p.form.SaveDialog1.FileName, previous);
  if (setUp == "folder") QVERIFY(QFileInfo(path).isDir());
  if (setUp.startsWith("read-only")) QCOMPARE(ReadFile(path), oldText);
  if (setUp.isEmpty()) QVERIFY(!QFileInfo::exists(folder.filePath("missing")));
  // No temporary file is left behind.
  const QStringList entries = QDir(QFileInfo(path).path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
  for (const QString& entry : entries)
    QVERIFY2(entry == QFileInfo(path).fileName() || entry == "prev.ini" || entry == "locked" || entry == "folder.ini",
             qPrintable(entry));
}

void CommandsTest::loadNbrVars_data() {
  QTest::addColumn<QString>("line");  // in [General]; empty: no such key
  QTest::addColumn<int>("count");
  // Counts are brought into the range 1 to 4: 7 becomes 4, while 0 and -3 become 1. A text that is
  // no number, or a missing key, gives 3, as the rows further down show.
  QTest::newRow("7") << "NbrVars=7" << 4;
  QTest::newRow("0") << "NbrVars=0" << 1;
  QTest::newRow("-3") << "NbrVars=-3" << 1;
  QTest::newRow("0x2") << "NbrVars=0x2" << 2;
  QTest::newRow("abc") << "NbrVars=abc" << 3;
  QTest::newRow("blanks around the value") << "NbrVars=\t2 " << 2;
  QTest::newRow("other case of the key") << "nbrvars=1" << 1;
  QTest::newRow("missing") << "" << 3;
}

void CommandsTest::loadNbrVars() {
  QFETCH(QString, line);
  QFETCH(int, count);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("nbr.ini");
  QVERIFY(WriteFile(path, FileText(line.isEmpty() ? QStringList{"[General]"} : QStringList{"[General]", line})));
  Program p;
  QVERIFY(p.Start());

  LoadThroughDialog(p, path);

  QCOMPARE(p.ui.NbrVar->text(), QString::number(count));
  QCOMPARE(NbrVars, count);
  QCOMPARE(p.ui.MaxiterEdt->text(), QStringLiteral("20"));
  QCOMPARE(p.ui.MaxTolEdt->text(), QStringLiteral("1E-4"));
  QCOMPARE(p.ui.DescLbl->text(), QString());
  QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current case: nbr.ini"));
  QCOMPARE(p.form.SaveDialog1.FileName, path);
  QCOMPARE(p.form.OpenDialog1.FileName, path);
  for (int i = 1; i <= count; ++i) {
    for (int j = 1; j <= kCoeffColumns; ++j) {
      if (j > 2 * count && j != kCoeffColumns) continue;
      QCOMPARE(p.Dialog().Coeffs[i][j].Edit->text(), QStringLiteral("0.0"));
      QVERIFY(p.Dialog().Coeffs[i][j].Value == 0);
    }
  }
  for (int i = 1; i <= count; ++i) QVERIFY(ConstCoef[i] == 0 && QuadCoef(i, 1) == 0);
  const QStringList lines = Lines(p.ui.Memo1);
  QCOMPARE(lines.size(), 1 + 3 * count);
  QCOMPARE(lines[0], QStringLiteral("Current equations:"));
  QCOMPARE(lines[1 + 3 * (count - 1)], QStringLiteral("Eq %1: ").arg(count));
  QCOMPARE(p.services.messages, std::vector<QString>{});
}

void CommandsTest::loadSetsOnlyTheCaseCells() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("two.ini");
  QVERIFY(WriteFile(path, FileText({"[general]", "MaxIter=15", "MaxTol=1e-8", "Description=two", "NbrVars=2",
                                    "[EQ1]", "VarNbr1=2", "VarNbr2=3", "VarNbr3=4", "VarNbr4=5", "Constant=-6",
                                    "VarNbr5=99", "[Eq2]", "VarNbr1= 1.5\t", "VarNbr2=-2", "VarNbr4=7e1",
                                    "Constant=8", "[Eq3]", "VarNbr1=77"})));
  Program p;
  QVERIFY(p.Start());
  // Texts outside the case, as an earlier case with more equations left them.
  for (int i = 1; i <= kMaxVars; ++i)
    for (int j = 1; j <= kCoeffColumns; ++j)
      if (i > 2 || (j > 4 && j < kCoeffColumns)) p.Dialog().Coeffs[i][j].Edit->setText(QStringLiteral("%1%2").arg(i).arg(j));

  LoadThroughDialog(p, path);

  QCOMPARE(RowTexts(p.Dialog(), 1), QStringList({"2", "3", "4", "5", "15", "16", "17", "18", "-6"}));
  // A key the section lacks reads "0.0".
  QCOMPARE(RowTexts(p.Dialog(), 2), QStringList({"1.5", "-2", "0.0", "7e1", "25", "26", "27", "28", "8"}));
  for (int i = 3; i <= kMaxVars; ++i)
    for (int j = 1; j <= kCoeffColumns; ++j)
      QCOMPARE(p.Dialog().Coeffs[i][j].Edit->text(), QStringLiteral("%1%2").arg(i).arg(j));
  QCOMPARE(p.ui.MaxiterEdt->text(), QStringLiteral("15"));
  QCOMPARE(p.ui.MaxTolEdt->text(), QStringLiteral("1e-8"));
  QCOMPARE(p.ui.DescLbl->text(), QStringLiteral("two"));
  QVERIFY(QuadCoef(1, 1) == 2 && LinCoef(1, 2) == 5 && ConstCoef[1] == -6);
  QVERIFY(QuadCoef(2, 1) == 1.5L && QuadCoef(2, 2) == 0 && LinCoef(2, 2) == 70 && ConstCoef[2] == 8);
  QVERIFY(!AnyCellMarked(p.Dialog()));
  QCOMPARE(p.services.log, std::vector<QString>{"open: "});
}

void CommandsTest::loadWithTheSameCountListsAfresh() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("same.ini");
  QVERIFY(WriteFile(path, FileText(CaseLines({"2", "10", "0.0001", kDescription}, 2, 4, InitialCell))));
  Program p;
  QVERIFY(p.Start());
  ClickSolve(p);
  QSignalSpy changes(p.ui.NbrVar, &TNbrSpinEdit::Change);

  LoadThroughDialog(p, path);

  QCOMPARE(changes.count(), 0);
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
  QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current case: same.ini"));
}

void CommandsTest::failedLoadChangesNothing_data() {
  QTest::addColumn<QString>("setUp");
  QTest::newRow("a folder") << "folder";
  QTest::newRow("no read permission") << "unreadable";
  QTest::newRow("gone since the open dialog") << "gone";
  QTest::newRow("a link to a file that is gone") << "dangling link";
  QTest::newRow("larger than 64 MiB") << "large";
}

// A file that cannot be read whole: nothing of the case on screen changes,
// and the message names the file.
void CommandsTest::failedLoadChangesNothing() {
  QFETCH(QString, setUp);
  if (setUp == "unreadable" && RunningAsRoot()) QSKIP("root reads whatever the permission bits say");
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("case.ini");
  const QByteArray content = FileText({"[General]", "NbrVars=4", "MaxIter=1"});
  if (setUp == "folder") {
    QVERIFY(QDir(folder.path()).mkdir("case.ini"));
  } else if (setUp == "unreadable") {
    QVERIFY(WriteFile(path, content));
    QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
  } else if (setUp == "dangling link") {
    QVERIFY(QFile::link(folder.filePath("gone.ini"), path));
  } else if (setUp == "large") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(content) > 0);
    QVERIFY(file.resize((qint64{64} << 20) + 1));
  }
  Program p;
  QVERIFY(p.Start());
  TypeInto(p.ui.MaxiterEdt, "12");
  p.Dialog().Coeffs[3][3].Edit->setText("typed");
  ClickSolve(p);
  const Snapshot before = Take(p);

  LoadThroughDialog(p, path);

  QCOMPARE(p.services.log, std::vector<QString>({"open: ", "message: Unable to read " + path}));
  QCOMPARE(Take(p), before);
  QCOMPARE(NbrVars, 2);
}

void CommandsTest::loadOfAnInvalidCoefficientWarns() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("bad.ini");
  QVERIFY(WriteFile(path, FileText(CaseLines({"2", "10", "0.0001", "bad"}, 2, 4, [](int i, int j) {
                      return i == 1 && j == 1 ? QStringLiteral("2.5x") : InitialCell(i, j);
                    }))));
  Program p;
  QVERIFY(p.Start());
  struct Seen {
    QStringList memo;
    QString current;
    bool red;
  };
  std::vector<Seen> behindTheBox;
  p.services.whileModal = [&] {
    behindTheBox.push_back({Lines(p.ui.Memo1), p.ui.CurrentLbl->text(),
                            TCoeffDlg::IsCellMarked(p.Dialog().Coeffs[1][1].Edit)});
  };

  LoadThroughDialog(p, path);

  QCOMPARE(p.services.log,
           std::vector<QString>({"open: ", "message: Some coefficients in " + path + " are not valid numbers"}));
  QCOMPARE(behindTheBox.size(), 2u);
  // The one warning comes after the listing of what was loaded.
  const QStringList listing = {"Current equations:", "Eq 1: ", " 25.00 X^2 + Y^2 - 4.00 = 0", "",
                               "Eq 2: ",             " X^2 - Y - 1.00 = 0",          ""};
  QCOMPARE(behindTheBox[1].memo, listing);
  QCOMPARE(behindTheBox[1].current, QStringLiteral("Current case: bad.ini"));
  QVERIFY(behindTheBox[1].red);
  QCOMPARE(Lines(p.ui.Memo1), listing);
  QCOMPARE(p.Dialog().Coeffs[1][1].Edit->text(), QStringLiteral("2.5x"));
  QVERIFY(p.Dialog().Coeffs[1][1].Value == 25);
  QVERIFY(QuadCoef(1, 1) == 25);

  // The next showing of the dialog puts the model's value in its place.
  p.services.whileModal = {};
  QString shown;
  WhenModal([&](QWidget*) {
    shown = p.Dialog().Coeffs[1][1].Edit->text();
    // Clicked rather than Return: a dialog not yet active gives a click no
    // focus, and Return would press whichever button kept it.
    QTest::mouseClick(DialogButton(p.Dialog(), "OKBtn"), Qt::LeftButton);
  });
  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);
  QCOMPARE(shown, QStringLiteral("25"));
  QVERIFY(!AnyCellMarked(p.Dialog()));
}

// Blanks typed around values in a hand-edited file are no part of them: the
// coefficients are numbers, and the limit and tolerance are read by Solve.
void CommandsTest::loadReadsValuesWithoutTheirBlanks() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("blanks.ini");
  QVERIFY(WriteFile(path, FileText({"[General]", "NbrVars= 2 ", "MaxIter=10 ", "MaxTol=\t0.0001\t",
                                    "Description=  Circle and parabola  ", "[Eq1]", "VarNbr1=1 ", "VarNbr2= 0",
                                    "VarNbr3=\t1\t", "VarNbr4=0", "Constant= -4 ", "[Eq2]", "VarNbr1=1",
                                    "VarNbr2=0", "VarNbr3=0", "VarNbr4=-1 \t ", "Constant=-1"})));
  Program p;
  QVERIFY(p.Start());

  LoadThroughDialog(p, path);

  QCOMPARE(p.services.log, std::vector<QString>{"open: "});
  QCOMPARE(p.ui.MaxiterEdt->text(), QStringLiteral("10"));
  QCOMPARE(p.ui.MaxTolEdt->text(), QStringLiteral("0.0001"));
  QCOMPARE(p.ui.DescLbl->text(), QStringLiteral("Circle and parabola"));
  QCOMPARE(RowTexts(p.Dialog(), 1).mid(0, 4) << RowTexts(p.Dialog(), 1).last(),
           QStringList({"1", "0", "1", "0", "-4"}));
  QCOMPARE(RowTexts(p.Dialog(), 2)[3], QStringLiteral("-1"));
  QVERIFY(!AnyCellMarked(p.Dialog()));
  ClickSolve(p);
  QCOMPARE(Lines(p.ui.Memo1).mid(kDefaultListing.size()), kDefaultSolved);
}

void CommandsTest::openDialogTakesExistingFilesOnly() {
  Program p;
  QVERIFY(p.form.OpenDialog1.FileMustExist);
  QVERIFY(!p.form.SaveDialog1.FileMustExist);

  QtServices services(QStringLiteral("rootwise"));
  // Both start with a mode that neither check accepts, so a dialog that never opened fails the
  // test.
  QFileDialog::FileMode seen[2] = {QFileDialog::Directory, QFileDialog::Directory};
  for (int save = 0; save < 2; ++save) {
    WhenModal([&seen, save](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      seen[save] = dialog->fileMode();
      dialog->reject();
    });
    TFileDialogSettings& settings = save ? p.form.SaveDialog1 : p.form.OpenDialog1;
    // The callback rejects the dialog, so both calls have to report that no file was chosen.
    QVERIFY(!(save ? services.ExecuteSave(settings) : services.ExecuteOpen(settings)));
  }
  QCOMPARE(seen[0], QFileDialog::ExistingFile);
  QCOMPARE(seen[1], QFileDialog::AnyFile);
}

void CommandsTest::hostileFilesLoad_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("maxIter");
  QByteArray binary(64 * 1024, '\0');
  std::uint32_t state = 12345;  // a fixed stream of bytes, the same every run
  for (char& byte : binary) {
    // Unsigned arithmetic wraps at 2^32 by definition, so the stream is the same on any platform.
    // The top eight bits are used because the low bits of such a generator repeat after a short
    // cycle.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  binary.replace('[', '{');  // so that no section can begin by chance
  QTest::newRow("random binary bytes") << binary << 3 << "20";
  // The length of 46 has to be given: without it the text would end at the first NUL. A NUL inside
  // the name makes that line a different key, so MaxIter is 7, and the NUL after the 7 stays part
  // of the value.
  QTest::newRow("NUL bytes in lines") << QByteArray("[General]\r\nNbrVars=1\r\nMax\0Iter=5\r\nMaxIter=7\0\r\n", 46)
                                      << 1 << QStringLiteral("7") + QChar(0);
  QTest::newRow("no final line end") << QByteArray("[General]\r\nNbrVars=1\r\nMaxIter=7") << 1 << "7";
  QTest::newRow("CR-only line ends") << QByteArray("[General]\rNbrVars=4\rMaxIter=7\r") << 4 << "7";
  QTest::newRow("LF-only line ends") << QByteArray("[General]\nNbrVars=1\nMaxIter=7\n") << 1 << "7";
  // Of 1048576 digits the first 2047 are kept. The count in the line before must not suffer from
  // the overlong one.
  QTest::newRow("a value of 1 MB is cut") << QByteArray("[General]\r\nNbrVars=2\r\nMaxIter=") +
                                                 QByteArray(1 << 20, '9') + "\r\n"
                                          << 2 << QString(2047, '9');
  // The second NbrVars and the whole second [General] are passed over, so the result is 1 and 7,
  // not 4 and 8.
  QTest::newRow("repeated sections and keys: the first wins")
      << FileText({"[General]", "NbrVars=1", "MaxIter=7", "NbrVars=4", "[General]", "MaxIter=8"}) << 1 << "7";
}

// Whatever a file holds, a load ends with the defaults or cut values and the
// listing, never a crash.
void CommandsTest::hostileFilesLoad() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, count);
  QFETCH(QString, maxIter);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("hostile.ini");
  QVERIFY(WriteFile(path, bytes));
  Program p;
  QVERIFY(p.Start());

  LoadThroughDialog(p, path);

  QCOMPARE(p.form.VariableCountInUse(), count);
  QCOMPARE(p.ui.MaxiterEdt->text(), maxIter);
  QCOMPARE(Lines(p.ui.Memo1).first(), QStringLiteral("Current equations:"));
  QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current case: hostile.ini"));
}

void CommandsTest::loadWarnsOnlyOfTheCellsItSet_data() {
  QTest::addColumn<QStringList>("first");   // the case loaded before; empty: none
  QTest::addColumn<QStringList>("second");  // the case whose load is watched
  QTest::addColumn<bool>("warns");
  // The tag is ten times the row plus the column: 41 is the X^2 cell of row 4 and 39 the constant
  // of row 3. No cell has the tag 0, so four(0) is entirely valid.
  auto four = [](int badTag) {
    return CaseLines({"4", "10", "0.0001", "four"}, 4, 8, [badTag](int i, int j) {
      return 10 * i + j == badTag ? QStringLiteral("abc") : QStringLiteral("1");
    });
  };
  auto two = [](int badTag) {
    return CaseLines({"2", "10", "0.0001", "two"}, 2, 4, [badTag](int i, int j) {
      return 10 * i + j == badTag ? QStringLiteral("2.5x") : InitialCell(i, j);
    });
  };
  QTest::newRow("a row the new case hides") << four(41) << two(0) << false;
  QTest::newRow("a column the new case hides") << four(15) << two(0) << false;
  QTest::newRow("the constant of a row it hides") << four(39) << two(0) << false;
  // Row 1, column 2 is bad in the first case and good in the second. The second load overwrites
  // it, so no mark may be left to warn of.
  QTest::newRow("a cell the new case sets again") << four(12) << two(0) << false;
  QTest::newRow("the new case's own X^2") << four(0) << two(11) << true;
  // The bad cell of the old case is now hidden and the new case has one of its own. A single
  // warning is expected, naming the new file.
  QTest::newRow("the new case's own constant") << four(41) << two(29) << true;
  QTest::newRow("four unknowns, its last cell") << four(0) << four(48) << true;
  QTest::newRow("no earlier case") << QStringList() << two(24) << true;
}

void CommandsTest::loadWarnsOnlyOfTheCellsItSet() {
  QFETCH(QStringList, first);
  QFETCH(QStringList, second);
  QFETCH(bool, warns);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString before = folder.filePath("before.ini");
  const QString watched = folder.filePath("watched.ini");
  QVERIFY(WriteFile(before, FileText(first)));
  QVERIFY(WriteFile(watched, FileText(second)));
  Program p;
  QVERIFY(p.Start());
  if (!first.isEmpty()) {
    LoadThroughDialog(p, before);
  }
  p.services.messages.clear();

  LoadThroughDialog(p, watched);

  const std::vector<QString> warning = {"Some coefficients in " + watched + " are not valid numbers"};
  QCOMPARE(p.services.messages, warns ? warning : std::vector<QString>{});
  QCOMPARE(p.ui.CurrentLbl->text(), QStringLiteral("Current case: watched.ini"));
}

void CommandsTest::okWithAnInvalidHiddenCellKeepsTheEdits() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString four = folder.filePath("four.ini");
  const QString two = folder.filePath("two.ini");
  QVERIFY(WriteFile(four, FileText(CaseLines({"4", "10", "0.0001", "four"}, 4, 8, [](int i, int j) {
                      return i == 4 && j == 1 ? QStringLiteral("abc") : QStringLiteral("1");
                    }))));
  QVERIFY(WriteFile(two, FileText(CaseLines({"2", "10", "0.0001", kDescription}, 2, 4, InitialCell))));
  Program p;
  QVERIFY(p.Start());
  LoadThroughDialog(p, four);
  LoadThroughDialog(p, two);
  p.services.log.clear();

  bool stayedOpen = false;
  WhenModal([&](QWidget* modal) {
    TypeInto(p.Dialog().Coeffs[1][9].Edit, "-9");
    QTest::mouseClick(DialogButton(p.Dialog(), "OKBtn"), Qt::LeftButton);
    stayedOpen = modal->isVisible();
    if (stayedOpen) QTest::mouseClick(DialogButton(p.Dialog(), "CancelBtn"), Qt::LeftButton);
  });
  QTest::mouseClick(p.ui.SetCoeffBtn, Qt::LeftButton);

  QVERIFY(!stayedOpen);
  QVERIFY(!p.Dialog().isVisible());
  QCOMPARE(p.services.log, std::vector<QString>{});
  QCOMPARE(Lines(p.ui.Memo1), QStringList({"Current equations:", "Eq 1: ", " X^2 + Y^2 - 9.00 = 0", "", "Eq 2: ",
                                             " X^2 - Y - 1.00 = 0", ""}));
  // The hidden cell was validated all the same: marked, with the parse's value.
  QVERIFY(TCoeffDlg::IsCellMarked(p.Dialog().Coeffs[4][1].Edit));
  QCOMPARE(p.Dialog().Coeffs[4][1].Edit->text(), QStringLiteral("abc"));
  QVERIFY(p.Dialog().Coeffs[4][1].Value == 0);
}

// The dialog is built when first needed; a load, a listing and a save before
// that see the grid alone, and the dialog built afterwards shows the same
// texts, marks, numbers and cells as one that was there all along.
void CommandsTest::dialogBuiltLateShowsTheSameCase_data() {
  QTest::addColumn<bool>("builtAtStart");
  QTest::newRow("built at start") << true;
  QTest::newRow("built after the load") << false;
}

void CommandsTest::dialogBuiltLateShowsTheSameCase() {
  QFETCH(bool, builtAtStart);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString four = folder.filePath("four.ini");
  QVERIFY(WriteFile(four, FileText(CaseLines({"4", "10", "0.0001", "four"}, 4, 8, [](int i, int j) {
                      if (i == 4 && j == 1) return QStringLiteral("abc");
                      if (i == 1 && j == 2) return QStringLiteral("2.50");
                      return QStringLiteral("%1").arg(i * 10 + j);
                    }))));
  const QString two = folder.filePath("two.ini");
  QVERIFY(WriteFile(two, FileText(CaseLines({"2", "10", "0.0001", "two"}, 2, 4, InitialCell))));
  const QString saved = folder.filePath("saved.ini");

  Program p;
  QVERIFY(p.Start());
  QVERIFY(!p.DialogBuilt());
  if (builtAtStart) p.Dialog();
  LoadThroughDialog(p, four);
  LoadThroughDialog(p, two);
  p.services.saveAnswers.push_back(saved);
  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);
  QCOMPARE(p.DialogBuilt(), builtAtStart);

  QCOMPARE(p.services.log, std::vector<QString>({"open: ", "message: Some coefficients in " + four +
                                                               " are not valid numbers",
                                                  "open: " + four, "input: Enter/change case description if desired",
                                                  "save: " + two}));
  QCOMPARE(ReadFile(saved), FileText(CaseLines({"2", "10", "0.0001", "two"}, 2, 4, InitialCell)));
  // Row 4 kept the first case's texts, its invalid cell marked and holding
  // the parse's value; rows 1 and 2 beyond column 4 too.
  TCoeffDlg& dialog = p.Dialog();
  QCOMPARE(RowTexts(dialog, 4), QStringList({"abc", "42", "43", "44", "45", "46", "47", "48", "49"}));
  QCOMPARE(RowTexts(dialog, 1), QStringList({"1.0", "0.0", "1.0", "0.0", "15", "16", "17", "18", "-4.0"}));
  QVERIFY(TCoeffDlg::IsCellMarked(dialog.Coeffs[4][1].Edit));
  QVERIFY(dialog.Coeffs[4][1].Value == 0);
  QVERIFY(dialog.Coeffs[4][2].Value == 42);
  QVERIFY(dialog.Coeffs[1][5].Value == 15);
  for (int i = 1; i <= kMaxVars; ++i) {
    for (int j = 1; j <= kCoeffColumns; ++j) {
      const bool shown = i <= 2 && (j <= 4 || j == kCoeffColumns);
      QCOMPARE(dialog.Coeffs[i][j].Edit->isVisibleTo(&dialog), shown);
      QCOMPARE(dialog.Coeffs[i][j].Lbl->isVisibleTo(&dialog), shown);
      if (i != 4 || j != 1) QVERIFY(!TCoeffDlg::IsCellMarked(dialog.Coeffs[i][j].Edit));
    }
  }
  QCOMPARE(Lines(p.ui.Memo1), kDefaultListing);
}

void CommandsTest::loadedMarkupShowsAsWritten() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString description = QStringLiteral("<h1>Big</h1><font color=red>red</font> &amp; more");
  const QString path = folder.filePath("<b>x.ini");
  QVERIFY(WriteFile(path, FileText(CaseLines({"2", "10", "0.0001", description}, 2, 4, InitialCell))));
  Program p;
  QVERIFY(p.Start());

  LoadThroughDialog(p, path);

  // Read as an assistive reader reads what the label shows.
  auto shown = [](QWidget* label) { return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name); };
  QCOMPARE(shown(p.ui.DescLbl), description);
  QCOMPARE(shown(p.ui.CurrentLbl), QStringLiteral("Current case: <b>x.ini"));
  // One line of the label's own font, not a heading.
  QVERIFY(p.ui.DescLbl->heightForWidth(p.ui.DescLbl->width()) <= 2 * p.ui.DescLbl->fontMetrics().height());
}

void CommandsTest::longDescriptionIsSavedWhole_data() {
  // The lengths lie on both sides of 255, where a one-byte length would end, and go up to 2047,
  // the length at which hostileFilesLoad sees a value cut.
  QTest::addColumn<int>("length");
  QTest::newRow("255") << 255;
  QTest::newRow("256") << 256;
  QTest::newRow("1000") << 1000;
  QTest::newRow("2047, the most a file gives back") << 2047;
}

// On the real input box and file dialogs: a case whose file holds a long
// description is saved again with OK pressed on the description as proposed.
void CommandsTest::longDescriptionIsSavedWhole() {
  QFETCH(int, length);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QString description;
  // No blank at its end, which a load does not read as part of the value.
  for (int k = 0; k < length; ++k) description += QChar(k % 10 == 9 && k + 1 < length ? ' ' : 'a' + k % 26);
  const QString path = folder.filePath("long.ini");
  const QByteArray text = FileText(CaseLines({"2", "10", "0.0001", description}, 2, 4, InitialCell));
  QVERIFY(WriteFile(path, text));
  ProgramOn<QtServices> p(QStringLiteral("rootwise"));
  p.services.SetOwner(&p.form);
  QVERIFY(p.Start());
  auto choose = [path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
  };

  WhenModal(choose);
  QTest::mouseClick(p.ui.LoadBtn, Qt::LeftButton);
  QCOMPARE(p.ui.DescLbl->text(), description);

  QString proposed;
  WhenModal([&](QWidget* modal) {
    proposed = modal->findChild<QLineEdit*>()->text();
    WhenModal(choose);  // the save dialog that follows
    QTest::keyClick(modal, Qt::Key_Return);
  });
  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);

  QCOMPARE(proposed, description);
  QCOMPARE(ReadFile(path), text);
  QCOMPARE(p.ui.DescLbl->text(), description);
}

void CommandsTest::namesThatAreNoUtf8LoadAndSave_data() {
  QTest::addColumn<QByteArray>("name");  // the file's name, as bytes
  QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.ini");
  QTest::newRow("Latin-1") << QByteArray("caf\xe9.ini");
  QTest::newRow("bytes no UTF-8 has") << QByteArray("\xff\xfe.ini");
  QTest::newRow("a sequence cut short") << QByteArray("half\xe2\x82.ini");
}

void CommandsTest::namesThatAreNoUtf8LoadAndSave() {
  QFETCH(QByteArray, name);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  // By its bytes: QFile would name another file.
  const std::string bytes = QFile::encodeName(folder.path()).toStdString() + "/" + name.toStdString();
  const QByteArray written = FileText(CaseLines({"1", "7", "0.01", "bytes"}, {{"1", "0", "-9"}}));
  std::ofstream(bytes, std::ios::binary).write(written.constData(), written.size());
  // QTemporaryDir does not see a name that is no UTF-8, so cannot remove it.
  struct RemovedAtEnd {
    const std::string& path;
    ~RemovedAtEnd() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } removed{bytes};
  // What the file dialog hands back for it.
  const QString path = PathFromBytes(bytes);

  Program p;
  QVERIFY(p.Start());
  LoadThroughDialog(p, path);
  QCOMPARE(p.services.messages, std::vector<QString>{});
  QCOMPARE(p.ui.CurrentLbl->text(), "Current case: " + QString::fromUtf8(name));
  QCOMPARE(p.ui.MaxiterEdt->text(), QStringLiteral("7"));
  QCOMPARE(p.ui.DescLbl->text(), QStringLiteral("bytes"));

  p.services.inputAnswers.push_back(QStringLiteral("saved again"));
  p.services.saveAnswers.push_back(path);
  QTest::mouseClick(p.ui.SaveBtn, Qt::LeftButton);
  QCOMPARE(p.services.messages, std::vector<QString>{});
  std::ifstream file(bytes, std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  QByteArray expected = written;
  expected.replace("Description=bytes", "Description=saved again");
  QCOMPARE(QByteArray::fromStdString(saved), expected);
  // The same file, and no other beside it.
  const auto entries = std::filesystem::directory_iterator(QFile::encodeName(folder.path()).toStdString());
  QCOMPARE(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1);
}

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
