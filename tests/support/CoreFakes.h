#pragma once
// Stand-ins for the desktop that the core talks to: a results box that keeps
// its lines, and a message box that records what it was asked to show.

#include <string>
#include <string_view>
#include <vector>

#include "rtl/LineList.h"
#include "rtl/Messages.h"

struct RecordedLines : rtl::LineList {
  std::vector<std::string> lines;
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines.emplace_back(line); }
};

// Installs itself as the message handler for its lifetime.
struct RecordedMessages : rtl::MessageHandler {
  std::vector<std::string> shown;
  rtl::MessageHandler* previous;
  RecordedMessages() : previous(rtl::SetMessageHandler(this)) {}
  ~RecordedMessages() override { rtl::SetMessageHandler(previous); }
  void ShowMessage(std::string_view text) override { shown.emplace_back(text); }
};
