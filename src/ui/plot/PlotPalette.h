#pragma once
// The colours of the data: one a root from the Okabe-Ito palette, which
// readers with the common colour-vision deficiencies tell apart, lighter
// where a start reaches its root in few iterations; black, dark grey, dark
// red, dark blue and dark brown for the failures, far from every root colour. Everything that is
// not data takes the desktop's palette (see PlotPainter).

#include <QColor>
#include <QImage>
#include <vector>

#include "plane/BasinMap.h"

namespace plot {

inline const QColor kLimitColour{0, 0, 0};         // the iteration limit ran out
inline const QColor kSingularColour{80, 80, 80};   // the Jacobian was singular
inline const QColor kFloatErrorColour{110, 0, 30}; // a floating-point error
inline const QColor kLineSearchColour{40, 40, 110};  // the line search accepted no step
inline const QColor kBroydenColour{70, 50, 20};      // Broyden's denominator vanished
// Solved by the tolerance, but the end point polishes to no root: light
// grey, neither a root's hue nor a failure's darkness.
inline const QColor kStrayColour{190, 190, 190};

// The colour of root `index` (0-based; up to 16 are told apart): the seven
// Okabe-Ito colours other than black, then the same seven darker (never as
// dark as the failure colours), then lighter.
QColor RootColour(int index);

// A solved cell's colour: the root's colour, mixed towards white the fewer
// iterations it took out of `limit`.
QColor SolvedColour(int root, int iterations, int limit);

// The colour of one cell of a map.
QRgb CellColour(const plane::BasinCell& cell, int limit);

// The map as an image, row 0 of the map (the lowest v) at the bottom. Root
// k of the map takes the colour of root number rootNumbers[k] (from 1), the
// case's numbering; without numbers, its own.
QImage BasinImage(const plane::BasinMap& map, const std::vector<int>& rootNumbers = {});

}  // namespace plot
