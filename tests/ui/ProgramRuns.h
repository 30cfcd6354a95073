#pragma once
// The program as the real executable, run in a process of its own with no
// display at all, as a script runs it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#ifndef ROOTWISE_EXECUTABLE
#error "ROOTWISE_EXECUTABLE must name the program under test"
#endif

struct Run {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// The program in an environment with no display at all.
inline Run RunProgram(const QStringList& arguments, const QString& folder = QString(),
                      const QString& program = QStringLiteral(ROOTWISE_EXECUTABLE)) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  process.setProcessEnvironment(environment);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(program, arguments);
  Run run;
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) return run;
  run.status = process.exitCode();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

// The program as `script` starts it in bash, as "$0", with `arguments` as
// "$@": for what a QProcess cannot give it (a closed descriptor, a pipe whose
// reader has gone, a name that is no UTF-8, a limit on file sizes).
inline Run RunInShell(const QString& script, const QStringList& arguments, const QString& folder = QString()) {
  return RunProgram(QStringList{"-c", script, QStringLiteral(ROOTWISE_EXECUTABLE)} + arguments, folder,
                    QStringLiteral("/bin/bash"));
}

inline QStringList TextLines(const QByteArray& text) {
  QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}
