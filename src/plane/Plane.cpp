#include "plane/Plane.h"

namespace plane {

PlaneSlice NormalizedSlice(PlaneSlice slice) {
  slice.n = slice.n < 1 ? 1 : (slice.n > kMaxVars ? kMaxVars : slice.n);
  if (slice.n == 1) {
    slice.uAxis = 1;
    slice.vAxis = 1;
    return slice;
  }
  const auto valid = [&](int axis) { return axis >= 1 && axis <= slice.n; };
  // One bad axis resets both: with n = 3, axes (3, 3) become (1, 2).
  if (!valid(slice.uAxis) || !valid(slice.vAxis) || slice.uAxis == slice.vAxis) {
    slice.uAxis = 1;
    slice.vAxis = 2;
  }
  return slice;
}

// Over [-4, 4] with 8 cells, cell 0 gives -4 + 8 * 1 / 16 = -3.5.
long double CellCentre(long double min, long double max, int count, int i) {
  // One rounding for the offset and one for the sum: exact for dyadic data.
  return min + ((max - min) * static_cast<long double>(2 * static_cast<long long>(i) + 1)) /
                   static_cast<long double>(2 * static_cast<long long>(count));
}

TVector SlicePoint(const PlaneSlice& slice, long double u, long double v) {
  TVector x = slice.point;
  x[slice.uAxis] = u;
  // For n = 1 both normalized axes are 1, so writing v would overwrite u.
  if (slice.n > 1) x[slice.vAxis] = v;
  return x;
}

IterationRecords RecordSnapshotIterations(const QuadraticSnapshot& system, const TVector& start, int maxIter,
                                          long double tol, SolveControl* control) {
  return RecordIterations(
      system.n, maxIter, start, tol,
      [&system](int, const TVector& X, TVector& F, TMatrix& J) { ::EvaluateSnapshot(system, X, F, J); }, control);
}

IterationRecords RecordSnapshotIterations(const QuadraticSnapshot& system, const SolveMethod& method,
                                          const TVector& start, int maxIter, long double tol, SolveControl* control) {
  return RecordIterations(
      system.n, maxIter, start, tol, method,
      [&system](int, const TVector& X, TVector& F, TMatrix& J) { ::EvaluateSnapshot(system, X, F, J); },
      [&system](int, const TVector& X, TVector& F) { ::SnapshotResiduals(system, X, F); }, control);
}

}  // namespace plane
