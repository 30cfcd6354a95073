// Speed of the numerical core, against the GNU Scientific Library's Newton
// solver and against a hand-written floor, with the heap allocations of a
// solve counted. The ratios are printed from the same run.

#include <benchmark/benchmark.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>
#include <gsl/gsl_vector.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "DefaultCase.h"
#include "GslDefaultCase.h"
#include "RatioReporter.h"
#include "model/NewtonQuadratics.h"
#include "model/QuadraticFastPath.h"
#include "model/QuadraticKernel2.h"
#include "model/Quadratics.h"
#include "model/QuietSolve.h"
#include "numeric/SolveMethod.h"
#include "numeric/UMatrix.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/FloatErrors.h"
#include "rtl/LineList.h"

// Every operator new of the process is counted, so a solve can show that it
// allocates nothing.
namespace {
std::atomic<long> heapAllocations{0};
}

// GCC cannot see that these replacements pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr long double kTol = 0.0001L;

// The machine is shared: the benchmarks whose ratios are goals run several
// times, and the ratios are taken from their medians.
void Repeated(benchmark::internal::Benchmark* b) { b->Repetitions(7)->ReportAggregatesOnly(true); }

TVector DefaultStart() {
  TVector x;
  x[1] = 1;
  x[2] = 2;
  return x;
}

// A results box that keeps its text in one reused buffer.
class MemoryLines : public rtl::LineList {
 public:
  void Clear() override { text_.clear(); }
  void Append(std::string_view line) override {
    text_.append(line);
    text_.push_back('\n');
  }
  std::size_t Size() const { return text_.size(); }

 private:
  std::string text_;
};

void BM_InvertMatrix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix a;
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) a(r, c) = (r == c ? 4.0L : 0.0L) + 1.0L / (r + c);
  TMatrix result;
  std::uint8_t error = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    InvertMatrix(n, a, result, error);
    benchmark::DoNotOptimize(result);
  }
  if (error != kInverted) state.SkipWithError("not inverted");
}
BENCHMARK(BM_InvertMatrix)->Arg(2)->Arg(4);

void BM_NewtonMulti(benchmark::State& state) {
  LoadDefaultCase();
  int iterations = 0;
  bool solved = false;
  const long before = heapAllocations.load();
  for (auto _ : state) {
    TVector x = DefaultStart();
    solved = NewtonMulti(2, 10, x, kTol, iterations, nullptr, EvalQuadratics);
    benchmark::DoNotOptimize(x);
  }
  state.counters["allocs_per_solve"] =
      static_cast<double>(heapAllocations.load() - before) / static_cast<double>(state.iterations());
  if (!solved || iterations != 5) state.SkipWithError("default case not solved in 5 iterations");
}
BENCHMARK(BM_NewtonMulti)->Apply(Repeated);

// The untraced solve as Solve's worker makes it, on the snapshot that Solve
// takes of the system: the fast path.
void BM_UntracedSolve(benchmark::State& state) {
  LoadDefaultCase();
  const QuadraticSnapshot system = TakeSnapshot(2);
  int iterations = 0;
  bool solved = false;
  const long before = heapAllocations.load();
  for (auto _ : state) {
    TVector x = DefaultStart();
    solved = NewtonQuadratics(system, 10, x, kTol, iterations);
    benchmark::DoNotOptimize(x);
  }
  state.counters["allocs_per_solve"] =
      static_cast<double>(heapAllocations.load() - before) / static_cast<double>(state.iterations());
  if (!solved || iterations != 5) state.SkipWithError("default case not solved in 5 iterations");
}
BENCHMARK(BM_UntracedSolve)->Apply(Repeated);

// The fast path alone, with the hand-written x87 kernel for two equations
// and without it: whether the kernel earns its keep.
template <bool kKernel>
void BM_FastSolve(benchmark::State& state) {
  LoadDefaultCase();
  const QuadraticSnapshot system = TakeSnapshot(2);
  const QuadraticRows rows{&system.quad[0][0], &system.lin[0][0], system.cons, kMaxVars};
  const TVector start = DefaultStart();
  FastResult result{};
  long double reached[2];
  for (auto _ : state) {
    result = kKernel ? FastQuadraticSolve(2, rows, start.e, 10, kTol, nullptr, reached)
                     : FastQuadraticSolveWithoutKernel(2, rows, start.e, 10, kTol, nullptr, reached);
    benchmark::DoNotOptimize(reached);
  }
  if (!result.Decided() || result.outcome != SolveOutcome::Solved || result.iterations != 5)
    state.SkipWithError("default case not solved in 5 iterations");
}
void BM_FastSolveKernel(benchmark::State& state) { BM_FastSolve<true>(state); }
void BM_FastSolveNoKernel(benchmark::State& state) { BM_FastSolve<false>(state); }
BENCHMARK(BM_FastSolveKernel)->Apply(Repeated);
BENCHMARK(BM_FastSolveNoKernel)->Apply(Repeated);

// The hand-written kernel's iterations alone, on the default case's
// coefficients as doubles, with only the one look at the flags that every
// solve must end with (it waits for the last operation, so solves cannot
// overlap): no preparation, no result. What the untraced solve costs beyond
// this is its wrapping; GSL over this is the most that any wrapping could
// reach.
void BM_KernelIterations(benchmark::State& state) {
  const quadratic_kernel::System2 system{
      .quad = {{1, 1}, {1, 0}}, .twice = {{2, 2}, {2, 0}}, .lin = {{0, 0}, {0, -1}}, .cons = {-4, -1}, .cross = {}};
  long double start[2] = {1, 2};
  NewtonBlock block{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(start);
    long double point[2] = {start[0], start[1]};
    block = quadratic_kernel::Iterate(system, point, 10, kTol);
    benchmark::DoNotOptimize(rtl::X87FloatErrors());
    benchmark::DoNotOptimize(point);
  }
  if (block.made != 5 || !block.within) state.SkipWithError("the kernel did not solve in 5 iterations");
}
BENCHMARK(BM_KernelIterations)->Apply(Repeated);

void BM_QuietSolve(benchmark::State& state) {
  LoadDefaultCase();
  const QuadraticSnapshot snapshot = TakeSnapshot(2);
  const TVector start = DefaultStart();
  QuietResult result;
  const long before = heapAllocations.load();
  for (auto _ : state) {
    result = QuietSolve(snapshot, start, 10, kTol);
    benchmark::DoNotOptimize(result);
  }
  state.counters["allocs_per_solve"] =
      static_cast<double>(heapAllocations.load() - before) / static_cast<double>(state.iterations());
  if (result.outcome != SolveOutcome::Solved || result.iterations != 5)
    state.SkipWithError("default case not solved in 5 iterations");
}
BENCHMARK(BM_QuietSolve)->Apply(Repeated);

// The cost of one iteration for N = 3 and 4: x_i^2 plus the other unknowns
// equals N, with a root at (1, ..., 1) that the iteration reaches and then
// stays at; a negative tolerance is never met, so every solve makes
// kLongRun iterations. The coefficients are whole numbers, as in the
// default case, or the same divided by 10, which no double holds exactly.
constexpr int kLongRun = 200;

void LoadRunToLimitCase(int n, long double scale) {
  ClearModel();
  NbrVars = n;
  for (int i = 1; i <= n; ++i) {
    long double row[kCoeffColumns] = {};
    for (int j = 1; j <= n; ++j) {
      row[2 * j - 2] = j == i ? scale : 0;
      row[2 * j - 1] = j == i ? 0 : scale;
    }
    row[kCoeffColumns - 1] = -n * scale;
    SetModelRow(i, row);
  }
}

template <bool kFast>
void BM_PerIteration(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LoadRunToLimitCase(n, state.range(1) != 0 ? 0.1L : 1.0L);
  const QuadraticSnapshot system = TakeSnapshot(n);
  int iterations = 0;
  for (auto _ : state) {
    TVector x;
    for (int i = 1; i <= n; ++i) x[i] = 1.5L + 0.25L * i;
    if constexpr (kFast)
      NewtonQuadratics(system, kLongRun, x, -1, iterations);
    else
      NewtonMulti(n, kLongRun, x, -1, iterations, nullptr, EvalQuadratics);
    benchmark::DoNotOptimize(x);
  }
  if (iterations != kLongRun) state.SkipWithError("the run did not reach its limit");
  state.counters["ns_per_iteration"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kLongRun, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_PerIterationGeneral(benchmark::State& state) { BM_PerIteration<false>(state); }
void BM_PerIterationFast(benchmark::State& state) { BM_PerIteration<true>(state); }
BENCHMARK(BM_PerIterationGeneral)->ArgNames({"N", "tenths"})->Args({3, 0})->Args({4, 0})->Args({4, 1})->Apply(Repeated);
BENCHMARK(BM_PerIterationFast)->ArgNames({"N", "tenths"})->Args({3, 0})->Args({4, 0})->Args({4, 1})->Apply(Repeated);

void BM_NewtonMultiTraced(benchmark::State& state) {
  LoadDefaultCase();
  MemoryLines lines;
  int iterations = 0;
  for (auto _ : state) {
    lines.Clear();
    TVector x = DefaultStart();
    NewtonMulti(2, 10, x, kTol, iterations, &lines, EvalQuadratics);
    benchmark::DoNotOptimize(x);
  }
  state.counters["trace_bytes"] = static_cast<double>(lines.Size());
}
BENCHMARK(BM_NewtonMultiTraced);

// The same system in GSL, with the same stopping rule:
// every residual at the start of an iteration within the tolerance.
void BM_GslNewton(benchmark::State& state) {
  gsl_multiroot_function_fdf system = gsl_default_case::System();
  gsl_multiroot_fdfsolver* solver = gsl_multiroot_fdfsolver_alloc(gsl_multiroot_fdfsolver_newton, 2);
  gsl_vector* start = gsl_vector_alloc(2);
  int iterations = 0;
  for (auto _ : state) {
    gsl_vector_set(start, 0, 1);
    gsl_vector_set(start, 1, 2);
    gsl_multiroot_fdfsolver_set(solver, &system, start);  // evaluates at the start
    iterations = 0;
    bool met = false;
    while (!met && iterations < 10) {
      ++iterations;
      met = std::fabs(gsl_vector_get(solver->f, 0)) <= 1e-4 && std::fabs(gsl_vector_get(solver->f, 1)) <= 1e-4;
      gsl_multiroot_fdfsolver_iterate(solver);  // the step, then f and J at the new point
    }
    benchmark::DoNotOptimize(solver->x->data);
  }
  if (iterations != 5) state.SkipWithError("GSL did not take 5 iterations");
  gsl_vector_free(start);
  gsl_multiroot_fdfsolver_free(solver);
}
BENCHMARK(BM_GslNewton)->Apply(Repeated);

// The floor: this one 2 x 2 system, by hand, with no matrix types at all.
void BM_Floor(benchmark::State& state) {
  int iterations = 0;
  long double startX = 1, startY = 2, tol = kTol;
  for (auto _ : state) {
    // Hidden from the optimiser, which would otherwise solve it while compiling.
    benchmark::DoNotOptimize(startX);
    benchmark::DoNotOptimize(startY);
    benchmark::DoNotOptimize(tol);
    long double x = startX, y = startY;
    bool met = false;
    iterations = 0;
    do {
      ++iterations;
      const long double f1 = x * x + y * y - 4, f2 = x * x - y - 1;
      const long double a = 2 * x, b = 2 * y, c = 2 * x, d = -1;
      const long double det = a * d - b * c;
      x += -(d * f1 - b * f2) / det;
      y += -(a * f2 - c * f1) / det;
      met = std::fabs(f1) <= tol && std::fabs(f2) <= tol;
    } while (!met && iterations < 10);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
  if (iterations != 5) state.SkipWithError("the floor did not take 5 iterations");
}
BENCHMARK(BM_Floor)->Apply(Repeated);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("GSL / untraced solve (target: at least 4)", "BM_GslNewton", "BM_UntracedSolve");
  reporter.PrintRatio("untraced solve / floor (target: at most 3.5)", "BM_UntracedSolve", "BM_Floor");
  reporter.PrintRatio("fast path with the x87 kernel / floor", "BM_FastSolveKernel", "BM_Floor");
  reporter.PrintRatio("GSL / the x87 kernel's iterations alone", "BM_GslNewton", "BM_KernelIterations");
  reporter.PrintRatio("untraced solve / the x87 kernel's iterations alone", "BM_UntracedSolve",
                      "BM_KernelIterations");
  reporter.PrintRatio("fast path without the x87 kernel / floor", "BM_FastSolveNoKernel", "BM_Floor");
  reporter.PrintRatio("GSL / fast path without the x87 kernel", "BM_GslNewton", "BM_FastSolveNoKernel");
  reporter.PrintRatio("fast path, without / with the x87 kernel", "BM_FastSolveNoKernel", "BM_FastSolveKernel");
  reporter.PrintRatio("GSL / general NewtonMulti", "BM_GslNewton", "BM_NewtonMulti");
  reporter.PrintRatio("general NewtonMulti / floor", "BM_NewtonMulti", "BM_Floor");
  reporter.PrintRatio("untraced solve / general NewtonMulti", "BM_UntracedSolve", "BM_NewtonMulti");
  reporter.PrintRatio("quiet solve / general NewtonMulti", "BM_QuietSolve", "BM_NewtonMulti");
  for (const char* args : {"N:3/tenths:0", "N:4/tenths:0", "N:4/tenths:1"}) {
    const std::string what = std::string("per iteration, fast / general, ") + args + " (target: at most 0.667)";
    reporter.PrintRatio(what.c_str(), std::string("BM_PerIterationFast/") + args,
                        std::string("BM_PerIterationGeneral/") + args);
  }
  reporter.PrintRatio("GSL map / ours on one thread (target: at least 4)", "BM_BasinMapGsl512",
                      "BM_BasinMapSingle512");
  const unsigned cores = std::thread::hardware_concurrency();
  const std::string speedUp = "one thread / all cores (target: at least 0.6 x " + std::to_string(cores) +
                              " = " + std::to_string(0.6 * cores).substr(0, 4) + ")";
  reporter.PrintRatio(speedUp.c_str(), "BM_BasinMapSingle512", "BM_BasinMapAllCores512");
  reporter.PrintRatio("map with a cross term / without, one thread (target: at most 1.5)",
                      "BM_BasinMapCrossSingle512", "BM_BasinMapSingle512");
  reporter.PrintRatio("traced det J = 0 of a 512-pixel view / its map on one thread (the smaller the better)",
                      "BM_DetCurveTraced512", "BM_BasinMapSingle512");
  reporter.PrintRatio("map on one thread / its solves alone (the closer to 1 the better)", "BM_BasinMapSingle512",
                      "BM_BasinMapSolvesOnly512");
  for (int kind = 1; kind <= 3; ++kind) {
    const std::string what = std::string("map by ") + MethodName(static_cast<MethodKind>(kind)) +
                             " / by Newton-Raphson (target: at most 2)";
    reporter.PrintRatio(what.c_str(), "BM_BasinMapMethod512/method:" + std::to_string(kind),
                        "BM_BasinMapMethod512/method:0");
  }
  reporter.PrintRatio("map near a root, where no search halves, by the line search / by Newton-Raphson",
                      "BM_BasinMapMethodNearRoot512/method:2", "BM_BasinMapMethodNearRoot512/method:0");
  benchmark::Shutdown();
  return 0;
}
