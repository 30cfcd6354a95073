// The command line: a case file opened at start loads as the Load command
// loads it; --solve prints, line for line, what the window's results box
// holds after that load and a Solve, and sends the window's boxes to
// standard error; --help, --version and usage errors need no display.
// The window runs here on the offscreen platform, the program as the real
// executable in a process of its own.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "model/CaseSolve.h"
#include "model/Quadratics.h"
#include "ui/CaseFiles.h"
#include "ui/FakeServices.h"
#include "ui/MainWindow.h"
#include "ui/NbrSpinEdit.h"
#include "ui/PathBytes.h"
#include "ui/ProgramRuns.h"
#include "ui/U_CoeffDlg1.h"
#include "ui/WindowDriver.h"

namespace {

// The description of each case file written here.
const QString kCase = QStringLiteral("a case of the command-line test");

// X^2 + Y^2 - 4 = 0 and X^2 - Y - 1 = 0: a square and a linear coefficient for X, the same for Y,
// then the constant. It is built from kCase at start-up, so kCase has to stay defined above it.
const QStringList kCircleAndParabola =
    CaseLines({"2", "10", "0.0001", kCase}, {{"1.0", "0.0", "1.0", "0.0", "-4.0"}, {"1", "0.0", "0", "-1", "-1"}});

// A case that never meets its tolerance, traced to a long limit.
const QStringList kEndless = [] {
  QStringList lines = kCircleAndParabola;
  lines.replaceInStrings("MaxIter=10", "MaxIter=1000000");
  lines.replaceInStrings("MaxTol=0.0001", "MaxTol=-1");
  return lines;
}();

class VectorLines final : public rtl::LineList {
 public:
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())); }
  QStringList lines;
};

// What the window shows in its boxes, as standard error carries it.
QStringList BoxTexts(const FakeServices& services) {
  QStringList texts;
  for (const QString& entry : services.log) {
    // The number is the length of the prefix, 9 for "message: " and 13 for "float error: ".
    // Entries for dialogs, such as "open: ", match neither prefix and are left out, since they put
    // no box text on standard error.
    if (entry.startsWith("message: ")) texts << entry.mid(9);
    // The log holds the error without its full stop while the real box shows one, so "Floating
    // point overflow" becomes "Floating point overflow." here.
    if (entry.startsWith("float error: ")) texts << entry.mid(13) + ".";
  }
  return texts;
}

// The snapshot of the window (whose `marked` tells only whether any cell
// is), each cell's mark, which cells and start boxes are shown, and the
// boxes the window showed.
struct WindowState {
  Snapshot window;
  QList<bool> marked;
  QList<bool> shown;
  QStringList boxes;
  bool operator==(const WindowState&) const = default;
};

WindowState State(Program& p) {
  WindowState s{Take(p), {}, {}, BoxTexts(p.services)};
  for (int i = 1; i <= kMaxVars; ++i)
    for (int j = 1; j <= kCoeffColumns; ++j) {
      const TCoeffCell& cell = p.Dialog().Coeffs[i][j];
      s.marked << TCoeffDlg::IsCellMarked(cell.Edit);
      s.shown << !cell.Edit->isHidden();
    }
  for (QWidget* box : {static_cast<QWidget*>(p.ui.YEdt), static_cast<QWidget*>(p.ui.ZEdt),
                       static_cast<QWidget*>(p.ui.WEdt)})
    s.shown << !box->isHidden();
  return s;
}

// Starts the window with `path` named on the command line and waits until
// the case is loaded (or has failed to).
[[nodiscard]] bool StartWith(Program& p, const QString& path) {
  p.form.OpenAtStart(path);
  if (!p.Start()) return false;
  return QTest::qWaitFor([&p] {
    return p.ui.CurrentLbl->text() != QStringLiteral("Current Case: Default") ||
           !p.services.log.empty();
  });
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void solveWritesWhatTheWindowShows_data();
  void solveWritesWhatTheWindowShows();
  void openingAtStartIsTheLoadCommand_data();
  void openingAtStartIsTheLoadCommand();
  void anUnreadableFileAtStartKeepsTheStartUpCase_data();
  void anUnreadableFileAtStartKeepsTheStartUpCase();
  void withoutADisplay_data();
  void withoutADisplay();
  void outputThatCannotBeWrittenIsAFailure_data();
  void outputThatCannotBeWrittenIsAFailure();
  void theTraceStopsWhereTheResultsBoxIsFull_data();
  void theTraceStopsWhereTheResultsBoxIsFull();
  void theTraceStopsAtTheWindowsOwnCap();
  void namesThatAreNoUtf8AreOpenedByTheirBytes_data();
  void namesThatAreNoUtf8AreOpenedByTheirBytes();
  void qtOptionsStillReachTheWindow();
};

void CommandLineTest::solveWritesWhatTheWindowShows_data() {
  QTest::addColumn<QStringList>("file");
  QTest::addColumn<QStringList>("start");  // the values of --start
  QTest::addColumn<bool>("trace");
  QTest::addColumn<int>("status");

  const QStringList one = CaseLines({"1", "10", "0.0001", kCase}, {{"1", "0", "-2"}});
  const QStringList three =
      CaseLines({"3", "20", "1e-6", kCase}, {{"1", "0", "1", "0", "1", "0", "-14"},
                                              {"1", "0", "0", "-1", "0", "1", "-2"},
                                              {"0", "1", "1", "0", "0", "-1", "-2"}});
  const QStringList four =
      CaseLines({"4", "20", "1e-6", kCase}, {{"1", "0", "1", "0", "1", "0", "1", "0", "-30"},
                                              {"0", "1", "0", "1", "0", "1", "0", "1", "-10"},
                                              {"1", "0", "0", "-1", "0", "1", "0", "-1", "2"},
                                              {"0", "-1", "1", "0", "0", "-1", "0", "0", "0"}});
  QStringList overflow = kCircleAndParabola;
  overflow.replaceInStrings("Constant=-4.0", "Constant=1e4000");
  QStringList limit = kCircleAndParabola;
  limit.replaceInStrings("MaxIter=10", "MaxIter=2");
  QStringList invalid = kCircleAndParabola;
  invalid.replaceInStrings("VarNbr3=1.0", "VarNbr3=1,0");

  for (bool trace : {false, true}) {
    const char* t = trace ? ", trace" : "";
    QTest::addRow("N = 1%s", t) << one << QStringList{} << trace << 0;
    QTest::addRow("N = 2%s", t) << kCircleAndParabola << QStringList{} << trace << 0;
    QTest::addRow("N = 3%s", t) << three << QStringList{"1", "1", "1"} << trace << 0;
    QTest::addRow("N = 4%s", t) << four << QStringList{"1.5", "2.5", "2.5", "3.5"} << trace << 0;
    QTest::addRow("singular start%s", t) << kCircleAndParabola << QStringList{"0"} << trace << 1;
    QTest::addRow("overflow%s", t) << overflow << QStringList{} << trace << 3;
  }
  QTest::newRow("limit reached") << limit << QStringList{} << true << 1;
  // The boxes take 2047 characters: an exponent past them is cut off.
  const QString longest = "1." + QString(2040, '5') + "e4000";
  QTest::newRow("a start of the box's length") << kCircleAndParabola << QStringList{longest} << false << 3;
  QTest::newRow("a start whose exponent is past the box's length")
      << kCircleAndParabola << QStringList{"1." + QString(2045, '5') + "e4000"} << false << 0;
  QTest::newRow("a Y of 3000 digits") << kCircleAndParabola << QStringList{"1", "1." + QString(2998, '3') + "e4000"}
                                      << false << 0;
  QTest::newRow("start texts that are no number") << kCircleAndParabola << QStringList{"", "y"} << false << 0;
  QTest::newRow("invalid coefficient") << invalid << QStringList{} << false << 0;
  QTest::newRow("blank and unusual cell texts")
      << CaseLines({" 0x2", "$14", " 1e-3 ", kCase},
                   {{"  ", "+.5", "1.", "", "-4"}, {"1E0", "\t", "0", "-1e0", "-1.0e+0"}})
      << QStringList{"1", "2"} << true << 0;
}

void CommandLineTest::solveWritesWhatTheWindowShows() {
  QFETCH(QStringList, file);
  QFETCH(QStringList, start);
  QFETCH(bool, trace);
  QFETCH(int, status);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("case.ini");
  QVERIFY(WriteFile(path, FileText(file)));

  Program p;
  QVERIFY(StartWith(p, path));
  QLineEdit* boxes[] = {p.ui.Xedt, p.ui.YEdt, p.ui.ZEdt, p.ui.WEdt};
  for (int i = 0; i < start.size(); ++i) boxes[i]->setText(start[i]);
  p.ui.VerboseBox->setChecked(trace);
  QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton);
  const QStringList memo = Lines(p.ui.Memo1);
  const QStringList shown = BoxTexts(p.services);

  QStringList arguments = {"--solve", path};
  if (trace) arguments << "--trace";
  if (!start.isEmpty()) arguments << "--start" << start.join(QLatin1Char(','));
  const Run run = RunProgram(arguments);
  QCOMPARE(TextLines(run.out), memo);
  QCOMPARE(TextLines(run.err), shown);
  QCOMPARE(run.status, status);
}

void CommandLineTest::openingAtStartIsTheLoadCommand_data() {
  QTest::addColumn<QStringList>("file");
  QStringList invalid = kCircleAndParabola;
  // The first equation's constant is -4.0 and does not match, so the second equation alone gets
  // the incomplete exponent.
  invalid.replaceInStrings("Constant=-1", "Constant=-1e");
  QTest::newRow("N = 2") << kCircleAndParabola;
  // The count says four but a single equation is given, so the load has to deal with sections that
  // are not in the file.
  QTest::newRow("N = 4 over a file of 2")
      << CaseLines({"4", "7", "1e-3", kCase}, {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}});
  QTest::newRow("N = 1") << CaseLines({"1", "x", "", kCase}, {{"2", "-3", "1"}});
  QTest::newRow("invalid coefficient") << invalid;
  QTest::newRow("no keys at all") << QStringList{"; nothing here"};
}

void CommandLineTest::openingAtStartIsTheLoadCommand() {
  QFETCH(QStringList, file);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("case.ini");
  QVERIFY(WriteFile(path, FileText(file)));

  Program byCommand;
  QVERIFY(byCommand.Start());
  LoadThroughDialog(byCommand, path);

  Program atStart;
  QVERIFY(StartWith(atStart, path));
  QCOMPARE(State(atStart), State(byCommand));
  QCOMPARE(atStart.ui.CurrentLbl->text(), QStringLiteral("Current case: case.ini"));
}

void CommandLineTest::anUnreadableFileAtStartKeepsTheStartUpCase_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("missing") << "missing.ini";
  QTest::newRow("a folder") << "folder.ini";
}

void CommandLineTest::anUnreadableFileAtStartKeepsTheStartUpCase() {
  QFETCH(QString, name);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(QDir(folder.path()).mkdir("folder.ini"));
  const QString path = folder.filePath(name);

  Program plain;
  QVERIFY(plain.Start());
  Program p;
  std::vector<QStringList> behindTheBox;
  p.services.whileModal = [&] { behindTheBox.push_back(Lines(p.ui.Memo1)); };
  QVERIFY(StartWith(p, path));

  QCOMPARE(p.services.log, std::vector<QString>{"message: Unable to read " + path});
  // The window was up, with the start-up case listed, when the box showed.
  QCOMPARE(behindTheBox, std::vector<QStringList>{kDefaultListing});
  WindowState expected = State(plain);
  expected.boxes = QStringList{"Unable to read " + path};
  QCOMPARE(State(p), expected);
}

void CommandLineTest::withoutADisplay_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("out");  // the first line of standard output
  QTest::addColumn<QString>("err");  // the first line of standard error

  const QString usage = QStringLiteral("Usage: rootwise [options] [CASE]");
  QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
  QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << "";
  QTest::newRow("--help wins over --solve") << QStringList{"--solve", "x.ini", "--help"} << 0 << usage << "";
  QTest::newRow("--version") << QStringList{"--version"} << 0 << "rootwise 1.0" << "";
  QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                  << "rootwise: Unknown option 'bogus'.";
  QTest::newRow("--solve without its file") << QStringList{"--solve"} << 2 << ""
                                            << "rootwise: Missing value after '--solve'.";
  QTest::newRow("five start values") << QStringList{"--solve", "case.ini", "--start", "1,2,3,4,5"} << 2 << ""
                                     << "rootwise: --start takes at most four values, X,Y,Z,W.";
  QTest::newRow("--trace without --solve") << QStringList{"--trace", "case.ini"} << 2 << ""
                                           << "rootwise: --trace goes with --solve.";
  QTest::newRow("two case files") << QStringList{"a.ini", "b.ini"} << 2 << ""
                                  << "rootwise: Only one case file can be opened.";
  QTest::newRow("a case file beside --solve") << QStringList{"--solve", "case.ini", "b.ini"} << 2 << ""
                                              << "rootwise: Unexpected argument 'b.ini' after --solve CASE.";
  QTest::newRow("a missing case file, named by its full path")
      << QStringList{"--solve", "sub/../missing.ini"} << 2 << "" << "Unable to read {folder}/missing.ini";
  QTest::newRow("a relative case file") << QStringList{"--solve", "case.ini", "--start", "1,2"} << 0
                                        << "Current equations:" << "";
  const QString badMethod = QStringLiteral(
      "rootwise: --method takes newton, damped, damped=LAMBDA with 0 < LAMBDA <= 1, linesearch or broyden, not '%1'.");
  for (const char* method : {"damped=0", "damped=-0.5", "damped=1.0001", "damped=abc", "damped=", "Newton", "bfgs"})
    QTest::newRow(qPrintable(QStringLiteral("--method %1").arg(method)))
        << QStringList{"--solve", "case.ini", "--method", method} << 2 << "" << badMethod.arg(method);
  QTest::newRow("two methods") << QStringList{"--solve", "case.ini", "--method", "newton", "--method", "broyden"}
                               << 2 << "" << "rootwise: Only one --method can be given.";
  QTest::newRow("--method without --solve") << QStringList{"--method", "broyden", "case.ini"} << 2 << ""
                                            << "rootwise: --method goes with --solve or --plot.";
  QTest::newRow("--method damped=1") << QStringList{"--solve", "case.ini", "--method", "damped=1"} << 0
                                     << "Current equations:" << "";
  QTest::newRow("--method linesearch that fails")
      << QStringList{"--solve", "case.ini", "--method", "linesearch", "--start", "0.5,-1.5"} << 1
      << "Current equations:" << "";
}

void CommandLineTest::withoutADisplay() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, out);
  QFETCH(QString, err);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(QDir(folder.path()).mkdir("sub"));
  QVERIFY(WriteFile(folder.filePath("case.ini"), FileText(kCircleAndParabola)));
  err.replace("{folder}", folder.path());

  const Run run = RunProgram(arguments, folder.path());
  QCOMPARE(run.status, status);
  const QStringList outLines = TextLines(run.out);
  const QStringList errLines = TextLines(run.err);
  // value(0) gives an empty string when there is no line at all, so an expected "" also fits a
  // silent stream.
  QCOMPARE(outLines.value(0), out);
  QCOMPARE(errLines.value(0), err);
  // A usage error is one line and then the usage, on standard error alone.
  if (status == 2 && err.startsWith("rootwise: ")) {
    QCOMPARE(errLines.value(1), QStringLiteral("Usage: rootwise [options] [CASE]"));
    QVERIFY(run.out.isEmpty());
  }
  // Compares the complete bytes, which rules out further lines after the version.
  if (arguments == QStringList{"--version"}) QCOMPARE(run.out, QByteArray("rootwise 1.0\n"));
}

void CommandLineTest::outputThatCannotBeWrittenIsAFailure_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("script");
  const QString full = QStringLiteral(R"("$0" "$@" >/dev/full)");
  const QString closed = QStringLiteral(R"("$0" "$@" >&-)");
  const QString left = QStringLiteral(R"("$0" "$@" | head -n 1 >/dev/null; exit "${PIPESTATUS[0]}")");
  const QStringList solve = {"--solve", "case.ini"};
  QTest::newRow("--solve into a full disk") << solve << full;
  QTest::newRow("--solve with its output closed") << solve << closed;
  QTest::newRow("--solve --trace into a pipe its reader has left")
      << QStringList{"--solve", "endless.ini", "--trace"} << left;
  QTest::newRow("--version into a full disk") << QStringList{"--version"} << full;
  QTest::newRow("--version with its output closed") << QStringList{"--version"} << closed;
  QTest::newRow("--help into a full disk") << QStringList{"--help"} << full;
  QTest::newRow("--help with its output closed") << QStringList{"--help"} << closed;
}

void CommandLineTest::outputThatCannotBeWrittenIsAFailure() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, script);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(WriteFile(folder.filePath("case.ini"), FileText(kCircleAndParabola)));
  QVERIFY(WriteFile(folder.filePath("endless.ini"), FileText(kEndless)));
  const Run run = RunInShell(script, arguments, folder.path());
  QCOMPARE(run.status, 2);
  QCOMPARE(run.err, QByteArray("rootwise: the output could not be written\n"));
}

void CommandLineTest::theTraceStopsWhereTheResultsBoxIsFull_data() {
  QTest::addColumn<int>("lines");  // the results box's room
  QTest::addColumn<QString>("limit");
  QTest::newRow("exactly room for the whole report") << 161 << "10";
  QTest::newRow("one line short") << 160 << "10";
  QTest::newRow("room for one iteration") << 26 << "10";
  QTest::newRow("room for less") << 20 << "10";
  QTest::newRow("a long run") << 100000 << "1000000";
}

void CommandLineTest::theTraceStopsWhereTheResultsBoxIsFull() {
  QFETCH(int, lines);
  QFETCH(QString, limit);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("case.ini");
  QStringList file = kEndless;
  file.replaceInStrings("MaxIter=1000000", "MaxIter=" + limit);
  QVERIFY(WriteFile(path, FileText(file)));

  Program p;
  QVERIFY(StartWith(p, path));
  p.form.SetResultsBoxLines(lines);
  p.ui.VerboseBox->setChecked(true);
  QTest::mouseClick(p.ui.Solvebtn, Qt::LeftButton);
  const QStringList memo = Lines(p.ui.Memo1);
  QVERIFY(memo.size() <= lines);

  // The command line's solve with a box of the same size.
  VectorLines out;
  const std::string_view noStart[4] = {};
  const CaseSolveStatus status = SolveCaseFile(PathBytes(path), noStart, true, out, lines);
  QCOMPARE(out.lines, memo);
  QCOMPARE(status, CaseSolveStatus::NotSolved);
}

void CommandLineTest::theTraceStopsAtTheWindowsOwnCap() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(WriteFile(folder.filePath("endless.ini"), FileText(kEndless)));
  const QString output = folder.filePath("out.txt");
  QProcess process;
  process.setStandardOutputFile(output);
  process.start(QStringLiteral(ROOTWISE_EXECUTABLE), {"--solve", folder.filePath("endless.ini"), "--trace"});
  QVERIFY(process.waitForFinished(60000));
  QCOMPARE(process.exitCode(), 1);
  QCOMPARE(process.readAllStandardError(), QByteArray());

  QFile file(output);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The listing (7 lines) and the rule, 15 lines an iteration, 3 at the end:
  // as many whole iterations as the box holds.
  const long iterations = (TForm1::kResultsBoxLines - 7 - 1 - 3) / 15;
  QCOMPARE(text.count('\n'), kDefaultListing.size() + 1 + 15 * iterations + 3);
  const QList<QByteArray> end = text.right(200).split('\n');
  QCOMPARE(end.value(end.size() - 4),
           QStringLiteral("Trace stopped: the results box is full after %1 iterations").arg(iterations).toUtf8());
  QCOMPARE(end.value(end.size() - 3), QByteArray("SOLUTION"));
}

void CommandLineTest::namesThatAreNoUtf8AreOpenedByTheirBytes_data() {
  QTest::addColumn<QString>("name");  // printf's escapes for its bytes
  QTest::addColumn<bool>("exists");
  QTest::newRow("UTF-8") << R"(caf\xc3\xa9.ini)" << true;
  QTest::newRow("Latin-1") << R"(caf\xe9.ini)" << true;
  QTest::newRow("bytes no UTF-8 has") << R"(\xff\xfe.ini)" << true;
  QTest::newRow("missing, Latin-1") << R"(gone\xe9.ini)" << false;
}

void CommandLineTest::namesThatAreNoUtf8AreOpenedByTheirBytes() {
  QFETCH(QString, name);
  QFETCH(bool, exists);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(WriteFile(folder.filePath("case.ini"), FileText(kCircleAndParabola)));
  const Run byName = RunProgram({"--solve", "case.ini"}, folder.path());
  QCOMPARE(byName.status, 0);

  // The copy is gone again before the folder is: QTemporaryDir would not see it.
  const QString script = QStringLiteral(R"(n=$(printf "$1"); [ "$2" = yes ] && cp case.ini "$n"
"$0" --solve "$n"; s=$?; rm -f "$n"; exit $s)");
  const Run run = RunInShell(script, {name, exists ? "yes" : "no"}, folder.path());
  if (exists) {
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, byName.out);
    QCOMPARE(run.err, QByteArray());
  } else {
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, "Unable to read " + QFile::encodeName(folder.path()) + "/gone\xe9.ini\n");
  }
}

void CommandLineTest::qtOptionsStillReachTheWindow() {
  // Qt's own options are no usage error: the window starts and keeps running.
  for (const QStringList& arguments :
       {QStringList{"-platform", "offscreen"}, QStringList{"-platform=offscreen", "-reverse", "-style", "Fusion"}}) {
    QProcess process;
    process.start(QStringLiteral(ROOTWISE_EXECUTABLE), arguments);
    QVERIFY(process.waitForStarted());
    // Here the time-out is the success: a program that ended within 1.5 seconds has refused its
    // options, and its error text becomes the failure message.
    QVERIFY2(!process.waitForFinished(1500), qPrintable(process.readAllStandardError()));
    process.kill();
    process.waitForFinished();
  }
  // And -platform does reach Qt: a platform that does not exist ends the start.
  QProcess process;
  process.start(QStringLiteral(ROOTWISE_EXECUTABLE), {"-platform", "no-such-platform"});
  QVERIFY(process.waitForFinished(30000));
  // Qt usually aborts when it finds no such platform plugin, which counts as a crash. A normal
  // exit is accepted too, unless its code is the 2 of a usage error.
  QVERIFY(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 2);
  QVERIFY(process.readAllStandardError().contains("no-such-platform"));
}

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
