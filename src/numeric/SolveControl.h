#pragma once
// What another thread may know of, and ask of, a solve in progress: how far
// it has come, and that it stop. A solve given no control runs to its end.

#include <atomic>
#include <cstdint>
#include <limits>

struct SolveControl {
  // Raised by the watcher; the solver looks at it before each iteration and
  // then ends as it stands, its X the point reached.
  std::atomic<bool> stopRequested{false};
  // The iterations begun so far, published by the solver as it goes.
  std::atomic<int> begun{0};
  // Set by the solver when it ended because a stop was requested.
  bool stopped = false;

  // With a trace: the most lines it may write. Before an iteration whose
  // lines could pass it the solver ends as for a stop, with traceFull set in
  // place of stopped, so that the box the trace goes to never overflows.
  std::int64_t traceLineLimit = std::numeric_limits<std::int64_t>::max();
  bool traceFull = false;
};
