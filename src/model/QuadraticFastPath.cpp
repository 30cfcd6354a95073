#include "model/QuadraticFastPath.h"

#include <cstring>
#include <type_traits>

#include "model/QuadraticKernel2.h"
#include "numeric/MethodsFast.h"
#include "numeric/NewtonFast.h"
#include "rtl/FloatErrors.h"

// Every function here runs between the first and the last look at the x87
// flags, so none may do SSE arithmetic or call out; the build checks both.
// The helpers that the prepared path shares are inlined, as they were when
// the solve per call was their one caller: it is measurably quicker so.

namespace {

constexpr FastResult kDeclined{SolveOutcome::LimitReached, 0, true, false};
constexpr FastResult kFlagged{SolveOutcome::LimitReached, 0, false, true};

// The fields of an extended real, read from its bytes so that no
// floating-point instruction touches it.
struct ExtendedBits {
  std::uint64_t significand;
  unsigned exponent;  // biased, 15 bits
  bool negative;
};

[[gnu::always_inline]] inline ExtendedBits BitsOf(const long double* value) {
  ExtendedBits bits;
  unsigned char bytes[10];
  std::memcpy(bytes, value, sizeof bytes);
  std::memcpy(&bits.significand, bytes, 8);
  const unsigned top = bytes[8] | (static_cast<unsigned>(bytes[9]) << 8);
  bits.exponent = top & 0x7FFF;
  bits.negative = (top & 0x8000) != 0;
  return bits;
}

// Zero, a denormal or a normal number: no infinity, NaN or encoding the
// x87 unit would reject as invalid.
[[gnu::always_inline]] inline bool IsPlainFinite(const long double* value) {
  const ExtendedBits bits = BitsOf(value);
  const bool integerBit = (bits.significand >> 63) != 0;
  if (bits.exponent == 0x7FFF) return false;
  return bits.exponent == 0 ? !integerBit : integerBit;
}

constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

// The value as a double when it is exactly one (zero or a normal double),
// decided from its bits. A double operand gives an x87 multiplication or
// addition the same result as the extended value it equals, and is cheaper to
// load. Without branches: a system's coefficients are all looked at anyway.
[[gnu::always_inline]] inline bool ExactDouble(const long double* value, double& out) {
  const ExtendedBits bits = BitsOf(value);
  const bool zero = bits.exponent == 0 && bits.significand == 0;
  const std::int64_t exponent = static_cast<std::int64_t>(bits.exponent) - kExtendedBias + kDoubleBias;
  const bool normal = (exponent >= 1) & (exponent <= 2 * kDoubleBias) & ((bits.significand & 0x7FF) == 0) &
                      ((bits.significand >> 63) != 0);
  std::uint64_t result = static_cast<std::uint64_t>(bits.negative) << 63;
  if (!zero)
    result |= (static_cast<std::uint64_t>(exponent) << 52) | ((bits.significand >> 11) & ((std::uint64_t{1} << 52) - 1));
  std::memcpy(&out, &result, sizeof out);
  return zero | normal;
}

// Twice a double that ExactDouble produced, when that is a double too: the
// exponent one higher, or the zero itself.
[[gnu::always_inline]] inline bool TwiceExact(double value, double& out) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  if (exponent != 0) bits += std::uint64_t{1} << 52;
  std::memcpy(&out, &bits, sizeof out);
  return exponent < 0x7FE;
}

// Whether a cross coefficient of the first n unknowns' pairs is not zero,
// from its bits: -0 is zero, as the general path's comparison has it.
[[gnu::always_inline]] inline bool AnyCross(int n, const QuadraticRows& s) {
  if (s.cross == nullptr) return false;
  for (int i = 0; i < n; ++i)
    for (int p = 0; p < kCrossPairs; ++p) {
      const ExtendedBits bits = BitsOf(s.cross + i * kCrossPairs + p);
      if (CrossPairUsed(n, p) && (bits.exponent != 0 || bits.significand != 0)) return true;
    }
  return false;
}

template <int N>
[[gnu::always_inline]] inline bool AsDoubles(const QuadraticRows& s, bool cross, FastQuadratics<N, double>& system) {
  bool exact = true;
  if (cross)
    for (int i = 0; i < N; ++i)
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(N, p)) exact &= ExactDouble(s.cross + i * kCrossPairs + p, system.cross[i][p]);
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) {
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      const int at = i * s.stride + j;
      exact &= ExactDouble(s.quad + at, system.quad[i][j]);
      exact &= TwiceExact(system.quad[i][j], system.twice[i][j]);
      exact &= ExactDouble(s.lin + at, system.lin[i][j]);
    }
    exact &= ExactDouble(s.cons + i, system.cons[i]);
  }
  return exact;
}

template <int N>
[[gnu::always_inline]] inline void AsExtended(const QuadraticRows& s, bool cross,
                                              FastQuadratics<N, long double>& system) {
  for (int i = 0; i < N; ++i) {
    if (cross)
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(N, p)) system.cross[i][p] = s.cross[i * kCrossPairs + p];
    for (int j = 0; j < N; ++j) {
      const int at = i * s.stride + j;
      system.quad[i][j] = s.quad[at];
      system.twice[i][j] = s.quad[at] * 2;
      system.lin[i][j] = s.lin[at];
    }
    system.cons[i] = s.cons[i];
  }
}

[[gnu::always_inline]] inline bool CoefficientsPlainFinite(int n, const QuadraticRows& s, bool cross) {
  for (int i = 0; i < n; ++i) {
    if (!IsPlainFinite(s.cons + i)) return false;
    if (cross)
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(n, p) && !IsPlainFinite(s.cross + i * kCrossPairs + p)) return false;
    for (int j = 0; j < n; ++j)
      if (!IsPlainFinite(s.quad + i * s.stride + j) || !IsPlainFinite(s.lin + i * s.stride + j)) return false;
  }
  return true;
}

[[gnu::always_inline]] inline bool StartPlainFinite(int n, const long double* start, const long double* tol) {
  if (!IsPlainFinite(tol)) return false;
  for (int i = 0; i < n; ++i)
    if (!IsPlainFinite(start + i)) return false;
  return true;
}

// The solve on a system, with the kernel written by hand where there is one
// (unless kKernel is false). The kernel knows no cross terms: a system with
// them takes the compiler's code.
template <int N, class C, bool kKernel = true, bool kCross = false>
[[gnu::always_inline]] inline NewtonRun Loop(const FastQuadratics<N, C>& system, long double (&x)[N], int maxIter,
                                             long double tol, SolveControl* control) {
  if constexpr (kCross)
    return fast_newton::Solve<N>(FastQuadraticsWithCross<N, C>{system}, x, maxIter, tol, control);
  else if constexpr (kKernel && N == 2 && std::is_same_v<C, double>)
    return fast_newton::Solve<2>(quadratic_kernel::System2WithKernel{system}, x, maxIter, tol, control);
  else
    return fast_newton::Solve<N>(system, x, maxIter, tol, control);
}

// The result of a run that ended at x. Every operation of the run leads to
// the point (the singular way out keeps its residuals computed itself), so
// once the point is computed the last look at the flags sees them all. It is
// written out only when the run is good: `reached` may be the start, which a
// run made again needs.
template <int N>
[[gnu::always_inline]] inline FastResult Finish(NewtonRun run, const long double (&x)[N], long double* reached) {
  for (int i = 0; i < N; ++i) rtl::ComputedBeforeCheck(x[i]);
  if (rtl::X87FloatErrors() != 0) return kFlagged;
  for (int i = 0; i < N; ++i) reached[i] = x[i];
  return {run.outcome, run.iterations, false, false};
}

template <int N, bool kKernel, bool kCross>
FastResult SolveSizeAs(const QuadraticRows& s, const long double* start, int maxIter, long double tol,
                       SolveControl* control, long double* reached) {
  long double x[N];
  for (int i = 0; i < N; ++i) x[i] = start[i];

  // Coefficients that are doubles are finite; the others are looked at.
  NewtonRun run;
  FastQuadratics<N, double> exact;
  if (AsDoubles<N>(s, kCross, exact)) {
    run = Loop<N, double, kKernel, kCross>(exact, x, maxIter, tol, control);
  } else {
    if (!CoefficientsPlainFinite(N, s, kCross)) return kDeclined;
    FastQuadratics<N, long double> extended;
    AsExtended<N>(s, kCross, extended);
    run = Loop<N, long double, kKernel, kCross>(extended, x, maxIter, tol, control);
  }

  return Finish<N>(run, x, reached);
}

template <int N, bool kKernel = true>
FastResult SolveSize(const QuadraticRows& s, const long double* start, int maxIter, long double tol,
                     SolveControl* control, long double* reached) {
  if constexpr (N > 1)
    if (AnyCross(N, s)) return SolveSizeAs<N, kKernel, true>(s, start, maxIter, tol, control, reached);
  return SolveSizeAs<N, kKernel, false>(s, start, maxIter, tol, control, reached);
}

// SolveSize on coefficients prepared before, in the same shape.
template <int N, bool kCross>
FastResult SolvePreparedSizeAs(const FastQuadratics<N, double>& exact, const FastQuadratics<N, long double>& extended,
                               bool doubles, const long double* start, int maxIter, long double tol,
                               SolveControl* control, long double* reached) {
  long double x[N];
  for (int i = 0; i < N; ++i) x[i] = start[i];

  NewtonRun run;
  if (doubles)
    run = Loop<N, double, true, kCross>(exact, x, maxIter, tol, control);
  else
    run = Loop<N, long double, true, kCross>(extended, x, maxIter, tol, control);

  return Finish<N>(run, x, reached);
}

template <int N>
FastResult SolvePreparedSize(const FastQuadratics<N, double>& exact, const FastQuadratics<N, long double>& extended,
                             bool doubles, bool cross, const long double* start, int maxIter, long double tol,
                             SolveControl* control, long double* reached) {
  if constexpr (N > 1)
    if (cross) return SolvePreparedSizeAs<N, true>(exact, extended, doubles, start, maxIter, tol, control, reached);
  return SolvePreparedSizeAs<N, false>(exact, extended, doubles, start, maxIter, tol, control, reached);
}

// Twice every square coefficient is finite: none has the largest exponent
// below the infinities'.
bool TwiceFinite(int n, const QuadraticRows& s) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (BitsOf(s.quad + i * s.stride + j).exponent >= 0x7FFE) return false;
  return true;
}

template <int N>
PreparedQuadratics::Form PrepareSize(const QuadraticRows& s, bool cross, FastQuadratics<N, double>& exact,
                                     FastQuadratics<N, long double>& extended) {
  if (AsDoubles<N>(s, cross, exact)) return PreparedQuadratics::Form::Doubles;
  if (!CoefficientsPlainFinite(N, s, cross)) return PreparedQuadratics::Form::Declined;
  // Its overflow must be raised by each solve, inside its own look at the
  // flags; doubled here, it would be raised once and outside.
  if (!TwiceFinite(N, s)) return PreparedQuadratics::Form::PerSolve;
  AsExtended<N>(s, cross, extended);
  return PreparedQuadratics::Form::Extended;
}

// What every solve looks at first, in this order: a size and inputs that the
// fast path takes, then the error flags, lowered if someone left one raised
// (clearing serialises the floating-point unit, so it is done only then).
[[gnu::always_inline]] inline bool Taken(int n, const long double* start, const long double& tol) {
  if (n < 1 || n > 4 || !StartPlainFinite(n, start, &tol)) return false;
  if (rtl::FloatErrorPending()) rtl::ClearFloatErrors();
  return true;
}

template <bool kKernel>
FastResult SolveAnySize(int n, const QuadraticRows& system, const long double* start, int maxIter,
                        const long double& tol, SolveControl* control, long double* reached) {
  if (!Taken(n, start, tol)) return kDeclined;

  switch (n) {
    case 1: return SolveSize<1, kKernel>(system, start, maxIter, tol, control, reached);
    case 2: return SolveSize<2, kKernel>(system, start, maxIter, tol, control, reached);
    case 3: return SolveSize<3, kKernel>(system, start, maxIter, tol, control, reached);
    default: return SolveSize<4, kKernel>(system, start, maxIter, tol, control, reached);
  }
}

}  // namespace

FastResult FastQuadraticSolve(int n, const QuadraticRows& system, const long double* start, int maxIter,
                              const long double& tol, SolveControl* control, long double* reached) noexcept {
  return SolveAnySize<true>(n, system, start, maxIter, tol, control, reached);
}

FastResult FastQuadraticSolveWithoutKernel(int n, const QuadraticRows& system, const long double* start,
                                           int maxIter, const long double& tol, SolveControl* control,
                                           long double* reached) noexcept {
  return SolveAnySize<false>(n, system, start, maxIter, tol, control, reached);
}

// Prepares an N x N system into the member of its size that the form it
// takes calls for.
template <int N>
PreparedQuadratics::Form PrepareInto(const QuadraticRows& system, bool cross, FastQuadratics<N, double>& doubles,
                                     FastQuadratics<N, long double>& extended) {
  FastQuadratics<N, double> d{};
  FastQuadratics<N, long double> x{};
  const PreparedQuadratics::Form form = PrepareSize<N>(system, cross, d, x);
  if (form == PreparedQuadratics::Form::Doubles) doubles = d;
  if (form == PreparedQuadratics::Form::Extended) extended = x;
  return form;
}

PreparedQuadratics PrepareQuadratics(int n, const QuadraticRows& system) noexcept {
  PreparedQuadratics p;
  p.n = n;
  p.cross = n >= 2 && n <= 4 && AnyCross(n, system);
  switch (n) {
    case 1: p.form = PrepareInto<1>(system, false, p.d1, p.x1); break;
    case 2: p.form = PrepareInto<2>(system, p.cross, p.d2, p.x2); break;
    case 3: p.form = PrepareInto<3>(system, p.cross, p.d3, p.x3); break;
    case 4: p.form = PrepareInto<4>(system, p.cross, p.d4, p.x4); break;
    default: p.form = PreparedQuadratics::Form::Declined; break;
  }
  return p;
}

FastResult FastQuadraticSolve(const PreparedQuadratics& p, const QuadraticRows& system, const long double* start,
                              int maxIter, const long double& tol, SolveControl* control,
                              long double* reached) noexcept {
  using Form = PreparedQuadratics::Form;
  if (p.form == Form::PerSolve) return FastQuadraticSolve(p.n, system, start, maxIter, tol, control, reached);
  const int n = p.n;
  if (!Taken(n, start, tol) || p.form == Form::Declined) return kDeclined;

  const bool doubles = p.form == Form::Doubles;
  switch (n) {
    case 1: return SolvePreparedSize<1>(p.d1, p.x1, doubles, false, start, maxIter, tol, control, reached);
    case 2: return SolvePreparedSize<2>(p.d2, p.x2, doubles, p.cross, start, maxIter, tol, control, reached);
    case 3: return SolvePreparedSize<3>(p.d3, p.x3, doubles, p.cross, start, maxIter, tol, control, reached);
    default: return SolvePreparedSize<4>(p.d4, p.x4, doubles, p.cross, start, maxIter, tol, control, reached);
  }
}

namespace {

// A solve by a method other than Newton's on one form of a prepared system.
template <int N, class System>
[[gnu::always_inline]] inline NewtonRun MethodLoop(const System& system, const SolveMethod& method,
                                                   long double (&x)[N], int maxIter, const long double& tol,
                                                   SolveControl* control) {
  switch (method.kind) {
    case MethodKind::Damped: {
      fast_newton::FixedDamped<N, System> m(system, x, method.lambda);
      return fast_newton::SolveWith<N>(m, x, maxIter, tol, control);
    }
    case MethodKind::LineSearch: {
      // Two equations with double coefficients have a kernel for the full steps.
      if constexpr (std::is_same_v<System, FastQuadratics<2, double>>) {
        const quadratic_kernel::System2WithSearchKernel kernel{system};
        fast_newton::FixedLineSearch<2, quadratic_kernel::System2WithSearchKernel> m(kernel, x);
        return fast_newton::SolveWith<2>(m, x, maxIter, tol, control);
      } else {
        fast_newton::FixedLineSearch<N, System> m(system, x);
        return fast_newton::SolveWith<N>(m, x, maxIter, tol, control);
      }
    }
    default: {
      fast_newton::FixedBroyden<N, System> m(system, x);
      return fast_newton::SolveWith<N>(m, x, maxIter, tol, control);
    }
  }
}

template <int N>
FastResult SolveMethodSize(const FastQuadratics<N, double>& exact, const FastQuadratics<N, long double>& extended,
                           bool doubles, bool cross, const SolveMethod& method, const long double* start,
                           int maxIter, const long double& tol, SolveControl* control, long double* reached) {
  long double x[N];
  for (int i = 0; i < N; ++i) x[i] = start[i];
  NewtonRun run;
  // One unknown has no pair to cross.
  if constexpr (N == 1) cross = false;
  if (cross)
    run = doubles ? MethodLoop<N>(FastQuadraticsWithCross<N, double>{exact}, method, x, maxIter, tol, control)
                  : MethodLoop<N>(FastQuadraticsWithCross<N, long double>{extended}, method, x, maxIter, tol, control);
  else
    run = doubles ? MethodLoop<N>(exact, method, x, maxIter, tol, control)
                  : MethodLoop<N>(extended, method, x, maxIter, tol, control);
  return Finish<N>(run, x, reached);
}

}  // namespace

FastResult FastQuadraticSolve(const PreparedQuadratics& p, const QuadraticRows& system, const SolveMethod& method,
                              const long double* start, int maxIter, const long double& tol, SolveControl* control,
                              long double* reached) noexcept {
  using Form = PreparedQuadratics::Form;
  if (method.kind == MethodKind::Newton) return FastQuadraticSolve(p, system, start, maxIter, tol, control, reached);
  if (method.kind == MethodKind::Damped && !ValidDamping(method.lambda)) return kDeclined;
  const int n = p.n;
  if (p.form != Form::Doubles && p.form != Form::Extended) return kDeclined;
  if (!Taken(n, start, tol)) return kDeclined;

  const bool doubles = p.form == Form::Doubles;
  switch (n) {
    case 1: return SolveMethodSize<1>(p.d1, p.x1, doubles, p.cross, method, start, maxIter, tol, control, reached);
    case 2: return SolveMethodSize<2>(p.d2, p.x2, doubles, p.cross, method, start, maxIter, tol, control, reached);
    case 3: return SolveMethodSize<3>(p.d3, p.x3, doubles, p.cross, method, start, maxIter, tol, control, reached);
    default: return SolveMethodSize<4>(p.d4, p.x4, doubles, p.cross, method, start, maxIter, tol, control, reached);
  }
}
