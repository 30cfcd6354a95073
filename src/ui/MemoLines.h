#pragma once
// The results box as a list of lines. Appends are collected and handed to
// the widget in one piece, so that a trace of many thousand lines is laid
// out once rather than line by line.

#include <string>
#include <string_view>

#include "rtl/LineList.h"

class QPlainTextEdit;

class TMemoLines final : public rtl::LineList {
 public:
  explicit TMemoLines(QPlainTextEdit* memo);

  void Clear() override;
  void Append(std::string_view line) override;

  // Puts every pending line into the widget, in one call.
  void Flush();
  bool HasPending() const { return pendingLines_ > 0; }

 private:
  QPlainTextEdit* memo_;
  std::string pending_;  // lines joined by "\n", UTF-8
  long pendingLines_ = 0;
  // Lines written since the last Clear; decides whether the next batch
  // starts a new line even when the widget looks empty (an empty first line).
  bool wroteSinceClear_ = false;
};
