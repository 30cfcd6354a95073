#pragma once
// Trial points of the backtracking line search that are rejected for sure,
// known without evaluating them: for the fast path on a quadratic system,
// where a step that overshoots far is halved many times.
//
// Along the step s from x a quadratic system is a polynomial in lambda,
//   F(x + lambda s) = F(x) + lambda J(x) s + lambda^2 Q(s),
// with Q the square and cross terms at s. With F, G = J s and Q as computed
// here, P(lambda) = F + lambda G + lambda^2 Q is within a few dozen rounding
// errors of the residuals the search would compute at its trial point, each
// relative to the magnitudes of the terms involved. Every such term is at
// most K U^2, with K the sum of the magnitudes of the coefficients and
// U = max(1, |x|) + lambda |s| (largest components); so with B = K U^2 the
// trial's phi is at least 1/2 |P|^2 - 2^-51 B^2. And
// |P|^2 - 2 (1 - kArmijo lambda) phi(x) is lambda times the cubic
//   c1 + lambda (c2 + lambda (c3 + lambda c4)),
// c1 = 2 F.G + 2 kArmijo phi(x), c2 = G.G + 2 F.Q, c3 = 2 G.Q, c4 = Q.Q,
// whose coefficients are kept as doubles, as are U's two parts (each within
// 2^-53 of its size; the coefficients below 4 B^2). A trial where lambda times the cubic exceeds D = 2^-46 B^2
// (more than twice what the errors above, those of the coefficients, of the
// cubic's evaluation and of the threshold's rounding reach together) would
// fail the sufficient decrease, and its evaluation is skipped.
//
// The errors are relative only among normal numbers, the doubles must hold
// the coefficients, and a skipped trial must not be one whose evaluation
// overflows (the search's look at the flags would see that). So the bound is
// used only when the system's coefficients are doubles (normal or zero,
// below 2^1024), K >= 2^-400, U <= 2^400 and K U^2 <= 2^500: every value a
// skipped trial forms is then below 2^501, the cubic's coefficients below
// 2^1003, and an error of gradual underflow (at most 2^-1075 in a double,
// 2^-16446 in an extended real, times factors below 2^1900) stays far below
// D >= 2^-846. Elsewhere every trial is evaluated, as the general path does.
//
// A search that halves far, from a step that overshoots by far, would ask
// the bound at each halving in turn. Its first halvings are ruled out
// together instead. With n(c) = max(0, -c), the negative part, and
// T(lambda) = n(c1) lambda + n(c2) lambda^2 + n(c3) lambda^3 + D(lambda),
// lambda times the cubic is at least c4 lambda^4 - (T - D) for lambda > 0,
// and (c4 lambda^4 - T) / lambda^4 grows with lambda (D / lambda^4 falls,
// with D = (2^-23 K (X + lambda S))^2). So where c4 lambda^4 > T at some
// lambda = 2^-j, every trial from 2^-1 to 2^-j fails. The largest such j is
// estimated from the exponents alone and then checked once, with a margin
// of 2 over the rounding of T (a few units in the last place of an extended
// real).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/MethodSteps.h"
#include "numeric/SolveMethod.h"

namespace fast_newton {

template <int N>
class LineBound {
  // lambda^3 for each halving, exact as doubles beside the search's lambdas.
  static constexpr auto kCubed = [] {
    std::array<double, kMostHalvings + 1> cubed{};
    for (int h = 0; h <= kMostHalvings; ++h)
      cubed[h] = method_steps::kHalved[h] * method_steps::kHalved[h] * method_steps::kHalved[h];
    return cubed;
  }();

 public:
  // From the point x with residuals f, Jacobian J and step s, phi(x), and
  // K for the system. False when the bound cannot be used there.
  template <class System>
  [[gnu::always_inline]] bool Prepare(const System& system, long double K, const long double (&x)[N],
                                      const long double (&f)[N], const long double (&J)[N][N],
                                      const long double (&s)[N], long double phi0) {
    long double X = 1, S = 0;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      X = std::max(X, std::fabs(x[j]));
      S = std::max(S, std::fabs(s[j]));
    }
    const long double U = X + S;
    if (!(K >= 0x1p-400L && U <= 0x1p400L && K * U * U <= 0x1p500L)) return false;

    long double q[N];
    system.Curvature(s, q);
    long double fg = 0, gg = 0, fq = 0, gq = 0, qq = 0;
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
      long double g = 0;
#pragma GCC unroll 4
      for (int j = 0; j < N; ++j) g = J[i][j] * s[j] + g;
      fg = f[i] * g + fg;
      gg = g * g + gg;
      fq = f[i] * q[i] + fq;
      gq = g * q[i] + gq;
      qq = q[i] * q[i] + qq;
    }
    c1_ = static_cast<double>((fg + kArmijo * phi0) * 2);
    c2_ = static_cast<double>(fq * 2 + gg);
    c3_ = static_cast<double>(gq * 2);
    c4_ = static_cast<double>(qq);
    X_ = static_cast<double>(X);
    S_ = static_cast<double>(S);
    scale_ = static_cast<double>(0x1p-23L * K);
    return true;
  }

  // The first halving that may pass and that Rejects has to be asked about:
  // 1, unless the ones before a later one are ruled out together.
  [[gnu::always_inline]] int FirstUnsure() const {
    const int j = DominatedEstimate();
    return j >= 1 && Dominates(j) ? j + 1 : 1;
  }

  // Whether the trial at lambda = 2^-h fails for sure. Its terms are summed
  // pairwise, with the powers of lambda read exactly from a table: the
  // dependent chain is half as long as Horner's.
  [[gnu::always_inline]] bool Rejects(int h) const {
    const long double lambda = method_steps::kHalved[h], cubed = kCubed[h];
    const long double low = c1_ + lambda * c2_;
    const long double high = c3_ + lambda * c4_;
    const long double root = scale_ * (X_ + lambda * S_);  // sqrt(D)
    return lambda * low + cubed * high > root * root;
  }

 private:
  // The exponent e of a double with 2^e <= |d| < 2^(e + 1); -1023 for zero
  // and the subnormals, which are below 2^-1022. Read from its bits.
  [[gnu::always_inline]] static int Exponent(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  }

  // An exponent above n(d): that of |d| plus 1 when d is negative, and one
  // far below everything when it is not (its part of T is zero).
  [[gnu::always_inline]] static int NegativePartBelow(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) != 0 ? Exponent(d) + 1 : -4096;
  }

  // n(d), told negative by its sign bit: a comparison of the double would
  // be compiled as an SSE one, and that unit's flags are not watched.
  [[gnu::always_inline]] static long double NegativePart(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) != 0 ? -static_cast<long double>(d) : 0.0L;
  }

  // The largest j (at most kMostHalvings, or below 1 for none) at which
  // every part of T is below c4 lambda^4 / 16, judged by exponents: T's
  // parts are n(c1) lambda, (n(c2) + 2 scale^2 S^2) lambda^2, n(c3) lambda^3
  // and 2 scale^2 X^2, since (X + lambda S)^2 <= 2 X^2 + 2 lambda^2 S^2. Only
  // an estimate: Dominates decides.
  [[gnu::always_inline]] int DominatedEstimate() const {
    // u is an exponent above the magnitude of a part's coefficient.
    const int e4 = Exponent(c4_), es = Exponent(scale_);
    const int u0 = 2 * es + 2 * Exponent(X_) + 5;
    const int u1 = NegativePartBelow(c1_);
    const int u2 = std::max(NegativePartBelow(c2_), 2 * es + 2 * Exponent(S_) + 5) + 1;
    const int u3 = NegativePartBelow(c3_);
    // 2^(e4 - 4 j) >= 16 2^(u - k j) for a part of lambda^k.
    int j = kMostHalvings;
    j = std::min(j, (e4 - u0 - 4) / 4);
    j = std::min(j, (e4 - u1 - 4) / 3);
    j = std::min(j, (e4 - u2 - 4) / 2);
    j = std::min(j, e4 - u3 - 4);
    return j;
  }

  // Whether c4 lambda^4 > 2 T at lambda = 2^-j, as computed: then exactly
  // c4 lambda^4 > T there, and every trial from 2^-1 to 2^-j fails.
  [[gnu::always_inline]] bool Dominates(int j) const {
    const long double lambda = method_steps::kHalved[j], squared = lambda * lambda, cubed = kCubed[j];
    const long double root = scale_ * (X_ + lambda * S_);  // sqrt(D)
    const long double rest =
        ((NegativePart(c1_) * lambda + NegativePart(c2_) * squared) + NegativePart(c3_) * cubed) + root * root;
    return c4_ * (squared * squared) > rest * 2;
  }

  // Doubles, which the unit reads as operands: an extended real must be
  // loaded on its own, and that costs more than the arithmetic.
  double c1_, c2_, c3_, c4_;
  double X_, S_, scale_;
};

}  // namespace fast_newton
