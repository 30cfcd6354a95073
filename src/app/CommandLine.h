#pragma once
// The program's command line. Without arguments the program opens its
// window; a case file named alone opens in it; --solve works without a
// window (and without a display), as do --help and --version.

#include <QString>
#include <QStringList>

#include "numeric/SolveMethod.h"

struct CommandLine {
  enum class Mode { Window, Help, Version, Solve, UsageError };
  Mode mode = Mode::Window;
  QString caseFile;  // as given, for the window or for --solve; may be empty
  QStringList start;  // --start's values, at most four
  bool trace = false;
  SolveMethod method;  // --method's, Newton-Raphson unless given
  QString error;  // one line, for UsageError
  QString usage;  // the usage text, ending in a line end
};

// Reads the arguments (the program's name first). Qt's own options
// (-platform, -style and the rest) are taken and left to the application
// object, so they keep working for the window.
CommandLine ParseCommandLine(const QStringList& arguments);

// Runs every mode but the window and returns the exit status: 0 for help
// and version, 2 for a usage error, the solve's status for --solve.
int RunWithoutWindow(const CommandLine& line);
