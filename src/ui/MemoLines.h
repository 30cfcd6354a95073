#pragma once
// The results box as a list of lines. Appends are collected and handed to
// the box in slices, so that a trace of many thousand lines reaches it in a
// few calls rather than line by line.

#include <string>
#include <string_view>

#include "rtl/LineList.h"

class TResultsBox;

class TMemoLines final : public rtl::LineList {
 public:
  explicit TMemoLines(TResultsBox* memo);

  void Clear() override;
  void Append(std::string_view line) override;

  // Puts every pending line into the widget, in one call.
  void Flush() { Flush(pendingLines_); }
  // Puts the first `maxLines` pending lines (all, if fewer) into the widget:
  // a long trace is shown a slice at a time, the windows painted in between.
  void Flush(long maxLines);
  bool HasPending() const { return pendingLines_ > 0; }
  // Lets the pending lines go unshown: after an allocation failure there may
  // be no memory to show them with.
  void DropPending();
  long PendingLines() const { return pendingLines_; }
  // The lines appended since the last Clear, shown or pending.
  long LineCount() const { return lineCount_; }

 private:
  TResultsBox* memo_;
  std::string pending_;  // lines joined by "\n", UTF-8
  long pendingLines_ = 0;
  long lineCount_ = 0;
  // Lines written since the last Clear; decides whether the next batch
  // starts a new line even when the widget looks empty (an empty first line).
  bool wroteSinceClear_ = false;
};
