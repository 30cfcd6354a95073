#include "ui/WindowPlacement.h"

#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

int PlacedStart(int frame, int start, int available) {
  return std::max(start, start + (available - frame) / 2);
}

// The frame the window manager put around a window that has been shown;
// none before that, or on a platform without frames.
QMargins KnownFrameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(),
          frame.right() - client.right(), frame.bottom() - client.bottom()};
}

}  // namespace

QPoint PlacedFrameTopLeft(QSize frame, const QRect& available) {
  return {PlacedStart(frame.width(), available.left(), available.width()),
          PlacedStart(frame.height(), available.top(), available.height())};
}

void PlaceOnScreen(QWidget* window, const QScreen& screen) {
  // A dialog shown for the first time gets the frame its owner already has.
  QMargins margins = KnownFrameMargins(window);
  if (margins.isNull() && window->parentWidget() != nullptr)
    margins = KnownFrameMargins(window->parentWidget()->window());
  window->move(PlacedFrameTopLeft(window->size().grownBy(margins), screen.availableGeometry()));
}
