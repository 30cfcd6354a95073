#pragma once
// The modal message box with one OK button, as the core sees it. The user
// interface installs a handler that shows a real box; tests install one that
// records. With no handler installed a message goes nowhere.

#include <string_view>

namespace rtl {

class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  // Returns when the user has closed the box.
  virtual void ShowMessage(std::string_view text) = 0;
};

// Installs `handler` (or none, with nullptr) and returns the previous one.
MessageHandler* SetMessageHandler(MessageHandler* handler) noexcept;

// Installs a handler for the calling thread alone, which takes its messages
// in place of the one above (nullptr: the one above again), and returns the
// thread's previous one. A worker thread passes its messages on this way to
// the thread that may show boxes.
MessageHandler* SetThreadMessageHandler(MessageHandler* handler) noexcept;

void ShowMessage(std::string_view text);

// While one lives, the messages shown on its thread go to `handler` instead
// of the installed one (nullptr silences them): a solve run on a worker
// thread for its outcome alone must never reach the screen. Scopes nest;
// each puts back what it found.
class ThreadMessageRedirect {
 public:
  explicit ThreadMessageRedirect(MessageHandler* handler) noexcept;
  ~ThreadMessageRedirect();
  ThreadMessageRedirect(const ThreadMessageRedirect&) = delete;
  ThreadMessageRedirect& operator=(const ThreadMessageRedirect&) = delete;

 private:
  MessageHandler* previous_;
  bool wasRedirected_;
};

}  // namespace rtl
