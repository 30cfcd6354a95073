#pragma once
// The longest text an edit box of the program takes: what a case file gives
// back on loading. A longer text could be saved but would load cut.

#include "rtl/IniFile.h"

inline constexpr int kEditBoxMaxLength = static_cast<int>(rtl::IniFile::kMaxValueLength);
