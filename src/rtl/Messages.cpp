/*
 * Sends each message to a single handler, the calling thread's own while it is redirected and
 * otherwise the shared one.
 */
#include "rtl/Messages.h"

namespace rtl {

namespace {
// Not synchronized, so install it before other threads show messages.
MessageHandler* currentHandler = nullptr;
// Where the calling thread's messages go instead, while it is redirected
// (nullptr then silences them).
thread_local MessageHandler* threadHandler = nullptr;
thread_local bool threadRedirected = false;
}  // namespace

MessageHandler* SetMessageHandler(MessageHandler* handler) noexcept {
  MessageHandler* previous = currentHandler;
  currentHandler = handler;
  return previous;
}

MessageHandler* SetThreadMessageHandler(MessageHandler* handler) noexcept {
  // A silenced thread also yields nullptr here, so passing that result back later ends the
  // silence.
  MessageHandler* previous = threadRedirected ? threadHandler : nullptr;
  threadHandler = handler;
  threadRedirected = handler != nullptr;
  return previous;
}

void ShowMessage(std::string_view text) {
  MessageHandler* handler = threadRedirected ? threadHandler : currentHandler;
  if (handler != nullptr) handler->ShowMessage(text);
}

ThreadMessageRedirect::ThreadMessageRedirect(MessageHandler* handler) noexcept
    : previous_(threadRedirected ? threadHandler : nullptr), wasRedirected_(threadRedirected) {
  threadHandler = handler;
  threadRedirected = true;
}

ThreadMessageRedirect::~ThreadMessageRedirect() {
  // Needs the constructing thread and reverse order of creation, since both thread-local values
  // are overwritten with the saved pair.
  threadHandler = previous_;
  threadRedirected = wasRedirected_;
}

}  // namespace rtl
