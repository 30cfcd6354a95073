#pragma once
// How a solve ended: the one answer that the iteration core gives and that
// the records, the quiet solve, the map's cells, the command line and the
// report all read.

#include <cstdint>

// Every switch over the outcomes names each one, so that an ending added
// here is handled wherever a solve is read. An ending is listed only once a
// method gives it: one that no solver gives would be a case no test reaches.
enum class SolveOutcome : std::uint8_t {
  Solved,        // every residual within the tolerance
  LimitReached,  // the iteration limit ran out first
  Singular,      // the Jacobian could not be inverted ("Jacobian invverse calc failed")
  FloatError,    // a floating-point error ended the solve
  Stopped,       // the solve was asked to end before its next iteration
  LineSearchFailed,  // no step length of the line search lowered |F|^2 enough
  BroydenVanished,   // the denominator of Broyden's update vanished
};

// What the iteration core returns beside the point: the outcome and the
// iterations begun. The count is kept up to date as the solve goes, so that
// it still holds the iteration in which an error was thrown.
struct NewtonRun {
  SolveOutcome outcome = SolveOutcome::LimitReached;
  int iterations = 0;
};
