#pragma once
// The explanatory text of the main window's Memo2, line by line.

#include <QString>

QString ExplanatoryText();
