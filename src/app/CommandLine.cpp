#include "app/CommandLine.h"

#include <QCommandLineParser>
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

// The options of QGuiApplication, QApplication and the X11 platform, as their
// documentation lists them: known here so that they are no usage error.
const char* const kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
    "title", "name", "visual", "style", "stylesheet", "dialogs", "fontengine",
};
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

// The parser's help with the program named as a user types it, not by the
// path it was started from.
QString UsageText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  const QString head = QStringLiteral("Usage: ");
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
      QStringLiteral("With --solve: the start values of X, Y, Z and W (default 1.0,2.0,1.0,2.0)."),
      QStringLiteral("X[,Y[,Z[,W]]]"));
  const QCommandLineOption method(
      QStringLiteral("method"),
      QStringLiteral("With --solve: the method, newton (the default, as the window's Solve), damped[=LAMBDA] "
                     "(each step times LAMBDA, 0 < LAMBDA <= 1, default 0.5), linesearch (a backtracking line "
                     "search) or broyden (Broyden's method)."),
      QStringLiteral("METHOD"));
  parser.addOptions({help, version, solve, trace, startAt, method});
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
  if (parser.isSet(solve)) {
    if (!positional.isEmpty())
      return usageError(QStringLiteral("Unexpected argument '%1' after --solve CASE.")
                            .arg(positional.first()));
    if (parser.values(solve).size() > 1)
      return usageError(QStringLiteral("Only one --solve can be given."));
    line.mode = CommandLine::Mode::Solve;
    line.caseFile = parser.value(solve);
    line.trace = parser.isSet(trace);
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
      const std::optional<SolveMethod> chosen = ReadMethod(parser.value(method));
      if (!chosen)
        return usageError(QStringLiteral("--method takes newton, damped, damped=LAMBDA with 0 < LAMBDA <= 1, "
                                         "linesearch or broyden, not '%1'.")
                              .arg(parser.value(method)));
      line.method = *chosen;
    }
    return line;
  }
  if (parser.isSet(method)) return usageError(QStringLiteral("--method goes with --solve."));
  if (parser.isSet(trace) || parser.isSet(startAt))
    return usageError(QStringLiteral("--trace and --start go with --solve."));
  if (positional.size() > 1)
    return usageError(QStringLiteral("Only one case file can be opened."));
  if (!positional.isEmpty()) line.caseFile = positional.first();
  return line;
}

int RunWithoutWindow(const CommandLine& line) {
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
    case CommandLine::Mode::UsageError:
    case CommandLine::Mode::Window:
      break;
  }
  Print(stderr, QStringLiteral("rootwise: ") + line.error + QLatin1Char('\n') + line.usage);
  return kUsageStatus;
}
