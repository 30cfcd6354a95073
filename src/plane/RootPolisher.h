#pragma once
// Newton's method carried on from a solve's end point, to find the root it
// is heading for: the basin map's and the status line's identification.

#include <optional>

#include "model/QuietSolve.h"
#include "plane/BasinMap.h"

namespace plane {

// Newton's method continued from a solve's end point, on the system with
// each equation scaled by a power of two (exactly, moving no root) to a
// largest coefficient in [2^39, 2^40): one tolerance suits them all, and the
// inversion's pivot threshold, absolute, stands about 1e-19 of the
// equations' size, so that polishing goes on close to a double root.
class RootPolisher {
 public:
  explicit RootPolisher(const QuadraticSnapshot& system);

  // The root that Newton's method reaches from X, or none within kPolishLimit.
  std::optional<TVector> Polish(const TVector& X) const;

  // Newton's method converges to the root r from every start within
  // 1 / (2 beta L) of it, beta the norm of J(r)'s inverse and L the Jacobian's
  // Lipschitz bound (Kantorovich); half that leaves room for rounding.
  long double Radius(const TVector& r) const;

 private:
  PreparedSnapshot prepared_;
  long double lipschitz_ = 0;
};

}  // namespace plane
