// Speed of the basin maps: ours on one thread against the same map with the
// GNU Scientific Library's Newton solver, all cores against one, and the time
// from a cancel to the last worker stopping; the curve det J = 0 of a view
// with cross terms, traced, against the map of the same view.

#include <benchmark/benchmark.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>
#include <gsl/gsl_vector.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "DefaultCase.h"
#include "GslDefaultCase.h"
#include "model/QuietSolve.h"
#include "plane/BasinMap.h"
#include "plane/Curves.h"

namespace {

// A map's time as the median of five runs: a single run on a busy machine
// moves the ratios between maps by a tenth and more.
void MapTimed(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

plane::BasinRequest DefaultMap(int size) {
  plane::BasinRequest r;
  LoadDefaultCase();
  r.system = TakeSnapshot(2);
  r.slice.n = 2;
  r.width = r.height = size;
  r.maxIter = 10;
  r.tol = 0.0001L;
  return r;
}

// det J = 0 in the slice Z = 1/2 of XY + Z - 1, YZ + X^2 - 2, XZ + Y^2 - 1
// (a cubic), traced over a 512-pixel view as the plot window asks: a third
// of a pixel of flatness.
void BM_DetCurveTraced512(benchmark::State& state) {
  ClearModel();
  NbrVars = 3;
  const long double rows[3][kCoeffColumns] = {
      {0, 0, 0, 0, 0, 1, 0, 0, -1}, {1, 0, 0, 0, 0, 0, 0, 0, -2}, {0, 0, 1, 0, 0, 0, 0, 0, -1}};
  const long double cross[3][kCrossPairs] = {{1}, {0, 0, 0, 1}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    SetModelRow(i + 1, rows[i]);
    SetModelCrossRow(i + 1, cross[i]);
  }
  const QuadraticSnapshot system = TakeSnapshot(3);
  plane::PlaneSlice slice;
  slice.n = 3;
  slice.point[3] = 0.5L;
  const plane::PlaneRect rect;
  std::size_t points = 0;
  for (auto _ : state) {
    const plane::DetCurve curve = plane::SliceDetCurve(system, slice, rect, 8.0 / 512 / 3);
    points = 0;
    for (const plane::Polyline& line : curve.polylines) points += line.points.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = static_cast<double>(points);
  if (points < 512) state.SkipWithError("the traced curve is missing");
}
BENCHMARK(BM_DetCurveTraced512)->Apply(MapTimed);

void BM_BasinMapSingle512(benchmark::State& state) {
  const plane::BasinRequest r = DefaultMap(512);
  std::size_t roots = 0;
  for (auto _ : state) {
    const plane::BasinMap map = plane::ComputeBasinMap(r, 1);
    roots = map.roots.size();
    benchmark::DoNotOptimize(map.cells.data());
  }
  if (roots != 2) state.SkipWithError("the map did not find the two roots");
}
BENCHMARK(BM_BasinMapSingle512)->Apply(MapTimed);

void BM_BasinMapAllCores512(benchmark::State& state) {
  const plane::BasinRequest r = DefaultMap(512);
  for (auto _ : state) {
    const plane::BasinMap map = plane::ComputeBasinMap(r, 0);
    benchmark::DoNotOptimize(map.cells.data());
  }
  state.counters["threads"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_BasinMapAllCores512)->Apply(MapTimed);

// The same map with a cross term too small to move any start's path: what
// taking cross terms costs the map on the same view, the x87 kernel for two
// unknowns being left for the compiler's code.
void BM_BasinMapCrossSingle512(benchmark::State& state) {
  plane::BasinRequest r = DefaultMap(512);
  r.system.cross[0][0] = 0x1p-40L;
  std::size_t roots = 0;
  for (auto _ : state) {
    const plane::BasinMap map = plane::ComputeBasinMap(r, 1);
    roots = map.roots.size();
    benchmark::DoNotOptimize(map.cells.data());
  }
  if (roots != 2) state.SkipWithError("the map did not find the two roots");
}
BENCHMARK(BM_BasinMapCrossSingle512)->Apply(MapTimed);

// The floor of a map: the quiet solves of its starts alone, on its snapshot
// prepared as a map prepares it, with nothing kept, on one thread.
void BM_BasinMapSolvesOnly512(benchmark::State& state) {
  const plane::BasinRequest r = DefaultMap(512);
  const PreparedSnapshot prepared = PrepareSnapshot(r.system);
  for (auto _ : state) {
    long iterations = 0;
    for (int j = 0; j < r.height; ++j)
      for (int i = 0; i < r.width; ++i) {
        const TVector start = plane::SlicePoint(r.slice, plane::CellCentre(-4, 4, r.width, i),
                                                plane::CellCentre(-4, 4, r.height, j));
        iterations += QuietSolve(prepared, start, r.maxIter, r.tol).iterations;
      }
    benchmark::DoNotOptimize(iterations);
  }
}
BENCHMARK(BM_BasinMapSolvesOnly512)->Apply(MapTimed);

// The largest map the window asks for, on all cores.
void BM_BasinMapAllCores2048(benchmark::State& state) {
  const plane::BasinRequest r = DefaultMap(2048);
  for (auto _ : state) {
    const plane::BasinMap map = plane::ComputeBasinMap(r, 0);
    benchmark::DoNotOptimize(map.cells.data());
  }
}
BENCHMARK(BM_BasinMapAllCores2048)->Unit(benchmark::kMillisecond)->UseRealTime();


// The same 512 x 512 starts with GSL's Newton solver (in double), the same
// stopping rule and limit, each cell's outcome, iterations and root kept as
// ours are.
void BM_BasinMapGsl512(benchmark::State& state) {
  gsl_error_handler_t* previous = gsl_set_error_handler_off();
  gsl_multiroot_function_fdf system = gsl_default_case::System();
  gsl_multiroot_fdfsolver* solver = gsl_multiroot_fdfsolver_alloc(gsl_multiroot_fdfsolver_newton, 2);
  gsl_vector* start = gsl_vector_alloc(2);
  const int size = 512;
  std::vector<plane::BasinCell> cells(static_cast<std::size_t>(size) * size);
  long solved = 0;
  for (auto _ : state) {
    solved = 0;
    for (int j = 0; j < size; ++j) {
      const double y = -4 + (j + 0.5) * 8 / size;
      for (int i = 0; i < size; ++i) {
        const double x = -4 + (i + 0.5) * 8 / size;
        gsl_vector_set(start, 0, x);
        gsl_vector_set(start, 1, y);
        plane::BasinCell& cell = cells[static_cast<std::size_t>(j) * size + i];
        cell.outcome = plane::CellOutcome::LimitReached;
        cell.root = plane::kNoRoot;
        int iterations = 0;
        if (gsl_multiroot_fdfsolver_set(solver, &system, start) != GSL_SUCCESS) {
          cell.outcome = plane::CellOutcome::Singular;
        } else {
          bool met = false;
          while (!met && iterations < 10) {
            ++iterations;
            met = std::fabs(gsl_vector_get(solver->f, 0)) <= 1e-4 && std::fabs(gsl_vector_get(solver->f, 1)) <= 1e-4;
            if (gsl_multiroot_fdfsolver_iterate(solver) != GSL_SUCCESS) {
              cell.outcome = plane::CellOutcome::Singular;
              break;
            }
          }
          if (met) {
            cell.outcome = plane::CellOutcome::Solved;
            cell.root = gsl_vector_get(solver->x, 0) < 0 ? 0 : 1;
            ++solved;
          }
        }
        cell.iterations = static_cast<std::uint16_t>(iterations);
      }
    }
    benchmark::DoNotOptimize(cells.data());
  }
  state.counters["solved"] = static_cast<double>(solved);
  gsl_vector_free(start);
  gsl_multiroot_fdfsolver_free(solver);
  gsl_set_error_handler(previous);
}
BENCHMARK(BM_BasinMapGsl512)->Apply(MapTimed);

// The map by each method on one thread (argument: the MethodKind), with the
// share of its starts that fail at the case's limit of 10 and the mean
// iterations a start.
void MapByMethod(benchmark::State& state, const plane::BasinRequest& request) {
  plane::BasinRequest r = request;
  r.method.kind = static_cast<MethodKind>(state.range(0));
  std::size_t failing = 0, iterations = 0;
  for (auto _ : state) {
    const plane::BasinMap map = plane::ComputeBasinMap(r, 1);
    failing = iterations = 0;
    for (const plane::BasinCell& cell : map.cells) {
      failing += cell.outcome != SolveOutcome::Solved;
      iterations += cell.iterations;
    }
    benchmark::DoNotOptimize(map.cells.data());
  }
  state.counters["failing %"] = 100.0 * static_cast<double>(failing) / (512.0 * 512.0);
  // What the time per start is made of: the methods differ in iterations too.
  state.counters["iterations a start"] = static_cast<double>(iterations) / (512.0 * 512.0);
}
void BM_BasinMapMethod512(benchmark::State& state) { MapByMethod(state, DefaultMap(512)); }
BENCHMARK(BM_BasinMapMethod512)->ArgName("method")->DenseRange(0, 3)->Apply(MapTimed);

// The same near the root (1.25, 1.56), where every start converges and the
// line search's full step passes in every iteration: what a search costs
// when it does not halve.
void BM_BasinMapMethodNearRoot512(benchmark::State& state) {
  plane::BasinRequest r = DefaultMap(512);
  r.rect.umin = 1.0L;
  r.rect.umax = 1.5L;
  r.rect.vmin = 1.4L;
  r.rect.vmax = 1.8L;
  MapByMethod(state, r);
}
BENCHMARK(BM_BasinMapMethodNearRoot512)->ArgName("method")->Arg(0)->Arg(2)->Apply(MapTimed);

// From Cancel to the last worker stopping, with every worker busy on starts
// that each take the full 1,000 iterations.
void BM_BasinMapCancel(benchmark::State& state) {
  plane::BasinRequest r = DefaultMap(2048);
  r.system.cons[0] = 4;  // x^2 + y^2 + 4 = 0: no root, every start runs to the limit
  r.maxIter = 1000;
  plane::BasinMapper mapper;
  for (auto _ : state) {
    mapper.Start(r);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto begin = std::chrono::steady_clock::now();
    mapper.Cancel();
    mapper.WaitIdle();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
}
BENCHMARK(BM_BasinMapCancel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
