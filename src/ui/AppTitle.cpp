/*
 * Derives a caption from a path; a file name that starts with a dot gives an empty title.
 */
#include "ui/AppTitle.h"

#include <QFileInfo>

QString ApplicationTitle(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.size() <= 1) return name;
  return name.left(1) + name.mid(1).toLower();
}
