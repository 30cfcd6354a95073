#include "model/SolveReport.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "model/NewtonQuadratics.h"
#include "model/Quadratics.h"
#include "model/QuietSolve.h"
#include "model/WorkerHandOff.h"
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

}  // namespace

// The inputs, written before the worker starts; the control (atomic where it
// must be); the hand-off; and the results, written by the worker before it
// finishes and read by the caller once it has seen the end.
struct SolveRunState {
  QuadraticSnapshot system;
  int n = 0;
  TVector x;
  int maxIter = 0;
  long double tol = 0;
  bool trace = false;
  SolveControl control;

  WorkerHandOff handOff{kQueuedLinesMax};
  bool solved = false;
  int iterations = 0;
  std::exception_ptr error;
};

namespace {

// The solver's message, shown by the caller at its point in the trace.
class WorkerMessages final : public rtl::MessageHandler {
 public:
  WorkerMessages(WorkerHandOff& handOff, HandedLines& lines) : handOff_(handOff), lines_(lines) {}

  void ShowMessage(std::string_view text) override {
    lines_.Flush();
    handOff_.Ask(text);
  }

 private:
  WorkerHandOff& handOff_;
  HandedLines& lines_;
};

void Work(SolveRunState& s) {
  const ThreadSnapshot evaluated(s.system);
  HandedLines lines(s.handOff, kChunkLines, kChunkBytes);
  WorkerMessages messages(s.handOff, lines);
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
    lines.Flush();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  rtl::SetThreadMessageHandler(nullptr);
  s.solved = solved;
  s.iterations = iterations;
  s.error = error;
  s.handOff.Finish();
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
  s.handOff.Abandon();
  worker_.join();
}

void SolveRun::RequestStop() { state_->control.stopRequested.store(true); }

int SolveRun::Begun() const { return state_->control.begun.load(std::memory_order_relaxed); }

int SolveRun::Limit() const { return std::max(state_->maxIter, 1); }

// Read once the report is complete: the worker has finished, and Serve saw
// it finish through the hand-off.
bool SolveRun::Solved() const { return reported_ && state_->solved; }

bool SolveRun::Serve(std::chrono::nanoseconds wait, long maxLines) {
  if (reported_) return true;
  SolveRunState& s = *state_;
  const WorkerHandOff::Taken taken = s.handOff.Take(wait, maxLines);
  for (const LineChunk& chunk : taken.chunks) AppendChunk(memo_, chunk);
  if (taken.message) {
    struct Shown {
      WorkerHandOff& handOff;
      ~Shown() { handOff.Shown(); }
    } shown{s.handOff};
    rtl::ShowMessage(*taken.message);
  }
  if (!taken.finished) return false;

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
