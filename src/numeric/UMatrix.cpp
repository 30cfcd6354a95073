/*
 * Inverts the leading block of a matrix and, on request, forms the Newton step with it. The public
 * functions go through Dispatch, which solves size 1 directly, passes sizes 2 to 4 to the shared
 * reduction as compile-time constants, and passes larger ones as a run-time value.
 */
#include "numeric/UMatrix.h"

#include <cmath>
#include <type_traits>

#include "numeric/GaussJordan.h"

namespace {

template <int Cap, bool kStep, class Size>
std::uint8_t Reduce(Size size, const TMatrix& A, TMatrix* Result, const TVector* V, TVector* Step) {
  return gauss_jordan::Reduce<Cap, kStep>(size, A.e, Result != nullptr ? Result->e : nullptr,
                                          V != nullptr ? V->e : nullptr, Step != nullptr ? Step->e : nullptr);
}

template <bool kStep>
std::uint8_t Dispatch(int N, const TMatrix& A, TMatrix* Result, const TVector* V, TVector* Step) {
  switch (N) {
    case 1: {
      // Written before the pivot test, so a singular 1 x 1 block leaves 1 in Result, not the
      // caller's old value.
      if (Result != nullptr) Result->e[0][0] = 1;
      if (std::fabs(A.e[0][0]) < kPivotThreshold) return kSingular;
      const long double inverse = 1.0L / A.e[0][0];
      if (Result != nullptr) Result->e[0][0] = inverse;
      if constexpr (kStep) {
        // Adding zero matches a sum started from zero: with V = 0 and a positive inverse the
        // product is -0, and the addition makes it +0.
        const long double step = inverse * -V->e[0] + 0.0L;
        if (Step != nullptr) Step->e[0] = step;
      }
      return kInverted;
    }
    case 2: return Reduce<2, kStep>(std::integral_constant<int, 2>{}, A, Result, V, Step);
    case 3: return Reduce<3, kStep>(std::integral_constant<int, 3>{}, A, Result, V, Step);
    case 4: return Reduce<4, kStep>(std::integral_constant<int, 4>{}, A, Result, V, Step);
  }
  assert(N >= 1 && N <= kMaxDim);
  return Reduce<kMaxDim, kStep>(N, A, Result, V, Step);
}

}  // namespace

std::uint8_t InvertLeadingBlock(int N, const TMatrix& A, TMatrix& Result) {
  // With kStep false the size 1 case compiles without its step, so the null V is not dereferenced
  // there.
  return Dispatch<false>(N, A, &Result, nullptr, nullptr);
}

std::uint8_t InvertAndStep(int N, const TMatrix& A, const TVector& V, TMatrix* Result, TVector* Step) {
  return Dispatch<true>(N, A, Result, &V, Step);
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
