#pragma once
// What a Solve reads from the main window, as one value: the boxes' texts,
// the system as the model holds it, and the case's caption. The main window
// hands it to whoever follows the case whenever any of it changes.

#include <optional>
#include <string>
#include <vector>

#include "model/QuietSolve.h"
#include "model/SolveReport.h"

struct CaseInputs {
  int n = 1;                 // the variable count in use
  std::string start[4];      // the X, Y, Z and W boxes, hidden or not
  std::string maxIter;       // the iteration limit box
  std::string tolerance;     // the residual tolerance box
  bool trace = false;        // "Show intermediate results"
  QuadraticSnapshot system;  // equations 1 to n
  // The case's file name and description, then "Eq i: " and each equation.
  std::vector<std::string> caption;

  // The boxes as Solve reads them; valid while this value lives.
  SolveSetup Setup() const { return {n, {start[0], start[1], start[2], start[3]}, maxIter, tolerance, trace}; }
};

// A new start point, by variable (1 to 4): the coordinates to set; the
// others keep theirs.
struct StartPointChange {
  std::optional<long double> coordinate[4];
};
