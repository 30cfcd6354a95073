#include "numeric/UMatrix.h"

#include <cmath>
#include <utility>

namespace {

using Row = long double[kMaxDim];

// Only columns 1..N of a row take part; beyond them the working matrix is
// private and the result holds zeros, so leaving them alone is unobservable.

void DivideRow(int N, Row& row, long double divisor) {
  for (int m = 0; m < N; ++m) row[m] = row[m] / divisor;
}

void SwapRows(int N, Row& a, Row& b) {
  for (int m = 0; m < N; ++m) std::swap(a[m], b[m]);
}

void AddScaledRow(int N, const Row& source, Row& target, long double factor) {
  for (int m = 0; m < N; ++m) target[m] = factor * source[m] + target[m];
}

// Looks below row i (0-based) for the first row whose element in column i is
// greater than the threshold, and exchanges it with row i in both matrices.
bool FindPivotRow(int N, int i, Row* W, Row* R) {
  for (int k = i + 1; k < N; ++k) {
    if (std::fabs(W[k][i]) > kPivotThreshold) {
      SwapRows(N, W[i], W[k]);
      SwapRows(N, R[i], R[k]);
      return true;
    }
  }
  return false;
}

}  // namespace

std::uint8_t InvertLeadingBlock(int N, const TMatrix& A, TMatrix& Result) {
  assert(N >= 1 && N <= kMaxDim);
  Row* R = Result.e;
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) R[r][c] = (r == c) ? 1.0L : 0.0L;

  if (N == 1) {
    if (std::fabs(A.e[0][0]) < kPivotThreshold) return kSingular;
    R[0][0] = 1.0L / A.e[0][0];
    return kInverted;
  }

  // The working copy holds just the block that takes part; no need to clear
  // or copy what no step reads.
  Row W[kMaxDim];
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) W[r][c] = A.e[r][c];

  for (int i = 0; i < N; ++i) {
    if (std::fabs(W[i][i]) < kPivotThreshold && !FindPivotRow(N, i, W, R)) return kSingular;

    const long double p = W[i][i];
    DivideRow(N, W[i], p);
    DivideRow(N, R[i], p);

    for (int j = 0; j < N; ++j) {
      if (j == i || !(std::fabs(W[j][i]) > kPivotThreshold)) continue;
      const long double f = -W[j][i] / W[i][i];
      AddScaledRow(N, W[i], W[j], f);
      AddScaledRow(N, R[i], R[j], f);
    }
  }
  return kInverted;
}

void InvertMatrix(int N, const TMatrix& A, TMatrix& Result, std::uint8_t& Error) {
  assert(N <= kMaxDim);
  Error = kInverted;
  if (N < 1) {
    Error = kBadSize;
    return;
  }
  // A may be Result itself; the reduction must read the caller's matrix.
  const TMatrix source = A;
  Result = TMatrix{};
  Error = InvertLeadingBlock(N, source, Result);
}
