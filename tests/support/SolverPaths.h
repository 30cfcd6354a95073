#pragma once
// The differential check of the solver: one case run through the plain
// reference and through every path of the program that solves the quadratic
// system (NewtonMulti with and without a trace, the fast untraced solve, the
// quiet solve on a snapshot and on a prepared one, each also with a
// control), and what they must agree on.

#include <cstdint>
#include <string>

#include "numeric/SolveMethod.h"

struct SolverCase {
  int n = 1;                          // 1 to 4
  long double quad[4][4] = {};        // coefficients, from 0
  long double lin[4][4] = {};
  long double cons[4] = {};
  long double cross[4][6] = {};       // by pair XY, XZ, XW, YZ, YW, ZW
  long double start[4] = {};
  int maxIter = 10;
  long double tol = 0.0001L;
  bool traced = false;
  bool withControl = false;           // also run with a SolveControl
  unsigned raiseBefore = 0;           // flags raised before each call: 1 x87, 2 SSE
  // Beside Newton's paths, those of this method (none for Newton), whose
  // fast path must agree with its general one, bit for bit.
  SolveMethod method;
};

// The source of a case's choices: a seeded generator in the test, the
// fuzzer's bytes in the fuzz target.
class CaseChoices {
 public:
  virtual ~CaseChoices() = default;
  virtual std::uint64_t Next() = 0;
  // 0 to n - 1.
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
};

// A case from the families the check covers: one to four unknowns; whole,
// decimal, zero, huge (1e4000) and extreme coefficients; starts among them
// 0, -0 and 1e2466; tolerances 1e-4, 0, -1, 1e-30 and 1e4000; limits -5 to
// 200; now and then flags raised before the call, a control, a trace; one
// of the four methods, damped Newton with factors 1, 1/2, 2^-64, drawn ones
// and ones it refuses (0, -1/2, 2, NaN).
SolverCase DrawSolverCase(CaseChoices& choices);

// A case from the edges of the fast path's forms, with the same limits,
// tolerances and ways of calling: coefficients and starts that are doubles at
// the ends of a double's range (2^1023, 2^-1022, DBL_MAX, 2^512), values just
// beyond it (2^1024, subnormal doubles, a 54th significant bit), and the ends
// of the extended range (2^16383, 2^8192, subnormals), of either sign.
SolverCase DrawEdgeSolverCase(CaseChoices& choices);

// The two families above with cross terms drawn too, from the same sources,
// on systems of two to four unknowns.
SolverCase DrawCrossSolverCase(CaseChoices& choices);
SolverCase DrawEdgeCrossSolverCase(CaseChoices& choices);

// Line searches that halve far: small whole and half coefficients and
// starts a hair from 0, +-1/2 and +-1, where such systems' Jacobians are
// often singular, so that the step overshoots by many powers of two; now and
// then scaled to the ends of the range where the fast search passes over
// trials without evaluating them.
SolverCase DrawHalvingSolverCase(CaseChoices& choices);

// Empty when every path agrees with the reference on the return value, the
// iterations, the bytes of X, the error text, the message boxes in their
// order and (traced) the trace, and every path of the case's method agrees
// with its general path on the outcome, the iterations, the error and the
// bytes of X (damped Newton at lambda = 1 with the reference too); otherwise
// what differs.
std::string CompareSolverPaths(const SolverCase& c);

// The case as text, for a report.
std::string DescribeSolverCase(const SolverCase& c);
