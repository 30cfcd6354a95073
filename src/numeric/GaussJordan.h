#pragma once
// The Gauss-Jordan reduction of InvertMatrix as inline templates, so that the
// out-of-line inversion and the solver's fast path run the very same
// arithmetic. Only InvertMatrix's callers should need more than UMatrix.h.

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "numeric/UMatrix.h"
#include "rtl/FloatErrors.h"

namespace gauss_jordan {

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
//
// A is a pointer to rows (TMatrix::e, or a local N x N array); Result is one
// too, or nullptr when the inverse is not wanted. V and Step are the leading
// elements of vectors, as for InvertAndStep.
//
// With kWithoutExchange, for a fixed N of 2 or more, the common case that no
// pivot needs the search is reduced with less work and the same values, bit
// for bit; at the first pivot below the threshold the reduction returns
// kSingular having decided nothing, and the caller runs it again without
// the mode. Without an exchange, the rows from the pivot's down keep the
// identity in the columns right of the pivot until they become the pivot
// row: the pivot row there holds +0, which the division by p makes a zero
// of p's sign, and f * (that zero) + (1 or +0) gives back 1 or +0 exactly.
// So those entries of the result are not computed at all, the pivot row's
// own are the one zero +0 * p (exactly +0 / p for the finite, non-zero p
// that passed the test), and its diagonal entry, still exactly 1, becomes
// 1 / p. Every operation on the working matrix is the same in both modes.
template <int Cap, bool kStep, bool kWithoutExchange, class Size, class Rows, class ResultRows>
[[gnu::always_inline]] inline std::uint8_t ReduceInline(Size size, Rows A, ResultRows Result, const long double* V,
                                                        long double* Step) {
  static_assert(!kWithoutExchange || (Cap >= 2 && Cap <= 4));
  const int N = size;
  long double W[Cap][Cap];
  long double R[Cap][Cap];
#pragma GCC unroll 4
  for (int r = 0; r < N; ++r)
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c) {
      W[r][c] = A[r][c];
      R[r][c] = r == c ? 1.0L : 0.0L;
    }

  std::uint8_t error = kInverted;
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) {
    if (std::fabs(W[i][i]) < kPivotThreshold) {
      if constexpr (kWithoutExchange) return kSingular;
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
        // Nothing computed so far may be left undone on this way out: the
        // caller's flag check must see what it raised.
#pragma GCC unroll 4
        for (int r = 0; r < N; ++r)
#pragma GCC unroll 4
          for (int c = 0; c < N; ++c) {
            rtl::ComputedBeforeCheck(W[r][c]);
            rtl::ComputedBeforeCheck(R[r][c]);
          }
        error = kSingular;
        break;
      }
    }

    // DivideRow: a true division each time, by the pivot read before the first.
    const long double p = W[i][i];
#pragma GCC unroll 4
    for (int m = i + 1; m < N; ++m) W[i][m] = W[i][m] / p;
    if constexpr (kWithoutExchange) {
#pragma GCC unroll 4
      for (int m = 0; m < i; ++m) R[i][m] = R[i][m] / p;
      R[i][i] = 1.0L / p;
      if (i + 1 < N) {
        const long double zero = 0.0L * p;
#pragma GCC unroll 4
        for (int m = i + 1; m < N; ++m) R[i][m] = zero;
      }
    } else {
#pragma GCC unroll 4
      for (int m = 0; m < N; ++m) R[i][m] = R[i][m] / p;
    }

    // AddScaledRow into every other row whose element is above the threshold;
    // a smaller one stays where it is.
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      if (j == i || !(std::fabs(W[j][i]) > kPivotThreshold)) continue;
      const long double f = -W[j][i];
#pragma GCC unroll 4
      for (int m = i + 1; m < N; ++m) W[j][m] = f * W[i][m] + W[j][m];
      const int last = kWithoutExchange && j >= i ? i : N - 1;
#pragma GCC unroll 4
      for (int m = 0; m <= last; ++m) R[j][m] = f * R[i][m] + R[j][m];
    }
  }

  if constexpr (!std::is_same_v<ResultRows, std::nullptr_t>) {
    if (Result != nullptr) {
#pragma GCC unroll 4
      for (int r = 0; r < N; ++r)
#pragma GCC unroll 4
        for (int c = 0; c < N; ++c) Result[r][c] = R[r][c];
    }
  }

  if constexpr (kStep) {
    if (error == kInverted) {
#pragma GCC unroll 4
      for (int r = 0; r < N; ++r) {
        long double sum = 0;
#pragma GCC unroll 4
        for (int m = 0; m < N; ++m) sum = R[r][m] * -V[m] + sum;
        if (Step != nullptr) Step[r] = sum;
      }
    }
  }
  return error;
}

// The reduction with every exchange it may need, left to the compiler to
// inline or not: only the fast path's common case must be inlined.
template <int Cap, bool kStep, class Size, class Rows, class ResultRows>
inline std::uint8_t Reduce(Size size, Rows A, ResultRows Result, const long double* V, long double* Step) {
  return ReduceInline<Cap, kStep, false>(size, A, Result, V, Step);
}

// The inverse of A into R as InvertAndStep computes it, for a fixed N of 1
// to 4; R is meaningful only when the result is kInverted.
template <int N>
[[gnu::always_inline]] inline std::uint8_t InvertFixed(const long double (&A)[N][N], long double (&R)[N][N]) {
  if constexpr (N == 1) {
    if (std::fabs(A[0][0]) < kPivotThreshold) return kSingular;
    R[0][0] = 1.0L / A[0][0];
    return kInverted;
  } else {
    if (ReduceInline<N, false, true>(std::integral_constant<int, N>{}, A, R, nullptr, nullptr) == kInverted)
      return kInverted;
    return Reduce<N, false>(std::integral_constant<int, N>{}, A, R, nullptr, nullptr);
  }
}

// The step R * -V of InvertAndStep: each component summed from zero in
// increasing column order. Every method forms its step from its inverse so.
template <class Rows, class Vector, class Out>
[[gnu::always_inline]] inline void StepFrom(int n, const Rows& R, const Vector& V, Out& step) {
#pragma GCC unroll 4
  for (int r = 0; r < n; ++r) {
    long double sum = 0;
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) sum = R[r][m] * -V[m] + sum;
    step[r] = sum;
  }
}

template <int N>
[[gnu::always_inline]] inline void StepFixed(const long double (&R)[N][N], const long double (&V)[N],
                                             long double (&step)[N]) {
  StepFrom(N, R, V, step);
}

}  // namespace gauss_jordan
