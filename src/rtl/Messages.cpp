#include "rtl/Messages.h"

namespace rtl {

namespace {
MessageHandler* currentHandler = nullptr;
thread_local MessageHandler* threadHandler = nullptr;
}  // namespace

MessageHandler* SetMessageHandler(MessageHandler* handler) noexcept {
  MessageHandler* previous = currentHandler;
  currentHandler = handler;
  return previous;
}

MessageHandler* SetThreadMessageHandler(MessageHandler* handler) noexcept {
  MessageHandler* previous = threadHandler;
  threadHandler = handler;
  return previous;
}

void ShowMessage(std::string_view text) {
  if (threadHandler != nullptr) {
    threadHandler->ShowMessage(text);
  } else if (currentHandler != nullptr) {
    currentHandler->ShowMessage(text);
  }
}

}  // namespace rtl
