#pragma once
// Where a window opens: centred on the screen's available area where it fits;
// along a side where it does not, its top-left corner, frame included, stays
// on the area, so the title bar and the window's first controls can be
// reached on a small screen.

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// The top-left corner of a window frame of size `frame` placed so on `available`.
QPoint PlacedFrameTopLeft(QSize frame, const QRect& available);

// Places the top-level `window` so on `screen`, just before it is shown.
// Best called before the window is first created: its position is then its
// frame's, whatever the frame's size turns out to be.
void PlaceOnScreen(QWidget* window, const QScreen& screen);

// The frame of a second window opened from the frame `owner` on `available`:
// `wanted` in size, cut to the area but never below `minimum`; beside the
// owner, to the right or else to the left, where it fits (narrowed towards
// its minimum if that is what it takes); else over the owner, flush with the
// area's edge on the side with more room. Level with the owner's top as far
// as the area allows; inside the area whenever `minimum` fits in it, so
// every control can be reached.
QRect PlacedBeside(QSize wanted, QSize minimum, const QRect& owner, const QRect& available);

// Sizes and places the top-level `window` so beside the window `owner`, on
// the owner's screen, before `window` is first shown: its frame is taken to
// be the owner's.
void PlaceBeside(QWidget* window, const QWidget& owner);
