#pragma once
// The plane of the picture: two of the N variables as axes over a rectangle,
// the other variables fixed (for N = 1, X alone on a line). For N = 2 it is
// the X-Y plane; for N = 3 and 4 a slice through the fixed values.

#include "model/QuietSolve.h"
#include "numeric/IterationRecords.h"
#include "numeric/UMatrix.h"

namespace plane {

// The rectangle [umin, umax] x [vmin, vmax] of the two axis variables. For
// N = 1 the v range is only the height of the picture (the values of f).
struct PlaneRect {
  long double umin = -4, umax = 4;
  long double vmin = -4, vmax = 4;
};

// Which variables are the axes, and the values of all variables: entries
// 1 .. n of `point`; the axis entries are overwritten at each cell.
struct PlaneSlice {
  int n = 2;       // 1 to 4
  int uAxis = 1;   // the horizontal variable, 1 .. n
  int vAxis = 2;   // the vertical variable, 1 .. n, not uAxis; unused for n = 1
  TVector point;   // the start point: the fixed variables' values
};

// A slice whose axes are valid for its n: n brought into 1 .. 4, uAxis and
// vAxis into 1 .. n and distinct (defaults X and Y); for n = 1, uAxis 1.
PlaneSlice NormalizedSlice(PlaneSlice slice);

// The centre of cell i (0 .. count - 1) of `count` cells over [min, max]:
// min + (i + 1/2) (max - min) / count, computed so that with power-of-two
// counts and dyadic ends every centre is exact.
long double CellCentre(long double min, long double max, int count, int i);

// The full point of the slice at axis values (u, v).
TVector SlicePoint(const PlaneSlice& slice, long double u, long double v);

// The records of one solve of the snapshot's system from `start`: what the
// step mode and the convergence plot show. Thread-safe.
IterationRecords RecordSnapshotIterations(const QuadraticSnapshot& system, const TVector& start, int maxIter,
                                          long double tol, SolveControl* control = nullptr);
// The same by `method`.
IterationRecords RecordSnapshotIterations(const QuadraticSnapshot& system, const SolveMethod& method,
                                          const TVector& start, int maxIter, long double tol,
                                          SolveControl* control = nullptr);


}  // namespace plane
