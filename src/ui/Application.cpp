/*
 * Wraps event delivery in a handler for std::bad_alloc alone; other exceptions still pass through
 * to the caller.
 */
#include "ui/Application.h"

#include <new>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    if (showOutOfMemory_) showOutOfMemory_();
    return false;
  }
}
