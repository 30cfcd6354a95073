#pragma once
// What another thread may know of, and ask of, a solve in progress: how far
// it has come, and that it stop. A solve given no control runs to its end.

#include <atomic>

struct SolveControl {
  // Raised by the watcher; the solver looks at it before each iteration and
  // then ends as it stands, its X the point reached.
  std::atomic<bool> stopRequested{false};
  // The iterations begun so far, published by the solver as it goes.
  std::atomic<int> begun{0};
  // Set by the solver when it ended because a stop was requested.
  bool stopped = false;
};
