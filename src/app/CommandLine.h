#pragma once
// The program's command line. Without arguments the program opens its
// window; a case file named alone opens in it; --solve and --plot work
// without a window (and without a display), as do --help and --version.

#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "numeric/SolveMethod.h"
#include "rtl/LineList.h"

struct CommandLine {
  enum class Mode { Window, Help, Version, Solve, Plot, UsageError };
  Mode mode = Mode::Window;
  QString caseFile;  // as given, for the window, --solve or --plot; may be empty
  QStringList start;  // --start's values, at most four
  bool trace = false;
  SolveMethod method;  // --method's, Newton-Raphson unless given
  // --plot's: the picture's file, its size (WxH) and its view
  // (XMIN,XMAX,YMIN,YMAX), when given.
  QString out;
  std::optional<QSize> size;
  std::optional<std::array<double, 4>> view;
  bool compare = false;
  QString error;  // one line, for UsageError
  QString usage;  // the usage text, ending in a line end
};

// Reads the arguments (the program's name first). Qt's own options
// (-platform, -style and the rest) are taken and left to the application
// object, so they keep working for the window.
CommandLine ParseCommandLine(const QStringList& arguments);

// Draws --plot's picture, writes the statistics to `out` and returns the
// status; the messages go to the message hook.
using PlotRunner = std::function<int(const CommandLine& line, rtl::LineList& out)>;

// Runs every mode but the window and returns the exit status: 0 for help
// and version, 2 for a usage error, the solve's status for --solve and the
// plot's, by `plot`, for --plot.
int RunWithoutWindow(const CommandLine& line, const PlotRunner& plot = {});
