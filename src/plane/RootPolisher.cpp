#include "plane/RootPolisher.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "numeric/UMatrix.h"
#include "rtl/FloatErrors.h"

namespace plane {

namespace {

// The polishing tolerance in units of the terms of the equations at a point:
// a few dozen ulps, above the rounding of a residual's nine terms.
constexpr long double kPolishUlps = 64;
static_assert(kPolishUlps * LDBL_EPSILON == kPolishTolerance);

}  // namespace

RootPolisher::RootPolisher(const QuadraticSnapshot& system) {
  QuadraticSnapshot scaled = system;
  lipschitz_ = 0;
  for (int i = 0; i < system.n; ++i) {
    long double largest = std::fabs(system.cons[i]);
    for (int j = 0; j < system.n; ++j)
      largest = std::max({largest, std::fabs(system.quad[i][j]), std::fabs(system.lin[i][j])});
    for (int p = 0; p < kCrossPairs; ++p) largest = std::max(largest, std::fabs(system.cross[i][p]));
    const int shift = largest > 0 && std::isfinite(largest) ? std::ilogb(largest) - 39 : 0;
    scaled.cons[i] = std::scalbn(system.cons[i], -shift);
    long double row = 0;
    for (int j = 0; j < system.n; ++j) {
      scaled.quad[i][j] = std::scalbn(system.quad[i][j], -shift);
      scaled.lin[i][j] = std::scalbn(system.lin[i][j], -shift);
      row += std::fabs(scaled.quad[i][j]);
    }
    // A cross term c x_j x_k puts c (x_k - y_k) in column j and c (x_j - y_j)
    // in column k of J(x) - J(y).
    for (int p = 0; p < kCrossPairs; ++p) {
      scaled.cross[i][p] = std::scalbn(system.cross[i][p], -shift);
      row += std::fabs(scaled.cross[i][p]);
    }
    // J(x) - J(y) has rows 2 a_ij (x_j - y_j): its Lipschitz bound in the maximum norm.
    lipschitz_ = std::max(lipschitz_, 2 * row);
  }
  prepared_ = PrepareSnapshot(scaled);
  rtl::ClearFloatErrors();
}

std::optional<TVector> RootPolisher::Polish(const TVector& X) const {
  const QuadraticSnapshot& s = prepared_.system;
  long double terms = 0;
  for (int i = 0; i < s.n; ++i) {
    long double sum = std::fabs(s.cons[i]);
    for (int j = 0; j < s.n; ++j) {
      const long double x = std::fabs(X.e[j]);
      sum += std::fabs(s.quad[i][j]) * x * x + std::fabs(s.lin[i][j]) * x;
    }
    for (int p = 0; p < kCrossPairs; ++p)
      if (CrossPairUsed(s.n, p)) sum += std::fabs(s.cross[i][p]) * std::fabs(X.e[CrossPairFirst(p)]) * std::fabs(X.e[CrossPairSecond(p)]);
    terms = std::max(terms, sum);
  }
  const long double tol = kPolishUlps * LDBL_EPSILON * terms;
  std::optional<TVector> root;
  if (std::isfinite(tol)) {
    const QuietResult polished = QuietSolve(prepared_, X, kPolishLimit, tol);
    if (polished.outcome == SolveOutcome::Solved) root = polished.X;
  }
  rtl::ClearFloatErrors();
  return root;
}

long double RootPolisher::Radius(const TVector& r) const {
  TVector F;
  TMatrix J, Jinv;
  EvaluateSnapshot(prepared_.system, r, F, J);
  std::uint8_t code = 0;
  InvertMatrix(prepared_.system.n, J, Jinv, code);
  long double radius = 0;
  if (code == kInverted) {
    long double beta = 0;
    for (int i = 1; i <= prepared_.system.n; ++i) {
      long double row = 0;
      for (int j = 1; j <= prepared_.system.n; ++j) row += std::fabs(Jinv(i, j));
      beta = std::max(beta, row);
    }
    const long double bound = 4 * beta * lipschitz_;
    radius = bound > 0 ? 1 / bound : HUGE_VALL;
    if (!(radius >= 0)) radius = 0;
  }
  rtl::ClearFloatErrors();
  return radius;
}

}  // namespace plane
