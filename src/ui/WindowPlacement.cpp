#include "ui/WindowPlacement.h"

#include <QMargins>
#include <QRect>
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

QRect PlacedBeside(QSize wanted, QSize minimum, const QRect& owner, const QRect& available) {
  const int w = std::max(minimum.width(), std::min(wanted.width(), available.width()));
  const int h = std::max(minimum.height(), std::min(wanted.height(), available.height()));
  const int top = std::clamp(owner.top(), available.top(), std::max(available.top(), available.bottom() + 1 - h));
  const int right = available.right() - owner.right(), left = owner.left() - available.left();
  if (right >= w) return {owner.right() + 1, top, w, h};
  if (left >= w) return {owner.left() - w, top, w, h};
  if (std::max(right, left) >= minimum.width())
    return right >= left ? QRect(owner.right() + 1, top, right, h) : QRect(available.left(), top, left, h);
  const int x = right >= left ? std::max(available.left(), available.right() + 1 - w) : available.left();
  return {x, top, w, h};
}

void PlaceBeside(QWidget* window, const QWidget& owner) {
  const QScreen* screen = owner.screen();
  if (screen == nullptr) return;
  const QMargins margins = KnownFrameMargins(&owner);
  const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
  const QRect frame = PlacedBeside(window->size().grownBy(margins), minimum.grownBy(margins),
                                   owner.frameGeometry(), screen->availableGeometry());
  window->resize(frame.size().shrunkBy(margins));
  window->move(frame.topLeft());
}
