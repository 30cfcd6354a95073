#pragma once
// The fast path of the untraced quadratic solve (N = 1 to 4): NewtonMulti's
// results with EvalQuadratics, bit for bit, at a fraction of its cost. Its
// code lives in a translation unit of its own, which the build checks for
// SSE arithmetic and calls: it reads only the x87 flags, so it must do no
// arithmetic anywhere else.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "model/Quadratics.h"
#include "numeric/SolveControl.h"
#include "numeric/SolveMethod.h"
#include "numeric/SolveOutcome.h"
#include "numeric/UMatrix.h"

// Coefficients of equations 1 to n in the model's layout, indexed from 0:
// quad[i * stride + j], lin[i * stride + j], cons[i] and, unless cross is
// null (a system without cross terms), cross[i * kCrossPairs + p].
struct QuadraticRows {
  const long double* quad;
  const long double* lin;
  const long double* cons;
  int stride;
  const long double* cross = nullptr;
};

// A solve decided by the fast path, or left to the general path.
struct FastResult {
  SolveOutcome outcome;  // Solved, LimitReached, Singular or Stopped, when decided
  int iterations;        // iterations begun, when decided
  bool declined;         // n is not 1 to 4, or an input is not finite: the general path makes the solve
  bool flagged;          // an error flag was raised: the general path, run again from the start, raises
                         // the error and leaves its point
  bool Decided() const { return !declined && !flagged; }
};

// The untraced solve of the n x n system from start (n leading values).
// When decided, `reached` receives the n values of the
// point reached and the control (if any) the exact count of iterations
// begun; otherwise nothing is written, so
// `reached` may be `start` itself. Error flags raised before the
// call are lowered. Thread-safe; shows nothing and allocates nothing.
// The tolerance is passed by reference so that its bits can be read where it
// lies (an extended real copied through the x87 unit and read back as
// integers waits for the store).
FastResult FastQuadraticSolve(int n, const QuadraticRows& system, const long double* start, int maxIter,
                              const long double& tol, SolveControl* control, long double* reached) noexcept;

// FastQuadraticSolve with the compiler's code where the hand-written x87
// kernel would run (two equations, coefficients that are doubles): the same
// results, for the benchmark that weighs what the kernel is worth.
FastResult FastQuadraticSolveWithoutKernel(int n, const QuadraticRows& system, const long double* start,
                                           int maxIter, const long double& tol, SolveControl* control,
                                           long double* reached) noexcept;

// The one quadratic evaluator, for the model, a snapshot and the fast path
// alike: Coeffs has quad[i][j], lin[i][j], cons[i] and cross[i][p] indexed
// from 0, and may hold twice[i][j] = quad[i][j] * 2 formed before; x, f and J
// are indexed from 0. The order of operations is part of the result: the
// square term first, then the running sum, then the linear term; with cross
// terms (kCross), then each pair's (c * x_j) * x_k added in pair order.
template <int N, bool kCross = false, class Coeffs, class Point, class Values>
[[gnu::always_inline]] inline void QuadraticResiduals(const Coeffs& c, const Point& x, Values& f) {
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) {
    long double sum = c.cons[i];
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) sum = ((c.quad[i][j] * x[j]) * x[j] + sum) + c.lin[i][j] * x[j];
    if constexpr (kCross) {
#pragma GCC unroll 6
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(N, p)) sum = sum + (c.cross[i][p] * x[CrossPairFirst(p)]) * x[CrossPairSecond(p)];
    }
    f[i] = sum;
  }
}

// The Jacobian as (2a) * x + b; with cross terms, then each other unknown's
// c * x_k added in the unknowns' order.
template <int N, bool kCross = false, class Coeffs, class Point, class Matrix>
[[gnu::always_inline]] inline void QuadraticJacobian(const Coeffs& c, const Point& x, Matrix& J) {
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i)
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      long double d;
      if constexpr (requires { c.twice[i][j]; })
        d = c.twice[i][j] * x[j] + c.lin[i][j];
      else
        d = (c.quad[i][j] * 2) * x[j] + c.lin[i][j];
      if constexpr (kCross) {
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k)
          if (k != j) d = d + c.cross[i][k < j ? CrossPairIndex(k, j) : CrossPairIndex(j, k)] * x[k];
      }
      J[i][j] = d;
    }
}

// The square and cross terms alone at s: what a step s adds to the
// residuals beyond their linear change, times lambda^2 for lambda s.
template <int N, bool kCross = false, class Coeffs, class Point, class Values>
[[gnu::always_inline]] inline void QuadraticCurvature(const Coeffs& c, const Point& s, Values& q) {
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) {
    long double sum = 0;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) sum = (c.quad[i][j] * s[j]) * s[j] + sum;
    if constexpr (kCross) {
#pragma GCC unroll 6
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(N, p)) sum = sum + (c.cross[i][p] * s[CrossPairFirst(p)]) * s[CrossPairSecond(p)];
    }
    q[i] = sum;
  }
}

// The sum of the magnitudes of all coefficients that the N equations use.
template <int N, bool kCross = false, class Coeffs>
[[gnu::always_inline]] inline long double QuadraticCoefficientSum(const Coeffs& c) {
  long double sum = 0;
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) {
    sum = std::fabs(static_cast<long double>(c.cons[i])) + sum;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j)
      sum = (std::fabs(static_cast<long double>(c.quad[i][j])) + std::fabs(static_cast<long double>(c.lin[i][j]))) +
            sum;
    if constexpr (kCross) {
#pragma GCC unroll 6
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(N, p)) sum = std::fabs(static_cast<long double>(c.cross[i][p])) + sum;
    }
  }
  return sum;
}

// Whether any of the cross coefficients of equations and pairs of the first
// n unknowns is not zero (-0 counts as zero).
template <class Coeffs>
bool HasCrossTerms(int n, const Coeffs& c) {
  for (int i = 0; i < n; ++i)
    for (int p = 0; p < kCrossPairs; ++p)
      if (CrossPairUsed(n, p) && c.cross[i][p] != 0) return true;
  return false;
}

// Residuals and Jacobian of an N x N system of the model's layout at X.
template <int N, bool kCross = false, class Coeffs>
[[gnu::always_inline]] inline void EvaluateQuadratics(const Coeffs& c, const TVector& X, TVector& F, TMatrix& J) {
  QuadraticResiduals<N, kCross>(c, X.e, F.e);
  QuadraticJacobian<N, kCross>(c, X.e, J.e);
}

// The coefficients of N equations of type C for the fast path, with twice
// the square coefficients formed once: QuadCoef * 2 is exact or overflows,
// and then it does so in the general path's first evaluation too.
template <int N, class C>
struct FastQuadratics {
  // Measured: with extended coefficients the fast path's iteration is
  // quicker with the residuals evaluated beside the Jacobian, with doubles
  // quicker with them put off until after the inversion.
  static constexpr bool kResidualsWithJacobian = !std::is_same_v<C, double>;

  C quad[N][N];
  C twice[N][N];
  C lin[N][N];
  C cons[N];
  C cross[N][kCrossPairs];

  [[gnu::always_inline]] void Residuals(const long double (&x)[N], long double (&f)[N]) const {
    QuadraticResiduals<N>(*this, x, f);
  }
  [[gnu::always_inline]] void Jacobian(const long double (&x)[N], long double (&J)[N][N]) const {
    QuadraticJacobian<N>(*this, x, J);
  }
  // For the line search's bound, which holds for coefficients that are doubles.
  [[gnu::always_inline]] void Curvature(const long double (&s)[N], long double (&q)[N]) const
    requires std::is_same_v<C, double>
  {
    QuadraticCurvature<N>(*this, s, q);
  }
  [[gnu::always_inline]] long double CoefficientSum() const
    requires std::is_same_v<C, double>
  {
    return QuadraticCoefficientSum<N>(*this);
  }
};

// The same coefficients evaluated with their cross terms.
template <int N, class C>
struct FastQuadraticsWithCross {
  static constexpr bool kResidualsWithJacobian = FastQuadratics<N, C>::kResidualsWithJacobian;

  const FastQuadratics<N, C>& s;

  [[gnu::always_inline]] void Residuals(const long double (&x)[N], long double (&f)[N]) const {
    QuadraticResiduals<N, true>(s, x, f);
  }
  [[gnu::always_inline]] void Jacobian(const long double (&x)[N], long double (&J)[N][N]) const {
    QuadraticJacobian<N, true>(s, x, J);
  }
  [[gnu::always_inline]] void Curvature(const long double (&step)[N], long double (&q)[N]) const
    requires std::is_same_v<C, double>
  {
    QuadraticCurvature<N, true>(s, step, q);
  }
  [[gnu::always_inline]] long double CoefficientSum() const
    requires std::is_same_v<C, double>
  {
    return QuadraticCoefficientSum<N, true>(s);
  }
};

// A system's coefficients looked at once, for many solves of it: the form
// each solve would otherwise decide and build again.
struct PreparedQuadratics {
  enum class Form : std::uint8_t {
    Declined,  // n is not 1 to 4 or a coefficient is not finite: the general path solves
    Doubles,   // every coefficient, and twice the square ones, an exact double
    Extended,  // finite, with twice the square ones finite too
    PerSolve,  // twice a square coefficient overflows: each solve must raise that itself
  };
  int n = 0;
  Form form = Form::Declined;
  bool cross = false;  // a cross coefficient is not zero: evaluated with them
  union {
    FastQuadratics<1, double> d1;
    FastQuadratics<2, double> d2;
    FastQuadratics<3, double> d3;
    FastQuadratics<4, double> d4;
    FastQuadratics<1, long double> x1;
    FastQuadratics<2, long double> x2;
    FastQuadratics<3, long double> x3;
    FastQuadratics<4, long double> x4;
  };
  PreparedQuadratics() : d1{} {}
};

// Looks at the coefficients of the n x n system once. Raises no flag.
PreparedQuadratics PrepareQuadratics(int n, const QuadraticRows& system) noexcept;

// FastQuadraticSolve on a prepared system, with the same results for every
// input; with the form PerSolve it is FastQuadraticSolve on `system`, which
// must be the rows that were prepared.
FastResult FastQuadraticSolve(const PreparedQuadratics& prepared, const QuadraticRows& system,
                              const long double* start, int maxIter, const long double& tol, SolveControl* control,
                              long double* reached) noexcept;

// FastQuadraticSolve on a prepared system by any method, with the general
// methods' results; Newton's is the solve above. A damping factor outside
// (0, 1] and a system of the form PerSolve are left to the general path.
FastResult FastQuadraticSolve(const PreparedQuadratics& prepared, const QuadraticRows& system,
                              const SolveMethod& method, const long double* start, int maxIter,
                              const long double& tol, SolveControl* control, long double* reached) noexcept;
