#include "rtl/Messages.h"

namespace rtl {

namespace {
MessageHandler* currentHandler = nullptr;
}

MessageHandler* SetMessageHandler(MessageHandler* handler) noexcept {
  MessageHandler* previous = currentHandler;
  currentHandler = handler;
  return previous;
}

void ShowMessage(std::string_view text) {
  if (currentHandler != nullptr) currentHandler->ShowMessage(text);
}

}  // namespace rtl
