#pragma once
// The application title that every message box carries as its caption.

#include <QString>

// The executable's file name without its folder, cut before its first ".",
// the first character kept as it is and the rest in lower case:
// "/opt/bin/ROOTWISE.bin" gives "Rootwise".
QString ApplicationTitle(const QString& executablePath);
