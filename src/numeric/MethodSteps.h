#pragma once
// The arithmetic of the methods beside Newton-Raphson, written once for the
// general path (TVector, TMatrix) and the fast one (local arrays): both run
// these very operations in this very order, so that they agree bit for bit.
// Rows are anything indexed [r][c], vectors anything indexed [i]; every sum
// starts from zero and runs in increasing index order.

#include <array>
#include <cmath>

#include "numeric/GaussJordan.h"
#include "numeric/SolveMethod.h"

namespace method_steps {

// The step H * -F, as the Newton step is formed from the inverse.
using gauss_jordan::StepFrom;

// phi = 1/2 |F|^2.
template <class Vector>
[[gnu::always_inline]] inline long double Phi(int n, const Vector& F) {
  long double sum = 0;
#pragma GCC unroll 4
  for (int i = 0; i < n; ++i) sum = F[i] * F[i] + sum;
  return sum * 0.5L;
}

// The sufficient decrease of the line search (a NaN never is one).
[[gnu::always_inline]] inline bool SufficientDecrease(long double phiTrial, long double phi0, long double lambda) {
  return phiTrial <= (1 - kArmijo * lambda) * phi0;
}

// The trial point x + lambda * step.
template <class Vector, class Step, class Out>
[[gnu::always_inline]] inline void TrialPoint(int n, const Vector& x, long double lambda, const Step& step, Out& t) {
#pragma GCC unroll 4
  for (int i = 0; i < n; ++i) t[i] = lambda * step[i] + x[i];
}

// What a line search tells of each point it tries: nothing, unless a caller
// (the records of the step mode) listens.
struct NoTries {
  template <class Point>
  void operator()(long double, const Point&, long double) const {}
};

// 2^-h for the h-th halving, as doubles (which they are exactly): a factor
// read from a table keeps the search's loop free of an extended real carried
// in memory from one trial to the next, whose ten-byte store and load would
// lengthen every trial.
inline constexpr auto kHalved = [] {
  std::array<double, kMostHalvings + 2> halved{};
  double lambda = 1;
  for (double& h : halved) {
    h = lambda;
    lambda = lambda / 2;
  }
  return halved;
}();

// Which trial points a search may pass over, known to fail: asked with a
// halving h and phi(x), the first halving from h on that may pass (beyond
// kMostHalvings when none may). None is passed over, unless the fast path
// knows better.
struct NoSkips {
  int operator()(int h, long double) { return h; }
};

// The backtracking search along `step` from x, whose residuals F are known:
// from lambda = 1, halved until the decrease is sufficient, at most
// kMostHalvings times. The halvings made, with `trial` the accepted point
// and `lambda` its factor, or -1 when none was accepted. residuals(t, f)
// evaluates the system at t; onTry(lambda, t, phi) hears of every point tried;
// skip, asked before each, passes over points that would surely fail. A
// search may start at a later halving, `from`, when the points before it
// are known to have failed.
template <class Vector, class Step, class Residuals, class Point, class OnTry = NoTries, class Skip = NoSkips>
[[gnu::always_inline]] inline int LineSearch(int n, const Vector& x, const Vector& F, const Step& step,
                                             const Residuals& residuals, Point& trial, Point& ftrial,
                                             long double& lambda, const OnTry& onTry = OnTry{}, Skip skip = Skip{},
                                             int from = 0) {
  const long double phi0 = Phi(n, F);
  for (int h = from; h <= kMostHalvings; ++h) {
    h = skip(h, phi0);
    if (h > kMostHalvings) break;
    const double tried = kHalved[h];
    TrialPoint(n, x, tried, step, trial);
    residuals(trial, ftrial);
    const long double phi = Phi(n, ftrial);
    onTry(tried, trial, phi);
    if (SufficientDecrease(phi, phi0, tried)) {
      lambda = tried;
      return h;
    }
  }
  lambda = kHalved[kMostHalvings + 1];
  return -1;
}

// Below this share of the sum of its terms' magnitudes, Broyden's
// denominator is rounding noise: the update it would divide by is no
// information about the system.
inline constexpr long double kVanishingShare = 0x1p-60L;

// Broyden's "good" update of the inverse H after the step s moved the
// residuals by y = F_new - F_old, by Sherman-Morrison:
//   H <- H + (s - H y) (s^T H) / (s^T H y).
// No update when the step was zero (there is nothing to learn); false, with
// H unchanged, when the denominator vanishes. hy and sh are working vectors.
template <class Rows, class Vector, class Work>
[[gnu::always_inline]] inline bool BroydenUpdate(int n, Rows& H, const Vector& s, const Vector& y, Work& hy,
                                                 Work& sh) {
  bool moved = false;
#pragma GCC unroll 4
  for (int i = 0; i < n; ++i) moved = moved || s[i] != 0;
  if (!moved) return true;
#pragma GCC unroll 4
  for (int r = 0; r < n; ++r) {
    long double sum = 0;
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) sum = H[r][m] * y[m] + sum;
    hy[r] = sum;
  }
  long double den = 0, scale = 0;
#pragma GCC unroll 4
  for (int r = 0; r < n; ++r) {
    const long double term = s[r] * hy[r];
    den = term + den;
    scale = std::fabs(term) + scale;
  }
  if (!(std::fabs(den) > kVanishingShare * scale)) return false;
#pragma GCC unroll 4
  for (int c = 0; c < n; ++c) {
    long double sum = 0;
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) sum = s[m] * H[m][c] + sum;
    sh[c] = sum;
  }
#pragma GCC unroll 4
  for (int r = 0; r < n; ++r) {
    const long double u = (s[r] - hy[r]) / den;
#pragma GCC unroll 4
    for (int c = 0; c < n; ++c) H[r][c] = u * sh[c] + H[r][c];
  }
  return true;
}

}  // namespace method_steps
