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
