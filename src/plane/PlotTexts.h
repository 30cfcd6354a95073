#pragma once
// The plot window's texts as plain strings: the label between the step
// buttons, the step panel and the status line under the pointer. The window
// only shows them.

#include <string>
#include <vector>

#include "model/QuietSolve.h"
#include "numeric/IterationRecords.h"
#include "plane/Plane.h"

namespace plane {

// Six significant digits in the general form ("0.000123457", "1e+06");
// beyond a double's range, in the trace's scientific form ("1E4000",
// "-2.5E-4000") from the extended value itself.
std::string ShortNumber(long double value);

// "(1.5175, 1.3028)": entries 1 to n at the solution line's decimals.
std::string PointText(const TVector& X, int n, int decimals);

// What the step mode shows: on or off, and the iteration on show (0 the start).
struct StepView {
  bool on = false;
  int step = 0;
};

// "Start", "Iteration 2 of 5", or outside the step mode "5 iterations".
std::string StepLabel(const IterationRecords& records, StepView view);

// The observed order of iteration `step` (from 1) as the step panel gives
// it: only where max |F_i| shrinks over the iterations before and after,
// else why there is none.
std::string OrderLine(const std::vector<ConvergenceFigure>& figures, int step);

// The step panel: the numbers of the iteration on show as the trace writes
// them, its convergence figures and how the solve ends; outside the step
// mode, how the solve from the start ends.
std::vector<std::string> StepPanelLines(const IterationRecords& records,
                                        const std::vector<ConvergenceFigure>& figures, StepView view,
                                        long double tolerance);

// The case under the pointer, as the status line reads it.
struct PointerCase {
  QuadraticSnapshot system;
  PlaneSlice slice;
  int maxIter = 0;
  long double tol = 0;
  // The roots found so far; their index plus one is their number.
  const std::vector<TVector>* knownRoots = nullptr;
};

// The status line at the point (u, v) of the slice (already rounded to the
// pixel a click there would set): the coordinates, the residuals, det J
// (", singular here" where it is 0), and what Solve (or the map's method)
// does from there.
std::string PointerStatus(const PointerCase& c, double u, double v, const SolveMethod& method = {});

}  // namespace plane
