#include "model/SolveReport.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

#include "model/NewtonQuadratics.h"
#include "model/Quadratics.h"
#include "model/QuietSolve.h"
#include "numeric/SolveControl.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/Messages.h"
#include "rtl/NumberText.h"

namespace {

constexpr long double kDefaultStart[4] = {1, 2, 1, 2};
constexpr int kDefaultMaxIter = 0;
constexpr long double kDefaultTolerance = 0.0001L;
constexpr int kFallbackDecimals = 2;
// What follows the trace at most: the outcome, the title and the solution.
constexpr std::int64_t kOutcomeLines = 3;

// The worker hands its trace over in chunks, and runs at most a few chunks
// ahead of the thread that shows them: a trace that is cancelled must not
// leave seconds of lines still to be shown.
constexpr long kChunkLines = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr long kQueuedLinesMax = 8 * kChunkLines;

std::string Counted(std::string_view text, int count) {
  std::string line(text);
  line.replace(line.find("%d"), 2, rtl::FormatInt(count));
  return line;
}

// Lines, each ended by '\n'.
struct Chunk {
  std::string text;
  long lines = 0;
};

}  // namespace

// Everything the two threads share; the mutex guards all but the inputs
// (written before the worker starts) and the control (atomic where it must be).
struct SolveRunState {
  QuadraticSnapshot system;
  int n = 0;
  TVector x;
  int maxIter = 0;
  long double tol = 0;
  bool trace = false;
  SolveControl control;

  std::mutex mutex;
  std::condition_variable callerWake;
  std::condition_variable workerWake;
  std::deque<Chunk> chunks;
  long queuedLines = 0;
  std::optional<std::string> message;  // shown by the caller while the worker waits
  bool messageClosed = false;
  bool finished = false;
  bool abandoned = false;  // the caller has given the run up
  bool solved = false;
  int iterations = 0;
  std::exception_ptr error;
};

namespace {

class WorkerLines final : public rtl::LineList {
 public:
  explicit WorkerLines(SolveRunState& s) : s_(s) {}

  // The solver never clears its trace box.
  void Clear() override { local_ = Chunk{}; }

  void Append(std::string_view line) override {
    if (local_.text.empty()) local_.text.reserve(kChunkBytes + 256);
    local_.text.append(line);
    local_.text.push_back('\n');
    ++local_.lines;
    if (local_.lines >= kChunkLines || local_.text.size() >= kChunkBytes) Hand(false);
  }

  // Passes the lines on; unless `now`, waits while the caller has enough.
  void Hand(bool now) {
    if (local_.lines == 0) return;
    std::unique_lock lock(s_.mutex);
    if (!now) s_.workerWake.wait(lock, [this] { return s_.queuedLines < kQueuedLinesMax || s_.abandoned; });
    if (!s_.abandoned) {
      s_.chunks.push_back(std::move(local_));
      s_.queuedLines += s_.chunks.back().lines;
    }
    local_ = Chunk{};
    lock.unlock();
    s_.callerWake.notify_one();
  }

 private:
  SolveRunState& s_;
  Chunk local_;
};

class WorkerMessages final : public rtl::MessageHandler {
 public:
  WorkerMessages(SolveRunState& s, WorkerLines& lines) : s_(s), lines_(lines) {}

  void ShowMessage(std::string_view text) override {
    lines_.Hand(true);
    std::unique_lock lock(s_.mutex);
    if (s_.abandoned) return;
    s_.message.emplace(text);
    s_.messageClosed = false;
    s_.callerWake.notify_one();
    s_.workerWake.wait(lock, [this] { return s_.messageClosed || s_.abandoned; });
  }

 private:
  SolveRunState& s_;
  WorkerLines& lines_;
};

void Work(SolveRunState& s) {
  const ThreadSnapshot evaluated(s.system);
  WorkerLines lines(s);
  WorkerMessages messages(s, lines);
  rtl::SetThreadMessageHandler(&messages);
  bool solved = false;
  int iterations = 0;
  std::exception_ptr error;
  try {
    if (s.trace) {
      solved = NewtonMulti(s.n, s.maxIter, s.x, s.tol, iterations, &lines, EvalThreadSnapshot, &s.control);
    } else {
      // Without a trace the fast exact path, with NewtonMulti's results.
      solved = NewtonQuadratics(s.system, s.maxIter, s.x, s.tol, iterations, &s.control);
    }
  } catch (...) {
    error = std::current_exception();
  }
  try {
    lines.Hand(true);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  rtl::SetThreadMessageHandler(nullptr);
  {
    const std::lock_guard lock(s.mutex);
    s.solved = solved;
    s.iterations = iterations;
    s.error = error;
    s.finished = true;
  }
  s.callerWake.notify_one();
}

void AppendLines(rtl::LineList& memo, const Chunk& chunk) {
  std::string_view text = chunk.text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    memo.Append(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
}

}  // namespace

int SolutionDecimals(long double tolerance) {
  // A tolerance of 0 or below has no logarithm; taking it would raise a
  // floating-point error and lose the solution line.
  if (!(tolerance > 0)) return kFallbackDecimals;
  const long double d = -std::trunc(std::log10(tolerance));
  return d >= 0 && d <= 18 ? static_cast<int>(d) : kFallbackDecimals;
}

std::string SolutionLine(int N, const long double* x, int decimals) {
  std::string line;
  for (int i = 0; i < N; ++i) {
    line += "  ";
    line += kVariableLetters[i];
    line += " = ";
    line += rtl::FormatPrecision(x[i], decimals);
  }
  return line;
}

SolveInputs ReadSolveInputs(const SolveSetup& setup) {
  SolveInputs inputs;
  for (int i = 0; i < 4; ++i) inputs.start[i + 1] = rtl::ReadReal(setup.start[i]).value_or(kDefaultStart[i]);
  inputs.maxIter = rtl::ReadWhole(setup.maxIter).value_or(kDefaultMaxIter);
  inputs.tol = rtl::ReadReal(setup.tolerance).value_or(kDefaultTolerance);
  return inputs;
}

SolveRun::SolveRun(const SolveSetup& setup, rtl::LineList& memo)
    : state_(std::make_unique<SolveRunState>()), memo_(memo) {
  SolveRunState& s = *state_;
  s.n = setup.N;
  const SolveInputs inputs = ReadSolveInputs(setup);
  s.x = inputs.start;
  s.maxIter = inputs.maxIter;
  s.tol = inputs.tol;
  s.trace = setup.trace;
  s.system = TakeSnapshot(setup.N);
  s.control.traceLineLimit = std::max<std::int64_t>(setup.lineRoom - 1 - kOutcomeLines, 0);

  memo.Append("-----------------------------");
  worker_ = std::thread(Work, std::ref(s));
}

SolveRun::~SolveRun() {
  SolveRunState& s = *state_;
  s.control.stopRequested.store(true);
  {
    const std::lock_guard lock(s.mutex);
    s.abandoned = true;
  }
  s.workerWake.notify_all();
  worker_.join();
}

void SolveRun::RequestStop() { state_->control.stopRequested.store(true); }

int SolveRun::Begun() const { return state_->control.begun.load(std::memory_order_relaxed); }

int SolveRun::Limit() const { return std::max(state_->maxIter, 1); }

// Read once the report is complete: the worker has ended, and Serve saw it
// end under the lock.
bool SolveRun::Solved() const { return reported_ && state_->solved; }

bool SolveRun::Serve(std::chrono::nanoseconds wait, long maxLines) {
  if (reported_) return true;
  SolveRunState& s = *state_;
  std::deque<Chunk> taken;
  std::optional<std::string> message;
  bool finished = false;
  {
    std::unique_lock lock(s.mutex);
    s.callerWake.wait_for(lock, wait, [&] {
      return s.finished || s.message.has_value() || (maxLines > 0 && !s.chunks.empty());
    });
    const bool all = s.finished || s.message.has_value();
    long takenLines = 0;
    while (!s.chunks.empty() && (all || takenLines < maxLines)) {
      takenLines += s.chunks.front().lines;
      taken.push_back(std::move(s.chunks.front()));
      s.chunks.pop_front();
    }
    s.queuedLines -= takenLines;
    message.swap(s.message);
    finished = s.finished;
  }
  s.workerWake.notify_one();

  for (const Chunk& chunk : taken) AppendLines(memo_, chunk);
  if (message) {
    struct CloseBox {
      SolveRunState& s;
      ~CloseBox() {
        {
          const std::lock_guard lock(s.mutex);
          s.messageClosed = true;
        }
        s.workerWake.notify_one();
      }
    } closeBox{s};
    rtl::ShowMessage(*message);
  }
  if (!finished) return false;

  reported_ = true;
  if (s.error) std::rethrow_exception(s.error);
  AppendOutcome();
  return true;
}

void SolveRun::AppendOutcome() {
  const SolveRunState& s = *state_;
  const int iterations = s.iterations;
  std::string outcome;
  if (s.control.stopped) {
    outcome = Counted("Stopped by the user after %d iterations", iterations);
  } else if (s.control.traceFull) {
    outcome = Counted("Trace stopped: the results box is full after %d iterations", iterations);
  } else if (!s.solved && iterations < 2) {
    memo_.Append("Singular matrix prevents finding solution");
    return;
  } else {
    outcome = Counted(s.solved ? "Solved in %d iterations" : "Residual tolerance not met in %d iterations",
                      iterations);
  }
  memo_.Append(outcome);
  memo_.Append("SOLUTION");
  memo_.Append(SolutionLine(s.n, s.x.e, SolutionDecimals(s.tol)));
}

bool SolveAndReport(const SolveSetup& setup, rtl::LineList& memo) {
  SolveRun run(setup, memo);
  while (!run.Serve(std::chrono::hours(1))) {
  }
  return run.Solved();
}
