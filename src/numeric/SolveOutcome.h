#pragma once
// How a solve ended: the one answer that the iteration core gives and that
// the records, the quiet solve, the map's cells, the command line and the
// report all read.

#include <cstdint>

// The methods to come will add their own endings here (an end point that met
// the tolerance but lies far from a root, a line search that found no
// descent, a Broyden update with a vanishing denominator). They are not
// listed before they exist: every switch over the outcomes names each one,
// and an outcome no solver gives would only be a case that no test reaches.
enum class SolveOutcome : std::uint8_t {
  Solved,        // every residual within the tolerance
  LimitReached,  // the iteration limit ran out first
  Singular,      // the Jacobian could not be inverted ("Jacobian invverse calc failed")
  FloatError,    // a floating-point error ended the solve
  Stopped,       // the solve was asked to end before its next iteration
};

// What the iteration core returns beside the point: the outcome and the
// iterations begun. The count is kept up to date as the solve goes, so that
// it still holds the iteration in which an error was thrown.
struct NewtonRun {
  SolveOutcome outcome = SolveOutcome::LimitReached;
  int iterations = 0;
};
