#pragma once
// The one Newton-Raphson iteration of the program, in the shape of a library
// root finder: a method holds the state of a solve and makes its phases
// (evaluate the residuals and the Jacobian, invert, step, move, test), a
// driver runs them until an outcome is reached, and an observer given as a
// template parameter hears of each phase. The trace, the records, the stop
// request and the trace line cap are observers; a quiet solve passes the
// plain NewtonObserver, whose calls compile to nothing.
//
// A method M offers:
//   void Evaluate();                   the residuals and the Jacobian at the point
//   bool InvertAndStep(bool inverse);  false when the Jacobian is singular; with
//                                      `inverse`, the inverse is kept for the observer
//   void Move();                       the point moved by the step
//   bool Within(long double tol) const;
// A method with ways of failing of its own offers
//   SolveOutcome StepFailure() const;  what a false InvertAndStep means
//   bool Move();                       false when the point could not move
// and a failure of its own at a point within the tolerance is no failure:
// the residuals there met it, and the solve is Solved at that point.
// and may offer a run of whole iterations made faster by other means:
//   NewtonBlock Block(int room, const long double& tol);
// An observer O offers what NewtonObserver does; it reads the method's state
// through the method itself, so a method keeps only what its observers read.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "numeric/SolveControl.h"
#include "numeric/SolveOutcome.h"

// What a method's Block made of the iterations it was given.
struct NewtonBlock {
  int made;        // whole iterations, each with the point moved by its step
  bool within;     // the last one made had its residuals within the tolerance
  bool givenBack;  // the iteration after those made is left to the driver
};

// The observer that looks at nothing: every call is empty and inline.
struct NewtonObserver {
  // Whether Stepped reads the inverse (which the methods then keep).
  static constexpr bool kReadsInverse = false;
  // Before iteration k + 1; false ends the solve as Stopped.
  bool Begin(int) { return true; }
  template <class M>
  void TrialPoint(int, const M&) {}
  template <class M>
  void Evaluated(const M&) {}
  template <class M>
  void Stepped(const M&) {}
  // After the move, or the attempt at one.
  template <class M>
  void Moved(const M&) {}
  void End(const NewtonRun&) {}
};

// What a false InvertAndStep of the method means.
template <class Method>
[[gnu::always_inline]] inline SolveOutcome StepFailureOf(const Method& method) {
  if constexpr (requires { method.StepFailure(); })
    return method.StepFailure();
  else
    return SolveOutcome::Singular;
}

// A solve that another thread watches and may ask to stop: it publishes the
// iterations begun and ends before the next one once a stop is requested.
struct StopWatch : NewtonObserver {
  SolveControl& control;

  explicit StopWatch(SolveControl& c) : control(c) {}

  // True, with the control's `stopped` set, once a stop has been requested.
  bool StopRequested() {
    if (!control.stopRequested.load(std::memory_order_relaxed)) return false;
    control.stopped = true;
    return true;
  }
  void Publish(int k) { control.begun.store(k + 1, std::memory_order_relaxed); }

  bool Begin(int k) {
    if (StopRequested()) return false;
    Publish(k);
    return true;
  }
};

// Runs the iterations of `method` until every residual of an iteration is
// within `tol` (Solved), `maxIter` iterations have been made (LimitReached;
// a limit below 1 acts as 1), the Jacobian cannot be inverted (Singular) or
// the observer ends the solve (Stopped). `run` holds the iterations begun as
// it goes; an error that a phase throws leaves it at the iteration that
// raised it. Inlined into each caller, so that a quiet solve is scheduled
// with the caller's own code.
template <class Method, class Observer>
[[gnu::always_inline]] inline void RunNewton(Method& method, int maxIter, const long double& tol, Observer& observer,
                                             NewtonRun& run) {
  int k = 0;
  for (;;) {
    if (!observer.Begin(k)) {
      run = {SolveOutcome::Stopped, k};
      break;
    }
    if constexpr (requires { method.Block(1, tol); }) {
      // Up to the observer's next look, and never past the limit.
      const int room = std::clamp(maxIter - k, 1, observer.RoomBeforeLook(k));
      const NewtonBlock block = method.Block(room, tol);
      k += block.made;
      if (block.within) {
        run = {SolveOutcome::Solved, k};
        break;
      }
      if (!block.givenBack) {
        if (k >= maxIter) {
          run = {SolveOutcome::LimitReached, k};
          break;
        }
        continue;
      }
    }
    ++k;
    run.iterations = k;

    observer.TrialPoint(k, method);
    method.Evaluate();
    observer.Evaluated(method);
    if (!method.InvertAndStep(Observer::kReadsInverse)) {
      const SolveOutcome failure = StepFailureOf(method);
      run = {failure != SolveOutcome::Singular && method.Within(tol) ? SolveOutcome::Solved : failure, k};
      break;
    }
    observer.Stepped(method);
    if constexpr (std::is_same_v<decltype(method.Move()), bool>) {
      const bool moved = method.Move();
      observer.Moved(method);
      if (!moved) {
        run = {method.Within(tol) ? SolveOutcome::Solved : SolveOutcome::LineSearchFailed, k};
        break;
      }
    } else {
      method.Move();
      observer.Moved(method);
    }

    const bool within = method.Within(tol);
    if (within || k >= maxIter) {
      run = {within ? SolveOutcome::Solved : SolveOutcome::LimitReached, k};
      break;
    }
  }
  observer.End(run);
}
