// --plot, run as the real executable with no display at all: the picture's
// file of each format at the size asked, its caption with the statistics,
// the statistics on standard output as the plot window's legend shows them
// for the same case and view, usage errors, and targets that cannot be
// written, which keep the old file.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <sys/stat.h>

#include "model/CaseFile.h"
#include "ui/CaseFiles.h"
#include "ui/FakeServices.h"
#include "ui/ProgramRuns.h"
#include "ui/WindowDriver.h"
#include "ui/plot/PlotCanvas.h"
#include "ui/plot/PlotPainter.h"
#include "ui/plot/PlotWindow.h"
#include "ui/plot/PlotWindowDriver.h"

namespace {

const QString kCase = QStringLiteral("a case of the plot test");

const QStringList kCircleAndParabola =
    CaseLines({"2", "10", "0.0001", kCase}, {{"1.0", "0.0", "1.0", "0.0", "-4.0"}, {"1", "0.0", "0", "-1", "-1"}});

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts an SVG draws, in their order.
QStringList SvgTexts(const QByteArray& svg) {
  QStringList texts;
  QXmlStreamReader reader(svg);
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("text"))
      texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
  return texts;
}

// "Starts: W x H by ..." (Compare's "Starts: W x H, left | right"): the map's grid.
QSize GridOf(const QString& line) {
  static const QRegularExpression form(QStringLiteral("^Starts: (\\d+) x (\\d+)( by |, left \\| right$)"));
  const QRegularExpressionMatch match = form.match(line);
  return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// The page of a PDF in points, from its MediaBox.
QSizeF PdfPage(const QByteArray& pdf) {
  static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
  const QRegularExpressionMatch match = box.match(QString::fromLatin1(pdf));
  return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

}  // namespace

class PlotCommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void writesThePictureAtTheSizeAsked_data();
  void writesThePictureAtTheSizeAsked();
  void statisticsAreTheWindowsLegend();
  void invalidCoefficientsAreReportedAndDrawn();
  void usageErrors_data();
  void usageErrors();
  void aTargetThatCannotBeWrittenKeepsTheOldFile_data();
  void aTargetThatCannotBeWrittenKeepsTheOldFile();
};

void PlotCommandLineTest::writesThePictureAtTheSizeAsked_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QSize>("size");  // the picture's, in pixels
  QTest::newRow("png, default size") << "plot.png" << QStringList{} << QSize(1600, 1000);
  QTest::newRow("png, 640x480") << "plot.png" << QStringList{"--size", "640x480"} << QSize(640, 480);
  QTest::newRow("PNG in capitals, tall") << "plot.PNG" << QStringList{"--size", "300X900"} << QSize(300, 900);
  QTest::newRow("svg, default size") << "plot.svg" << QStringList{} << QSize(1600, 1000);
  QTest::newRow("svg, 1000x800, line search")
      << "plot.svg" << QStringList{"--size", "1000x800", "--method", "linesearch"} << QSize(1000, 800);
  QTest::newRow("pdf, 800x600") << "plot.pdf" << QStringList{"--size", "800x600"} << QSize(800, 600);
  QTest::newRow("pdf, tall, broyden") << "plot.pdf" << QStringList{"--size", "600x900", "--method", "broyden"}
                                      << QSize(600, 900);
  QTest::newRow("svg, compare with the line search")
      << "plot.svg" << QStringList{"--compare", "--method", "linesearch", "--size", "1200x700"} << QSize(1200, 700);
  QTest::newRow("png, a view and a start")
      << "plot.png" << QStringList{"--view", "-1,3,0.5,2.5", "--start", "0.5,2", "--method", "damped=0.75"}
      << QSize(1600, 1000);
}

void PlotCommandLineTest::writesThePictureAtTheSizeAsked() {
  QFETCH(QString, name);
  QFETCH(QStringList, options);
  QFETCH(QSize, size);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(WriteFile(folder.filePath("case.ini"), FileText(kCircleAndParabola)));
  const Run run = RunProgram(QStringList{"--plot", "case.ini", "--out", name} + options, folder.path());
  QCOMPARE(run.err, QByteArray());
  QCOMPARE(run.status, 0);
  const QStringList statistics = TextLines(run.out);
  QVERIFY(GridOf(statistics.value(0)).isValid());
  QVERIFY(statistics.last().startsWith("failing in all: "));
  if (options.contains("linesearch")) QCOMPARE(statistics.filter(QRegularExpression("^line search failed: ")).size(), 1);
  // Compare: plain Newton-Raphson's map beside the method's.
  const QStringList heads = statistics.filter(QRegularExpression("^Starts: "));
  QCOMPARE(heads.size(), 1);
  QVERIFY(heads.first().endsWith(options.contains("--compare") ? QString(", left | right") : QString()));
  if (options.contains("--compare")) QCOMPARE(statistics.filter(QRegularExpression("^line search failed: - \\| ")).size(), 1);
  if (options.contains("broyden"))
    QVERIFY(statistics.filter(QRegularExpression("^Broyden update: denominator vanished: ")).size() == 1);

  const QByteArray bytes = FileBytes(folder.filePath(name));
  const QString format = QFileInfo(name).suffix().toLower();
  if (format == "png") {
    QImage image;
    QVERIFY(image.loadFromData(bytes, "PNG"));
    QCOMPARE(image.size(), size);
  } else if (format == "svg") {
    QSvgRenderer renderer(bytes);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBox().size(), size);
    // The caption under the picture: the case, its equations, the statistics.
    const QStringList texts = SvgTexts(bytes);
    const qsizetype at = texts.indexOf("Current case: case.ini: " + kCase);
    QVERIFY(at >= 0);
    QCOMPARE(texts.mid(at + 1, 2), QStringList({"Eq 1: X^2 + Y^2 - 4.00 = 0", "Eq 2: X^2 - Y - 1.00 = 0"}));
    // Another method than Newton-Raphson's, or two, are named first, as the window names them.
    qsizetype first = at + 3;
    if (options.contains("--compare")) {
      QVERIFY(texts.value(first++).startsWith("Compare: Newton-Raphson on the left, "));
    } else if (options.contains("--method")) {
      QVERIFY(texts.value(first++).startsWith("Method: "));
    }
    QCOMPARE(texts.mid(first, statistics.size()), statistics);
  } else {
    QVERIFY(bytes.startsWith("%PDF-1."));
    const QSizeF page = PdfPage(bytes);
    QVERIFY2(qAbs(page.width() - size.width() * 0.75) < 0.01 && qAbs(page.height() - size.height() * 0.75) < 0.01,
             qPrintable(QStringLiteral("%1 x %2 points").arg(page.width()).arg(page.height())));
  }
}

// The window opened on the same case file, its plane given the view and the
// grid that --plot drew: its legend holds the lines --plot printed.
void PlotCommandLineTest::statisticsAreTheWindowsLegend() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath("case.ini");
  QVERIFY(WriteFile(path, FileText(kCircleAndParabola)));
  const Run run =
      RunProgram({"--plot", "case.ini", "--out", "plot.svg", "--view", "-5,5,-3.5,3.5", "--size", "1600x1100"}, folder.path());
  QCOMPARE(run.status, 0);
  const QStringList printed = TextLines(run.out);
  const QSize grid = GridOf(printed.value(0));
  QVERIFY(grid.isValid());

  Program p;
  QVERIFY(p.Start());
  LoadThroughDialog(p, path);
  QTest::mouseClick(p.ui.PlotBtn, Qt::LeftButton);
  TPlotWindow* plot = PlotWindowOf(p.form);
  QVERIFY(plot != nullptr && QTest::qWaitForWindowExposed(plot));
  plot::TPlaneCanvas* canvas = PlotUi(plot).Canvas;
  // Until the user moves it, a resize shows the rectangle asked for whole.
  canvas->ShowRect({-5, 5, -3.5, 3.5}, false);
  for (int attempt = 0; attempt < 5 && canvas->Area().size().toSize() != grid; ++attempt) {
    const QSize miss = grid - canvas->Area().size().toSize();
    plot->resize(plot->size() + miss);
    QTest::qWait(50);
  }
  QCOMPARE(canvas->Area().size().toSize(), grid);
  QVERIFY(QTest::qWaitFor([plot] { return plot->UpToDate(); }, 20000));
  QCOMPARE(plot->Scene().map->width, grid.width());
  QCOMPARE(plot->Scene().map->height, grid.height());
  const plane::PlaneRect& mapped = plot->Scene().map->rect;
  QVERIFY(mapped.umin == -5 && mapped.umax == 5 && mapped.vmin == -3.5L && mapped.vmax == 3.5L);

  const QStringList legend = plot::LegendTexts(plot->Scene());
  const qsizetype at = legend.indexOf(printed.first());
  QVERIFY(at >= 0);
  QCOMPARE(legend.mid(at, printed.size()), printed);
  // And the window's export has the caption --plot drew: the case, its
  // equations and these lines.
  const QStringList caption = plot->Caption();
  QCOMPARE(caption.mid(caption.size() - printed.size()), printed);
  const QStringList texts = SvgTexts(FileBytes(folder.filePath("plot.svg")));
  const qsizetype first = texts.indexOf(caption.first());
  QVERIFY(first >= 0);
  QCOMPARE(texts.mid(first, caption.size()), caption);
}

// As the window loads such a case: the box's text, and the case drawn with
// the parse's values.
void PlotCommandLineTest::invalidCoefficientsAreReportedAndDrawn() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QStringList invalid = kCircleAndParabola;
  invalid.replaceInStrings("VarNbr3=1.0", "VarNbr3=1,0");
  QVERIFY(WriteFile(folder.filePath("case.ini"), FileText(invalid)));
  const Run run = RunProgram({"--plot", "case.ini", "--out", "plot.png", "--size", "400x300"}, folder.path());
  QCOMPARE(run.status, 0);
  QCOMPARE(TextLines(run.err),
           QStringList{QString::fromStdString(InvalidCoefficientsText(QFile::encodeName(folder.filePath("case.ini")).toStdString()))});
  QVERIFY(TextLines(run.out).last().startsWith("failing in all: "));
  QImage image;
  QVERIFY(image.loadFromData(FileBytes(folder.filePath("plot.png")), "PNG"));
  QCOMPARE(image.size(), QSize(400, 300));
}

void PlotCommandLineTest::usageErrors_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("error");
  const QStringList plot = {"--plot", "case.ini", "--out", "plot.png"};
  QTest::newRow("--plot without --out") << QStringList{"--plot", "case.ini"}
                                        << "--plot needs --out FILE.png, FILE.svg or FILE.pdf.";
  QTest::newRow("--plot without its file") << QStringList{"--plot"} << "Missing value after '--plot'.";
  QTest::newRow("--out of another kind") << QStringList{"--plot", "case.ini", "--out", "plot.jpg"}
                                         << "--out names a .png, .svg or .pdf file, not 'plot.jpg'.";
  QTest::newRow("--out with no extension") << QStringList{"--plot", "case.ini", "--out", "plot"}
                                           << "--out names a .png, .svg or .pdf file, not 'plot'.";
  for (const char* size : {"100x100", "200x149", "10001x500", "640", "640x480x2", "x480", "640 x 480", "-640x480"})
    QTest::addRow("--size %s", size)
        << plot + QStringList{"--size", size}
        << QStringLiteral("--size takes WIDTHxHEIGHT in pixels, from 200x150 to 10000x10000, not '%1'.").arg(size);
  for (const char* view : {"-4,4,-4", "-4,4,-4,4,5", "4,-4,-4,4", "-4,4,1,1", "a,4,-4,4", "-4,4,-4,1e400",
                           "-4,4,,4", "nan,4,-4,4"})
    QTest::addRow("--view %s", view)
        << plot + QStringList{"--view", view}
        << QStringLiteral("--view takes XMIN,XMAX,YMIN,YMAX, four numbers with XMIN < XMAX and YMIN < YMAX, not '%1'.")
               .arg(view);
  const QString undrawable = QStringLiteral(
      "--view is too narrow or too wide to draw: at most 1e300 across and up, its centre within 1e300 of the "
      "origin, and at least 256 units in the last place of its centre across.");
  QTest::newRow("a view too narrow") << plot + QStringList{"--view", "1,1.0000000000000002,0,1"} << undrawable;
  QTest::newRow("a view too wide") << plot + QStringList{"--view", "-1e305,1e305,0,1"} << undrawable;
  QTest::newRow("--method") << plot + QStringList{"--method", "damped=2"}
                            << "--method takes newton, damped, damped=LAMBDA with 0 < LAMBDA <= 1, linesearch or "
                               "broyden, not 'damped=2'.";
  QTest::newRow("five start values") << plot + QStringList{"--start", "1,2,3,4,5"}
                                     << "--start takes at most four values, X,Y,Z,W.";
  QTest::newRow("--trace") << plot + QStringList{"--trace"} << "--trace goes with --solve, not --plot.";
  QTest::newRow("--solve and --plot") << plot + QStringList{"--solve", "case.ini"}
                                      << "--solve and --plot cannot be given together.";
  QTest::newRow("two --plot") << plot + QStringList{"--plot", "case.ini"} << "Only one --plot can be given.";
  QTest::newRow("two --out") << plot + QStringList{"--out", "b.png"} << "Only one --out can be given.";
  QTest::newRow("two --size") << plot + QStringList{"--size", "400x300", "--size", "400x300"}
                              << "Only one --size can be given.";
  QTest::newRow("a case file beside --plot") << plot + QStringList{"b.ini"}
                                             << "Unexpected argument 'b.ini' after --plot CASE.";
  QTest::newRow("--out without --plot") << QStringList{"--out", "plot.png"}
                                        << "--out, --size, --view and --compare go with --plot.";
  QTest::newRow("--view with --solve") << QStringList{"--solve", "case.ini", "--view", "-4,4,-4,4"}
                                       << "--out, --size, --view and --compare go with --plot.";
  QTest::newRow("--start alone") << QStringList{"--start", "1,2"} << "--start goes with --solve or --plot.";
}

void PlotCommandLineTest::usageErrors() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, error);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(WriteFile(folder.filePath("case.ini"), FileText(kCircleAndParabola)));
  const Run run = RunProgram(arguments, folder.path());
  QCOMPARE(run.status, 2);
  const QStringList lines = TextLines(run.err);
  QCOMPARE(lines.value(0), "rootwise: " + error);
  QCOMPARE(lines.value(1), QStringLiteral("Usage: rootwise [options] [CASE]"));
  QCOMPARE(run.out, QByteArray());
  // Nothing drawn.
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"case.ini"});
}

void PlotCommandLineTest::aTargetThatCannotBeWrittenKeepsTheOldFile_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("message");  // {path} the target's full path
  const QString notAFile = QStringLiteral("Unable to write to {path}: it is a folder, a pipe or a device, not a file");
  for (const char* name : {"plot.png", "plot.svg", "plot.pdf"})
    QTest::addRow("%s, writes fail past 1 KiB", name) << name << "limit" << "Unable to write to {path}";
  QTest::newRow("a FIFO") << "pipe.png" << "fifo" << notAFile;
  QTest::newRow("a folder") << "folder.svg" << "folder" << notAFile;
  QTest::newRow("a device") << "null.pdf" << "device" << notAFile;
  QTest::newRow("in a folder that is not there") << "gone/plot.png" << "missing folder" << "Unable to write to {path}";
  QTest::newRow("an unreadable case") << "plot.png" << "no case" << "Unable to read {folder}/missing.ini";
}

void PlotCommandLineTest::aTargetThatCannotBeWrittenKeepsTheOldFile() {
  QFETCH(QString, name);
  QFETCH(QString, kind);
  QFETCH(QString, message);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(WriteFile(folder.filePath("case.ini"), FileText(kCircleAndParabola)));
  const QString path = folder.filePath(name);
  message.replace("{path}", name).replace("{folder}", folder.path());
  if (kind == "fifo") {
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
  } else if (kind == "folder") {
    QVERIFY(QDir(folder.path()).mkdir(name));
  } else if (kind == "device") {
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
  } else if (kind != "missing folder") {
    QVERIFY(WriteFile(path, QByteArray(5000, 'o')));
  }
  const QByteArray old = kind == "limit" || kind == "no case" ? FileBytes(path) : QByteArray();
  const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

  const QStringList arguments = {"--plot", kind == "no case" ? "missing.ini" : "case.ini", "--out", name};
  // A limit on file sizes makes the write fail part way; the signal it
  // raises is ignored, as the test's own process ignores it.
  const Run run = kind == "limit" ? RunInShell(R"(trap '' XFSZ; ulimit -f 1; exec "$0" "$@")", arguments, folder.path())
                                  : RunProgram(arguments, folder.path());
  QCOMPARE(run.status, 2);
  QCOMPARE(TextLines(run.err), QStringList{message});
  QCOMPARE(run.out, QByteArray());
  if (!old.isEmpty()) QVERIFY(FileBytes(path) == old);
  QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

QTEST_MAIN(PlotCommandLineTest)
#include "plot_command_line_test.moc"
