#pragma once
// The methods beside Newton-Raphson on a system of fixed size whose
// evaluator the compiler can see, for the fast path: the general methods'
// results bit for bit, with the flags read only now and then, under the
// promises of NewtonFast.h. Their arithmetic is method_steps'.

#include "numeric/LineBound.h"
#include "numeric/MethodSteps.h"
#include "numeric/NewtonFast.h"

namespace fast_newton {

// What a system's run of line-search iterations whose full steps passed
// made, ending as a NewtonBlock does, or with the iteration after those made
// begun: its full step failed, and its step is written out for the halvings.
struct SearchBlock {
  int made;
  bool within;
  bool givenBack;
  bool halving;
};

template <int N, class System>
class FixedDamped : public FixedNewton<N, System> {
 public:
  FixedDamped(const System& system, const long double (&x)[N], long double lambda)
      : FixedNewton<N, System>(system, x), lambda_(lambda) {}

  [[gnu::always_inline]] void Move() {
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) this->point_[i] = this->point_[i] + lambda_ * this->step_[i];
  }

 private:
  long double lambda_;
};

template <int N, class System>
class FixedLineSearch : public FixedNewton<N, System> {
 public:
  using FixedNewton<N, System>::FixedNewton;

  // The residuals at an accepted point are those its trial evaluated. They
  // are taken up only now: until then the test of the iteration reads those
  // of the point it started from.
  [[gnu::always_inline]] bool InvertAndStep(bool) {
    if (known_) {
#pragma GCC unroll 4
      for (int i = 0; i < N; ++i) this->f_[i] = accepted_[i];
    }
    return this->InvertAndStepAt(known_ || this->kTogether);
  }

  [[gnu::always_inline]] bool Move() { return Search(0); }

  // A system may offer FullSteps(point, room, tol, step, f): from point, up
  // to room iterations (at least one) exactly as this method makes them
  // while each full step passes, with the ending of Iterations, or else the
  // iteration after those made begun, its full step failed, and its step
  // and residuals written out. Such an iteration is finished here, from its
  // first halving; one whose search fails is given back undone, for the
  // driver to end. Its Jacobian, which only the bound of the halvings reads,
  // is made again here: writing it out of every iteration would cost more.
  [[gnu::always_inline]] NewtonBlock Block(int room, const long double& tol)
    requires requires(const System& s, long double (&p)[N], const long double& t) { s.FullSteps(p, 1, t, p, p); }
  {
    int made = 0;
    for (;;) {
      const SearchBlock run = Fresh(this->system_).FullSteps(this->point_, room - made, tol, this->step_, this->f_);
      made += run.made;
      // The residuals that a search kept are those of the point it reached,
      // not of one that the kernel moved on to.
      if (run.made > 0) known_ = false;
      if (!run.halving) return {made, run.within, run.givenBack};
      Fresh(this->system_).Jacobian(this->point_, this->J_);
      if (!Search(1)) return {made, false, true};
      ++made;
      if (AllWithin(this->f_, tol)) return {made, true, false};
      if (made >= room) return {made, false, false};
    }
  }

 private:
  // The search from its halving `from` on, and the move to the point it
  // accepts: false, with the point kept, when none is.
  [[gnu::always_inline]] bool Search(int from) {
    long double trial[N], ftrial[N], lambda;
    const auto residuals = [this](const long double (&t)[N], long double (&f)[N]) {
      Fresh(this->system_).Residuals(t, f);
    };
    if (method_steps::LineSearch(N, this->point_, this->f_, this->step_, residuals, trial, ftrial, lambda,
                                 method_steps::NoTries{}, Skips(), from) < 0)
      return false;
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
      this->point_[i] = trial[i];
      accepted_[i] = ftrial[i];
    }
    known_ = true;
    return true;
  }

  // Only a search that halves asks for the bound, prepared at its first
  // halving: the full step passes often enough that preparing it for every
  // search would cost more than it saves. Where it cannot be had, and for a
  // system that offers none, no trial is skipped.
  [[gnu::always_inline]] auto Skips() {
    if constexpr (requires(const System& s, const long double (&v)[N], long double (&q)[N]) {
                    s.CoefficientSum();
                    s.Curvature(v, q);
                  }) {
      return [this, usable = false](int h, long double phi0) mutable {
        if (h == 0) return h;
        if (h == 1) {
          const System& system = Fresh(this->system_);
          if (coefficientSum_ < 0) coefficientSum_ = system.CoefficientSum();
          usable = bound_.Prepare(system, coefficientSum_, this->point_, this->f_, this->J_, this->step_, phi0);
          if (usable) h = bound_.FirstUnsure();
        }
        if (usable)
          while (h <= kMostHalvings && Fresh(bound_).Rejects(h)) ++h;
        return h;
      };
    } else {
      return method_steps::NoSkips{};
    }
  }

  LineBound<N> bound_;
  long double coefficientSum_ = -1;  // until a search first needs it
  long double accepted_[N];
  bool known_ = false;
};

template <int N, class System>
class FixedBroyden {
 public:
  FixedBroyden(const System& system, const long double (&x)[N]) : system_(system) {
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) point_[i] = x[i];
  }

  [[gnu::always_inline]] void Evaluate() {
    if (first_) Fresh(system_).Jacobian(point_, H_);
    Fresh(system_).Residuals(point_, f_);
  }

  // In the first iteration H holds the Jacobian until it is inverted.
  [[gnu::always_inline]] bool InvertAndStep(bool) {
    if (first_) {
      long double R[N][N];
      if (gauss_jordan::InvertFixed<N>(H_, R) != kInverted) {
        failure_ = SolveOutcome::Singular;
        return Failed();
      }
      first_ = false;
#pragma GCC unroll 4
      for (int r = 0; r < N; ++r)
#pragma GCC unroll 4
        for (int c = 0; c < N; ++c) H_[r][c] = R[r][c];
    } else {
      long double y[N], hy[N], sh[N];
#pragma GCC unroll 4
      for (int i = 0; i < N; ++i) y[i] = f_[i] - previousF_[i];
      if (!method_steps::BroydenUpdate(N, H_, step_, y, hy, sh)) {
        failure_ = SolveOutcome::BroydenVanished;
        return Failed();
      }
    }
    method_steps::StepFrom(N, H_, f_, step_);
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) previousF_[i] = f_[i];
    return true;
  }

  SolveOutcome StepFailure() const { return failure_; }

  [[gnu::always_inline]] void Move() { MoveBy(point_, step_); }
  [[gnu::always_inline]] bool Within(long double tol) const { return AllWithin(f_, tol); }

  const long double (&Point() const)[N] { return point_; }

 private:
  // The residuals of this iteration may have overflowed on the way out, and
  // that is then the error to report: they must reach the flags.
  [[gnu::always_inline]] bool Failed() {
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) rtl::ComputedBeforeCheck(f_[i]);
    return false;
  }

  const System& system_;
  long double point_[N];
  long double H_[N][N];
  long double f_[N];
  long double previousF_[N];
  long double step_[N];
  bool first_ = true;
  SolveOutcome failure_ = SolveOutcome::Singular;
};

}  // namespace fast_newton
