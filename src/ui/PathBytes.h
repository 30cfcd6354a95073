#pragma once
// File names as the system has them: bytes, most often UTF-8 but not always.
// The program carries a name in a QString (the command line, the file
// dialogs' settings, the messages), so a name that is no UTF-8 keeps each byte
// of its invalid sequences as one lone surrogate, U+DC80 to U+DCFF, which no
// valid UTF-8 text decodes to; the bytes come back whole when a file is opened.

#include <QString>
#include <string>
#include <string_view>

QString PathFromBytes(std::string_view bytes);
std::string PathBytes(const QString& path);

// The name for a box or a label: the bytes that are no UTF-8 shown as U+FFFD.
QString ShownPath(const QString& path);

// A full path without "." and ".." parts: a relative one taken from the
// current folder, whatever bytes that folder's name holds.
QString AbsolutePath(const QString& path);
