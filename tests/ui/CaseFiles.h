#pragma once
// Case files as the tests write them: the text of their lines, the lines of
// a case, and the file put down in a temporary folder.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "model/Quadratics.h"

// The lines of a case file, each ending in CR LF.
inline QByteArray FileText(const QStringList& lines) {
  QByteArray text;
  for (const QString& line : lines) text += line.toUtf8() + "\r\n";
  return text;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct General {
  QString nbrVars, maxIter, maxTol, description;
};

inline QStringList GeneralLines(const General& general) {
  return {"[General]", "NbrVars=" + general.nbrVars, "MaxIter=" + general.maxIter, "MaxTol=" + general.maxTol,
          "Description=" + general.description};
}

// A case file as the program writes it: General, then `sections` equation
// sections of `columns` VarNbr keys and the constant.
inline QStringList CaseLines(const General& general, int sections, int columns,
                             const std::function<QString(int, int)>& cell) {
  QStringList lines = GeneralLines(general);
  for (int i = 1; i <= sections; ++i) {
    lines << QStringLiteral("[Eq%1]").arg(i);
    for (int j = 1; j <= columns; ++j) lines << QStringLiteral("VarNbr%1=").arg(j) + cell(i, j);
    lines << "Constant=" + cell(i, kCoeffColumns);
  }
  return lines;
}

// A case file: General, then one section per row of "VarNbr1 .. VarNbrK,
// Constant" texts (each row its own K).
inline QStringList CaseLines(const General& general, const std::vector<QStringList>& rows) {
  QStringList lines = GeneralLines(general);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    lines << QStringLiteral("[Eq%1]").arg(i + 1);
    for (int j = 0; j < rows[i].size(); ++j)
      lines << (j + 1 == rows[i].size() ? QStringLiteral("Constant=")
                                        : QStringLiteral("VarNbr%1=").arg(j + 1)) +
                   rows[i][j];
  }
  return lines;
}
