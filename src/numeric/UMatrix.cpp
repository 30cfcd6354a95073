#include "numeric/UMatrix.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace {

// The reduction, with the working matrix and the result in local arrays of
// Cap x Cap. For the sizes the program solves (up to 4) the size is a
// compile-time constant and every loop is unrolled, so that the compiler can
// keep elements in registers: on x86-64 an extended real written to memory
// and read straight back waits for the store, which for small systems costs
// more than the arithmetic itself. Larger sizes take the same code with the
// size known only at run time.
//
// Only columns i+1..N-1 of the working matrix take part in the reduction for
// pivot column i: its columns left of the pivot are never read again, and its
// pivot becomes exactly 1 (p / p for a usable pivot p), so neither is
// computed, and each factor -W[j][i] / 1 is -W[j][i]. The result's rows take
// part whole.
template <int Cap, bool kStep, class Size>
std::uint8_t Reduce(Size size, const TMatrix& A, TMatrix* Result, const TVector* V, TVector* Step, TVector* X) {
  const int N = size;
  long double W[Cap][Cap];
  long double R[Cap][Cap];
#pragma GCC unroll 4
  for (int r = 0; r < N; ++r)
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c) {
      W[r][c] = A.e[r][c];
      R[r][c] = r == c ? 1.0L : 0.0L;
    }

  std::uint8_t error = kInverted;
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) {
    if (std::fabs(W[i][i]) < kPivotThreshold) {
      // FindPivotRow: the first row below with an element greater than the
      // threshold, not the largest; rows above are never candidates.
      bool found = false;
#pragma GCC unroll 4
      for (int k = i + 1; k < N; ++k) {
        if (!found && std::fabs(W[k][i]) > kPivotThreshold) {
          found = true;
#pragma GCC unroll 4
          for (int m = 0; m < N; ++m) {
            std::swap(W[i][m], W[k][m]);
            std::swap(R[i][m], R[k][m]);
          }
        }
      }
      if (!found) {
        error = kSingular;
        break;
      }
    }

    // DivideRow: a true division each time, by the pivot read before the first.
    const long double p = W[i][i];
#pragma GCC unroll 4
    for (int m = i + 1; m < N; ++m) W[i][m] = W[i][m] / p;
#pragma GCC unroll 4
    for (int m = 0; m < N; ++m) R[i][m] = R[i][m] / p;

    // AddScaledRow into every other row whose element is above the threshold;
    // a smaller one stays where it is.
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      if (j == i || !(std::fabs(W[j][i]) > kPivotThreshold)) continue;
      const long double f = -W[j][i];
#pragma GCC unroll 4
      for (int m = i + 1; m < N; ++m) W[j][m] = f * W[i][m] + W[j][m];
#pragma GCC unroll 4
      for (int m = 0; m < N; ++m) R[j][m] = f * R[i][m] + R[j][m];
    }
  }

  if (Result != nullptr) {
#pragma GCC unroll 4
    for (int r = 0; r < N; ++r)
#pragma GCC unroll 4
      for (int c = 0; c < N; ++c) Result->e[r][c] = R[r][c];
  }

  if constexpr (kStep) {
    if (error == kInverted) {
#pragma GCC unroll 4
      for (int r = 0; r < N; ++r) {
        long double sum = 0;
#pragma GCC unroll 4
        for (int m = 0; m < N; ++m) sum = R[r][m] * -V->e[m] + sum;
        if (Step != nullptr) Step->e[r] = sum;
        if (X != nullptr) X->e[r] = X->e[r] + sum;
      }
    }
  }
  return error;
}

template <bool kStep>
std::uint8_t Dispatch(int N, const TMatrix& A, TMatrix* Result, const TVector* V, TVector* Step, TVector* X) {
  switch (N) {
    case 1: {
      if (Result != nullptr) Result->e[0][0] = 1;
      if (std::fabs(A.e[0][0]) < kPivotThreshold) return kSingular;
      const long double inverse = 1.0L / A.e[0][0];
      if (Result != nullptr) Result->e[0][0] = inverse;
      if constexpr (kStep) {
        const long double step = inverse * -V->e[0] + 0.0L;
        if (Step != nullptr) Step->e[0] = step;
        if (X != nullptr) X->e[0] = X->e[0] + step;
      }
      return kInverted;
    }
    case 2: return Reduce<2, kStep>(std::integral_constant<int, 2>{}, A, Result, V, Step, X);
    case 3: return Reduce<3, kStep>(std::integral_constant<int, 3>{}, A, Result, V, Step, X);
    case 4: return Reduce<4, kStep>(std::integral_constant<int, 4>{}, A, Result, V, Step, X);
  }
  assert(N >= 1 && N <= kMaxDim);
  return Reduce<kMaxDim, kStep>(N, A, Result, V, Step, X);
}

}  // namespace

std::uint8_t InvertLeadingBlock(int N, const TMatrix& A, TMatrix& Result) {
  return Dispatch<false>(N, A, &Result, nullptr, nullptr, nullptr);
}

std::uint8_t InvertAndStep(int N, const TMatrix& A, const TVector& V, TMatrix* Result, TVector* Step,
                           TVector* X) {
  return Dispatch<true>(N, A, Result, &V, Step, X);
}

void InvertMatrix(int N, const TMatrix& A, TMatrix& Result, std::uint8_t& Error) {
  assert(N <= kMaxDim);
  Error = kInverted;
  if (N < 1) {
    Error = kBadSize;
    return;
  }
  // The reduction reads the caller's matrix whole before it writes the
  // result, but clearing the result first would wipe A if both are one.
  if (&A == &Result) {
    const TMatrix source = A;
    Result = TMatrix{};
    Error = InvertLeadingBlock(N, source, Result);
  } else {
    Result = TMatrix{};
    Error = InvertLeadingBlock(N, A, Result);
  }
}
