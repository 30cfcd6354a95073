#pragma once
// The iteration core on a system of fixed size whose evaluator the compiler
// can see, with the floating-point flags read only now and then: NewtonMulti
// without a trace, bit for bit, at a fraction of its cost.
//
// Everything here is inline, to be instantiated by the owner of the system;
// that owner keeps the promises the solve relies on:
// - the evaluator has no side effects, so that a solve can be run again from
//   its start point through the general path and get the same results;
// - nothing between the caller's first and last look at the flags does SSE
//   arithmetic, since only the x87 status word is read;
// - the inputs are finite, so that every infinity or NaN in the solve comes
//   from an operation that raised a flag, and the operations this method
//   skips (exact ones, on finite operands) can never be the first to raise
//   one.

#include <atomic>
#include <cmath>
#include <cstdint>

#include "numeric/GaussJordan.h"
#include "numeric/NewtonCore.h"
#include "numeric/SolveControl.h"
#include "rtl/FloatErrors.h"

namespace fast_newton {

// Iterations between two looks at the flags and at the stop request: often
// enough that a run gone to infinities ends soon, and a stop is seen within
// microseconds.
inline constexpr int kCheckEvery = 32;

// x + step, for every method's move by a whole step.
template <int N>
[[gnu::always_inline]] inline void MoveBy(long double (&x)[N], const long double (&step)[N]) {
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) x[i] = x[i] + step[i];
}

// Whether every |f_i| <= tol, for every method's test.
template <int N>
[[gnu::always_inline]] inline bool AllWithin(const long double (&f)[N], long double tol) {
  bool within = true;
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) within = within && std::fabs(f[i]) <= tol;
  return within;
}

// The object itself, with the compiler made to forget what it knew of its
// contents.
template <class T>
[[gnu::always_inline]] inline const T& Fresh(const T& object) {
  const T* p = &object;
  asm("" : "+r"(p));
  return *p;
}

// The state of a solve of N equations. System::Residuals(x, f) and
// System::Jacobian(x, J) compute them at x as the general evaluator does. A
// system may also offer Iterations(point, room, tol): from point, up to room
// iterations (at least one) exactly as this method makes them, ending after
// one whose residuals are within tol, and giving back undone an iteration
// that it does not cover, having raised no flag that the method would not
// raise in it.
//
// The point is a local array, never seen by the flag checks' memory barrier.
// No observer reads this state, so each phase keeps only what the next one
// needs.
template <int N, class System>
class FixedNewton {
 public:
  FixedNewton(const System& system, const long double (&x)[N]) : system_(system) {
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) point_[i] = x[i];
  }

  // The Jacobian only: the residuals are put off until after the inversion,
  // since only the step needs them. Fewer values are live at a time, and x87
  // registers are few. The values are the same, and so are the flags, which
  // are sticky.
  //
  // The coefficients are read from memory where they are used: kept in
  // registers across the loop they would be spilled, and an extended real
  // written out and read back costs more than a load.
  //
  // A system may ask for its residuals beside the Jacobian instead
  // (kResidualsWithJacobian), where that measures faster.
  [[gnu::always_inline]] void Evaluate() {
    Fresh(system_).Jacobian(point_, J_);
    if constexpr (kTogether) Fresh(system_).Residuals(point_, f_);
  }

  [[gnu::always_inline]] bool InvertAndStep(bool) { return InvertAndStepAt(kTogether); }

  [[gnu::always_inline]] void Move() { MoveBy(point_, step_); }
  [[gnu::always_inline]] bool Within(long double tol) const { return AllWithin(f_, tol); }

  [[gnu::always_inline]] NewtonBlock Block(int room, const long double& tol)
    requires requires(const System& s, long double (&p)[N], const long double& t) { s.Iterations(p, 1, t); }
  {
    return Fresh(system_).Iterations(point_, room, tol);
  }

  const long double (&Point() const)[N] { return point_; }

 protected:
  static constexpr bool kTogether = [] {
    if constexpr (requires { System::kResidualsWithJacobian; })
      return System::kResidualsWithJacobian;
    else
      return false;
  }();

  // With `known`, f_ already holds the residuals at the point (a method that
  // evaluated them on its way there): the same values, by the same
  // operations, so they need not be made again.
  [[gnu::always_inline]] bool InvertAndStepAt(bool known) {
    long double R[N][N];
    const std::uint8_t code = gauss_jordan::InvertFixed<N>(J_, R);
    if (!known) Fresh(system_).Residuals(point_, f_);
    if (code != kInverted) {
      // The residuals are not needed on this way out, but they may have
      // overflowed, and that is the error to report.
#pragma GCC unroll 4
      for (int i = 0; i < N; ++i) rtl::ComputedBeforeCheck(f_[i]);
      return false;
    }
    gauss_jordan::StepFixed<N>(R, f_, step_);
    return true;
  }

  const System& system_;
  long double point_[N];
  long double J_[N][N];
  long double f_[N];
  long double step_[N];
};

// The observer of a quiet fixed-size solve: at every kCheckEvery-th
// iteration it looks at the flags, ending the solve as soon as one is found
// raised (the caller's own last look then sees it), and at the control's stop
// request; it publishes the iterations begun at each look and exactly at the
// end.
struct FlagWatch : NewtonObserver {
  SolveControl* control;

  explicit FlagWatch(SolveControl* c) : control(c) {}

  [[gnu::always_inline]] bool Begin(int k) {
    if (k % kCheckEvery != 0) return true;
    if (k != 0 && rtl::X87FloatErrors() != 0) return false;
    if (control == nullptr) return true;
    if (control->stopRequested.load(std::memory_order_relaxed)) return false;
    control->begun.store(k + 1, std::memory_order_relaxed);
    return true;
  }

  static int RoomBeforeLook(int k) { return kCheckEvery - k % kCheckEvery; }

  void End(const NewtonRun& run) {
    if (control != nullptr) control->begun.store(run.iterations, std::memory_order_relaxed);
  }
};

// A solve by any fixed-size method (Newton's or one beside it), the flags
// watched now and then; on return x holds the point the method reached.
template <int N, class Method>
[[gnu::always_inline]] inline NewtonRun SolveWith(Method& method, long double (&x)[N], int maxIter,
                                                  const long double& tol, SolveControl* control) {
  FlagWatch watch(control);
  NewtonRun run;
  RunNewton(method, maxIter, tol, watch, run);
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) x[i] = method.Point()[i];
  return run;
}

// From x, the solve of NewtonMulti without a trace, bit for bit. The caller
// has lowered the x87 error flags and looks at them again after the return;
// whatever the outcome, a raised flag means the solve must be made again
// through the general path. On return x holds the point reached (before the
// failed iteration when the Jacobian was singular). A stop request ends the
// solve as Stopped, without setting the control's `stopped`: that is for the
// caller, once its look at the flags has found the outcome good.
template <int N, class System>
[[gnu::always_inline]] inline NewtonRun Solve(const System& system, long double (&x)[N], int maxIter,
                                              const long double& tol, SolveControl* control) {
  FixedNewton<N, System> method(system, x);
  return SolveWith<N>(method, x, maxIter, tol, control);
}

}  // namespace fast_newton
