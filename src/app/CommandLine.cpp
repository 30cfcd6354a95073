#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <csignal>
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>

#include "model/CaseSolve.h"
#include "rtl/NumberText.h"
#include "rtl/LineList.h"
#include "rtl/Messages.h"
#include "ui/EditBoxLimit.h"
#include "ui/PathBytes.h"

#ifndef ROOTWISE_VERSION
#error "ROOTWISE_VERSION must name the program's version"
#endif

namespace {

constexpr int kUsageStatus = 2;
constexpr int kMaxStartValues = 4;
// A picture's size, as Export... asks for it.
constexpr int kMinPictureWidth = 200, kMinPictureHeight = 150, kMaxPictureSide = 10000;

// The options of QGuiApplication, QApplication and the X11 platform, as their
// documentation lists them: known here so that they are no usage error.
const char* const kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
    "title", "name", "visual", "style", "stylesheet", "dialogs", "fontengine",
};
// These take no value. A value option listed here would leave its value behind as a positional
// argument, to be taken for CASE.
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The report and the listing as they are made; a failed write shows in the
// stream's error flag, checked at the end, and ends the writing.
class StdoutLines final : public rtl::LineList {
 public:
  void Clear() override {}
  void Append(std::string_view line) override {
    if (std::ferror(stdout)) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
};

// What the window shows in a box goes to standard error, after the lines
// written so far, so that a terminal shows both in their order.
class StderrMessages final : public rtl::MessageHandler {
 public:
  void ShowMessage(std::string_view text) override {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  }
};

// By the bytes the arguments came in: a file name need not be UTF-8.
void Print(std::FILE* stream, const QString& text) {
  const std::string bytes = PathBytes(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

// Everything written to standard output has reached it: a full disk, a
// closed descriptor or a reader that has gone is a failure, not a success.
int Finished(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Print(stderr, QStringLiteral("rootwise: the output could not be written\n"));
    return kUsageStatus;
  }
  return status;
}

int Solve(const CommandLine& line) {
  // A value not given stays empty, which is no number: the report gives it
  // its default. A longer value is cut as the box cuts a paste.
  std::string start[kMaxStartValues];
  for (int i = 0; i < line.start.size(); ++i) start[i] = line.start[i].left(kEditBoxMaxLength).toStdString();
  const std::string_view starts[kMaxStartValues] = {start[0], start[1], start[2], start[3]};

  StdoutLines out;
  StderrMessages messages;
  rtl::MessageHandler* previous = rtl::SetMessageHandler(&messages);
  const CaseSolveStatus status =
      SolveCaseFile(PathBytes(AbsolutePath(line.caseFile)), starts, line.trace, out, kResultsBoxLines, line.method);
  rtl::SetMessageHandler(previous);
  return Finished(static_cast<int>(status));
}

// --method's value: newton, damped, damped=LAMBDA (0 < LAMBDA <= 1, read as
// the start boxes read a number), linesearch or broyden; empty when it is
// none of them.
std::optional<SolveMethod> ReadMethod(const QString& text) {
  const QString damped = QStringLiteral("damped");
  if (text == QLatin1String("newton")) return SolveMethod{MethodKind::Newton};
  if (text == QLatin1String("linesearch")) return SolveMethod{MethodKind::LineSearch};
  if (text == QLatin1String("broyden")) return SolveMethod{MethodKind::Broyden};
  if (text == damped) return SolveMethod{MethodKind::Damped};
  if (!text.startsWith(damped + QLatin1Char('='))) return std::nullopt;
  const std::string value = text.mid(damped.size() + 1).toStdString();
  const std::optional<long double> lambda = rtl::ReadReal(value);
  if (!lambda || !ValidDamping(*lambda)) return std::nullopt;
  return SolveMethod{MethodKind::Damped, *lambda};
}

// --size's value: WIDTHxHEIGHT in pixels, within Export's bounds.
std::optional<QSize> ReadSize(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
  const QRegularExpressionMatch match = form.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
  if (size.width() < kMinPictureWidth || size.height() < kMinPictureHeight || size.width() > kMaxPictureSide ||
      size.height() > kMaxPictureSide)
    return std::nullopt;
  return size;
}

// --view's value: four numbers, read as the start boxes read a number, each
// a finite double, with XMIN < XMAX and YMIN < YMAX.
std::optional<std::array<double, 4>> ReadView(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 4) return std::nullopt;
  std::array<double, 4> view{};
  for (int k = 0; k < 4; ++k) {
    const std::optional<long double> value = rtl::ReadReal(parts[k].toStdString());
    if (!value) return std::nullopt;
    view[k] = static_cast<double>(*value);
    if (!std::isfinite(view[k])) return std::nullopt;
  }
  if (!(view[0] < view[1] && view[2] < view[3])) return std::nullopt;
  return view;
}

// The parser's help with the program named as a user types it, not by the
// path it was started from.
QString UsageText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  const QString head = QStringLiteral("Usage: ");
  // For "Usage: ./x [options]" the head is 7 long and " [options]" starts at 10, so the 3
  // characters between them are replaced. A text of another form is returned unchanged.
  const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
  if (text.startsWith(head) && options > 0)
    text.replace(head.size(), options - head.size(), QStringLiteral("rootwise"));
  return text;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // Qt's options are single-dash words; ours then read alike with one dash or two.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QStringLiteral(
      "Rootwise teaches the multivariate Newton-Raphson method on systems of one to\n"
      "four quadratic equations. Without options it opens its window, with the case\n"
      "file CASE loaded when one is given."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption solve(
      QStringLiteral("solve"),
      QStringLiteral("Solve the case file CASE without a window and print what the results box "
                     "would hold."),
      QStringLiteral("CASE"));
  const QCommandLineOption trace(
      QStringLiteral("trace"),
      QStringLiteral("With --solve: show the intermediate results of every iteration."));
  const QCommandLineOption startAt(
      QStringLiteral("start"),
      QStringLiteral("With --solve or --plot: the start values of X, Y, Z and W (default 1.0,2.0,1.0,2.0)."),
      QStringLiteral("X[,Y[,Z[,W]]]"));
  const QCommandLineOption method(
      QStringLiteral("method"),
      QStringLiteral("With --solve or --plot: the method, newton (the default, as the window's Solve), "
                     "damped[=LAMBDA] (each step times LAMBDA, 0 < LAMBDA <= 1, default 0.5), linesearch (a "
                     "backtracking line search) or broyden (Broyden's method)."),
      QStringLiteral("METHOD"));
  const QCommandLineOption plot(
      QStringLiteral("plot"),
      QStringLiteral("Draw the plot window's picture of the case file CASE, with its caption and the map's "
                     "statistics, into the file --out names, without a window, and print the statistics."),
      QStringLiteral("CASE"));
  const QCommandLineOption out(
      QStringLiteral("out"), QStringLiteral("With --plot: the picture's file, FILE.png, FILE.svg or FILE.pdf."),
      QStringLiteral("FILE"));
  const QCommandLineOption size(
      QStringLiteral("size"),
      QStringLiteral("With --plot: the picture's size in pixels, from 200x150 to 10000x10000 (default "
                     "1600x1000; a PDF's page at 96 dots an inch, by default A4)."),
      QStringLiteral("WxH"));
  const QCommandLineOption view(
      QStringLiteral("view"),
      QStringLiteral("With --plot: the plane's view (default -4,4,-4,4, widened to the picture's shape)."),
      QStringLiteral("XMIN,XMAX,YMIN,YMAX"));
  const QCommandLineOption compare(
      QStringLiteral("compare"),
      QStringLiteral("With --plot: plain Newton-Raphson's map on the left, the method's on the right, in one "
                     "view with one numbering of the roots."));
  parser.addOptions({help, version, solve, trace, startAt, method, plot, out, size, view, compare});
  for (const char* name : kQtValueOptions) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name), QString());
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  parser.addPositionalArgument(QStringLiteral("CASE"),
                               QStringLiteral("A case file to open in the window."),
                               QStringLiteral("[CASE]"));

  CommandLine line;
  const bool parsed = parser.parse(arguments);
  line.usage = UsageText(parser);
  auto usageError = [&line](const QString& error) {
    line.mode = CommandLine::Mode::UsageError;
    line.error = error;
    return line;
  };
  if (!parsed) return usageError(parser.errorText());
  if (parser.isSet(help)) {
    line.mode = CommandLine::Mode::Help;
    return line;
  }
  if (parser.isSet(version)) {
    line.mode = CommandLine::Mode::Version;
    return line;
  }

  const QStringList positional = parser.positionalArguments();
  const bool plotting = parser.isSet(plot);
  const bool plotOptions = parser.isSet(out) || parser.isSet(size) || parser.isSet(view) || parser.isSet(compare);
  if (parser.isSet(solve) && plotting) return usageError(QStringLiteral("--solve and --plot cannot be given together."));
  if (parser.isSet(solve) || plotting) {
    const QCommandLineOption& chosen = plotting ? plot : solve;
    const QString name = plotting ? QStringLiteral("--plot") : QStringLiteral("--solve");
    if (!positional.isEmpty())
      return usageError(QStringLiteral("Unexpected argument '%1' after %2 CASE.").arg(positional.first(), name));
    if (parser.values(chosen).size() > 1) return usageError(QStringLiteral("Only one %1 can be given.").arg(name));
    line.mode = plotting ? CommandLine::Mode::Plot : CommandLine::Mode::Solve;
    line.caseFile = parser.value(chosen);
    if (parser.isSet(startAt)) {
      if (parser.values(startAt).size() > 1)
        return usageError(QStringLiteral("Only one --start can be given."));
      line.start = parser.value(startAt).split(QLatin1Char(','));
      if (line.start.size() > kMaxStartValues)
        return usageError(QStringLiteral("--start takes at most four values, X,Y,Z,W."));
    }
    if (parser.isSet(method)) {
      if (parser.values(method).size() > 1)
        return usageError(QStringLiteral("Only one --method can be given."));
      const std::optional<SolveMethod> read = ReadMethod(parser.value(method));
      if (!read)
        return usageError(QStringLiteral("--method takes newton, damped, damped=LAMBDA with 0 < LAMBDA <= 1, "
                                         "linesearch or broyden, not '%1'.")
                              .arg(parser.value(method)));
      line.method = *read;
    }
    if (!plotting) {
      if (plotOptions) return usageError(QStringLiteral("--out, --size, --view and --compare go with --plot."));
      line.trace = parser.isSet(trace);
      return line;
    }
    if (parser.isSet(trace)) return usageError(QStringLiteral("--trace goes with --solve, not --plot."));
    for (const QCommandLineOption* once : {&out, &size, &view})
      if (parser.values(*once).size() > 1)
        return usageError(QStringLiteral("Only one --%1 can be given.").arg(once->names().first()));
    line.compare = parser.isSet(compare);
    if (!parser.isSet(out)) return usageError(QStringLiteral("--plot needs --out FILE.png, FILE.svg or FILE.pdf."));
    line.out = parser.value(out);
    const QString suffix = QFileInfo(line.out).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") && suffix != QLatin1String("pdf"))
      return usageError(QStringLiteral("--out names a .png, .svg or .pdf file, not '%1'.").arg(line.out));
    if (parser.isSet(size)) {
      line.size = ReadSize(parser.value(size));
      if (!line.size)
        return usageError(QStringLiteral("--size takes WIDTHxHEIGHT in pixels, from 200x150 to 10000x10000, "
                                         "not '%1'.")
                              .arg(parser.value(size)));
    }
    if (parser.isSet(view)) {
      line.view = ReadView(parser.value(view));
      if (!line.view)
        return usageError(QStringLiteral("--view takes XMIN,XMAX,YMIN,YMAX, four numbers with XMIN < XMAX and "
                                         "YMIN < YMAX, not '%1'.")
                              .arg(parser.value(view)));
    }
    return line;
  }
  if (plotOptions) return usageError(QStringLiteral("--out, --size, --view and --compare go with --plot."));
  if (parser.isSet(method)) return usageError(QStringLiteral("--method goes with --solve or --plot."));
  if (parser.isSet(trace)) return usageError(QStringLiteral("--trace goes with --solve."));
  if (parser.isSet(startAt)) return usageError(QStringLiteral("--start goes with --solve or --plot."));
  if (positional.size() > 1)
    return usageError(QStringLiteral("Only one case file can be opened."));
  if (!positional.isEmpty()) line.caseFile = positional.first();
  return line;
}

int RunWithoutWindow(const CommandLine& line, const PlotRunner& plot) {
  // A reader that goes away (| head) makes a write fail, which the status
  // tells, instead of ending the program by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  switch (line.mode) {
    case CommandLine::Mode::Help:
      Print(stdout, line.usage);
      return Finished(0);
    case CommandLine::Mode::Version:
      Print(stdout, QStringLiteral("rootwise " ROOTWISE_VERSION "\n"));
      return Finished(0);
    case CommandLine::Mode::Solve:
      return Solve(line);
    case CommandLine::Mode::Plot:
      if (plot) {
        StdoutLines out;
        StderrMessages messages;
        rtl::MessageHandler* previous = rtl::SetMessageHandler(&messages);
        const int status = plot(line, out);
        rtl::SetMessageHandler(previous);
        return Finished(status);
      }
      break;
    case CommandLine::Mode::UsageError:
    case CommandLine::Mode::Window:
      break;
  }
  Print(stderr, QStringLiteral("rootwise: ") + line.error + QLatin1Char('\n') + line.usage);
  return kUsageStatus;
}
