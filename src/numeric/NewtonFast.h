#pragma once
// NewtonMulti's untraced loop for a system of fixed size whose evaluator the
// compiler can see, with the floating-point flags read only now and then.
//
// Everything here is inline, to be instantiated by the owner of the system;
// that owner keeps the promises the loop relies on:
// - the evaluator has no side effects, so that a solve can be run again from
//   its start point through the general path and get the same results;
// - nothing between the caller's first and last look at the flags does SSE
//   arithmetic, since only the x87 status word is read;
// - the inputs are finite, so that every infinity or NaN in the loop comes
//   from an operation that raised a flag, and the operations this loop skips
//   (exact ones, on finite operands) can never be the first to raise one.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "numeric/GaussJordan.h"
#include "numeric/SolveControl.h"
#include "rtl/FloatErrors.h"

namespace fast_newton {

enum class Ending : std::uint8_t {
  Converged,     // the residuals of the last iteration met the tolerance
  LimitReached,  // the limit ran out first
  Singular,      // the last iteration's Jacobian could not be inverted
  Stopped,       // a stop was requested before the next iteration
  Flagged,       // an error flag was found raised: nothing else holds
};

struct Run {
  Ending ending;
  int iterations;  // begun, as NewtonMulti counts them
};

// What a system's own run of iterations (see Solve) made of them.
enum class BlockEnding : std::uint8_t {
  Exhausted,  // all the iterations asked for were made, none within the tolerance
  Within,     // the last iteration made had its residuals within the tolerance
  GivenBack,  // the iteration after those made is left to the loop
};

struct Block {
  int made;  // whole iterations, each with the point moved by its step
  BlockEnding ending;
};

// Iterations between two looks at the flags and at the stop request: often
// enough that a run gone to infinities ends soon, and a stop is seen within
// microseconds.
inline constexpr int kCheckEvery = 32;

// The object itself, with the compiler made to forget what it knew of its
// contents.
template <class T>
[[gnu::always_inline]] inline const T& Fresh(const T& object) {
  const T* p = &object;
  asm("" : "+r"(p));
  return *p;
}

// From x, the iterations of NewtonMulti without a trace, bit for bit: the
// same evaluation, inversion and step, the same convergence test and limit.
// The caller has lowered the x87 error flags and looks at them again after
// the return; whatever the ending, a raised flag means the run must be made
// again through the general path. System::Residuals(x, f) and
// System::Jacobian(x, J) compute them at x as the general evaluator does.
//
// A system may also offer Iterations(point, room, tol): from point, up to
// room iterations (at least one) exactly as this loop makes them, ending
// after one whose residuals are within tol, and giving back undone an
// iteration that it does not cover, having raised no flag that the loop
// would not raise in it.
//
// On return x holds the point reached (before the failed iteration when the
// Jacobian was singular). With a control, the iterations begun are published
// at each look and are exact on return. Inlined into each caller: the
// loop is scheduled with the caller's own code, which is measurably quicker.
template <int N, class System>
[[gnu::always_inline]] inline Run Solve(const System& system, long double (&x)[N], int maxIter, long double tol,
                                        SolveControl* control) {
  // A local point, never seen by the flag checks' memory barrier.
  long double point[N];
#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) point[i] = x[i];

  Run run{Ending::LimitReached, 0};
  int k = 0;
  for (;;) {
    if (k % kCheckEvery == 0) {
      if (k != 0 && rtl::X87FloatErrors() != 0) {
        run = {Ending::Flagged, k};
        break;
      }
      if (control != nullptr) {
        if (control->stopRequested.load(std::memory_order_relaxed)) {
          run = {Ending::Stopped, k};
          break;
        }
        control->begun.store(k + 1, std::memory_order_relaxed);
      }
    }
    if constexpr (requires(long double (&p)[N]) { system.Iterations(p, 1, tol); }) {
      // Up to the next look at the flags, and never past the limit.
      const int toCheck = kCheckEvery - k % kCheckEvery;
      const int room = std::clamp(maxIter - k, 1, toCheck);
      const Block block = Fresh(system).Iterations(point, room, tol);
      k += block.made;
      if (block.ending == BlockEnding::Within) {
        run = {Ending::Converged, k};
        break;
      }
      if (block.ending == BlockEnding::Exhausted) {
        if (k >= maxIter) {
          run = {Ending::LimitReached, k};
          break;
        }
        continue;
      }
    }
    ++k;

    // The Jacobian is evaluated and inverted before the residuals, which
    // only the step needs: fewer values are live at a time, and x87
    // registers are few. The values are the same, and so are the flags,
    // which are sticky.
    //
    // The coefficients are read from memory where they are used: kept in
    // registers across the loop they would be spilled, and an extended real
    // written out and read back costs more than a load.
    long double J[N][N];
    Fresh(system).Jacobian(point, J);
    long double R[N][N];
    const std::uint8_t code = gauss_jordan::InvertFixed<N>(J, R);

    long double f[N];
    Fresh(system).Residuals(point, f);
    if (code != kInverted) {
      // The residuals are not needed on this way out, but they may have
      // overflowed, and that is the error to report.
#pragma GCC unroll 4
      for (int i = 0; i < N; ++i) rtl::ComputedBeforeCheck(f[i]);
      run = {Ending::Singular, k};
      break;
    }
    long double step[N];
    gauss_jordan::StepFixed<N>(R, f, step);
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) point[i] = point[i] + step[i];

    bool within = true;
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) within = within && std::fabs(f[i]) <= tol;
    if (within || k >= maxIter) {
      run = {within ? Ending::Converged : Ending::LimitReached, k};
      break;
    }
  }

#pragma GCC unroll 4
  for (int i = 0; i < N; ++i) x[i] = point[i];
  if (control != nullptr) control->begun.store(run.iterations, std::memory_order_relaxed);
  return run;
}

}  // namespace fast_newton
