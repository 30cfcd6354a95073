#pragma once
// A slow, plain reading of the quadratic evaluator, the Gauss-Jordan
// inversion and the Newton-Raphson loop, kept with the tests as the yardstick
// for every faster path. It is written for being read, not run often: arrays
// indexed from 1 as in the documents, every operation done on its own, and
// the floating-point flags looked at after each, so that an error stops the
// solve at the very operation that raised it.

#include <string>
#include <vector>

struct ReferenceSystem {
  int n = 1;  // 1 to 4
  long double quad[5][5] = {};  // [equation][unknown], from 1
  long double lin[5][5] = {};
  long double cons[5] = {};
  // cross[i][j][k], j < k: the coefficient of X_j * X_k in equation i.
  long double cross[5][5][5] = {};
};

struct ReferenceOutcome {
  bool raised = false;      // a floating-point error ended the solve
  std::string error;        // its text ("Floating point overflow" ...)
  bool solved = false;      // the result, when it returned
  int iterations = 0;       // begun: on return, or up to the error
  long double x[5] = {};    // the point reached, from 1
  std::vector<std::string> trace;     // with a trace
  std::vector<std::string> messages;  // the message boxes, in order
};

ReferenceOutcome ReferenceSolve(const ReferenceSystem& system, const long double (&start)[5], int maxIter,
                                long double tol, bool traced);
