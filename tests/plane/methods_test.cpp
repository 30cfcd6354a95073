// The methods beside Newton-Raphson: what each must be by construction, the
// reference figures of the start-up case and of a small system, and cases
// where the methods part ways.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "model/QuietSolve.h"
#include "numeric/MethodSolve.h"
#include "numeric/MethodSteps.h"
#include "numeric/MethodsGeneral.h"
#include "numeric/NewtonCore.h"
#include "plane/BasinMap.h"
#include "TwoEquations.h"

namespace {

// The start-up case: X^2 + Y^2 - 4 = 0, X^2 - Y - 1 = 0.
const QuadraticSnapshot kStartUp = System2({1, 0, 1, 0, -4}, {1, 0, 0, -1, -1});
// Two parabolas, X^2 - Y - 1 = 0 and Y^2 - X - 1 = 0, with four roots.
const QuadraticSnapshot kParabolas = System2({1, 0, 0, -1, -1}, {0, -1, 1, 0, -1});

const SolveMethod kNewton{MethodKind::Newton};
const SolveMethod kDamped{MethodKind::Damped, 0.5L};
const SolveMethod kLineSearch{MethodKind::LineSearch};
const SolveMethod kBroyden{MethodKind::Broyden};

TVector Point(long double x, long double y) {
  TVector p;
  p[1] = x;
  p[2] = y;
  return p;
}

// The ten bytes of each of X and Y, without the padding.
bool SameBytes(const TVector& a, const TVector& b) {
  return std::memcmp(&a.e[0], &b.e[0], 10) == 0 && std::memcmp(&a.e[1], &b.e[1], 10) == 0;
}

// The trial points and residuals of every iteration of a general solve.
struct PathTaker : NewtonObserver {
  std::vector<TVector> points;
  std::vector<long double> phis;
  template <class M>
  void TrialPoint(int, const M& m) {
    points.push_back(m.X());
  }
  template <class M>
  void Evaluated(const M& m) {
    phis.push_back(method_steps::Phi(m.N(), m.F().e));
  }
};

template <class Make>
NewtonRun Walk(const QuadraticSnapshot& s, const TVector& start, int limit, long double tol, PathTaker& path,
               const Make& make) {
  const auto evaluate = [&s](int, const TVector& X, TVector& F, TMatrix& J) { EvaluateSnapshot(s, X, F, J); };
  const auto residuals = [&s](int, const TVector& X, TVector& F) { SnapshotResiduals(s, X, F); };
  TVector x = start;
  auto method = make(x, evaluate, residuals);
  NewtonRun run;
  RunNewton(method, limit, tol, path, run);
  return run;
}

NewtonRun WalkLineSearch(const QuadraticSnapshot& s, const TVector& start, int limit, PathTaker& path) {
  return Walk(s, start, limit, 0.0001L, path, [&](TVector& x, const auto& evaluate, const auto& residuals) {
    return GeneralLineSearch<std::decay_t<decltype(evaluate)>, std::decay_t<decltype(residuals)>>(2, x, evaluate,
                                                                                                 residuals);
  });
}

std::vector<TVector> Grid(long double ymin, long double ymax, int side) {
  std::vector<TVector> starts;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i)
      starts.push_back(Point(-4 + 8.0L * i / (side - 1), ymin + (ymax - ymin) * j / (side - 1)));
  return starts;
}

TEST(Methods, DampedNewtonWithLambdaOneIsNewtonBitForBit) {
  const SolveMethod one{MethodKind::Damped, 1};
  for (const QuadraticSnapshot& s : {kStartUp, kParabolas})
    for (const TVector& start : Grid(-4, 4, 23))
      for (int limit : {1, 3, 10, 50}) {
        const QuietResult newton = GeneralQuietSolve(s, kNewton, start, limit, 0.0001L);
        for (const QuietResult& damped :
             {GeneralQuietSolve(s, one, start, limit, 0.0001L), QuietSolve(PrepareSnapshot(s), one, start, limit, 0.0001L)}) {
          EXPECT_EQ(damped.outcome, newton.outcome);
          EXPECT_EQ(damped.iterations, newton.iterations);
          EXPECT_TRUE(SameBytes(damped.X, newton.X)) << start[1] << ", " << start[2] << " limit " << limit;
        }
      }
}

TEST(Methods, TheLineSearchNeverAcceptsAStepThatRaisesPhi) {
  int searched = 0;
  for (const QuadraticSnapshot& s : {kStartUp, kParabolas})
    for (const TVector& start : Grid(-4, 4, 31)) {
      PathTaker path;
      WalkLineSearch(s, start, 50, path);
      for (std::size_t k = 1; k < path.phis.size(); ++k) {
        EXPECT_LE(path.phis[k], path.phis[k - 1]) << "from " << start[1] << ", " << start[2] << " iteration " << k;
        ++searched;
      }
    }
  EXPECT_GT(searched, 1000);
}

TEST(Methods, BroydensFirstStepIsNewtonsAndOnALinearSystemTheyAgreeAfterOne) {
  for (const TVector& start : Grid(-4, 4, 15)) {
    const QuietResult newton = GeneralQuietSolve(kStartUp, kNewton, start, 1, -1);
    const QuietResult broyden = GeneralQuietSolve(kStartUp, kBroyden, start, 1, -1);
    EXPECT_EQ(broyden.outcome, newton.outcome);
    EXPECT_TRUE(SameBytes(broyden.X, newton.X)) << start[1] << ", " << start[2];
  }
  // X + 2Y - 2 = 0, 3X - Y + 1 = 0: one Newton step lands on the root.
  const QuadraticSnapshot linear = System2({0, 1, 0, 2, -2}, {0, 3, 0, -1, 1});
  for (const TVector& start : Grid(-4, 4, 9)) {
    const QuietResult newton = GeneralQuietSolve(linear, kNewton, start, 2, 1e-15L);
    const QuietResult broyden = GeneralQuietSolve(linear, kBroyden, start, 2, 1e-15L);
    EXPECT_EQ(broyden.outcome, SolveOutcome::Solved);
    EXPECT_EQ(broyden.iterations, newton.iterations);
    EXPECT_NEAR(static_cast<double>(broyden.X[1]), 0, 1e-15);
    EXPECT_NEAR(static_cast<double>(broyden.X[2]), 1, 1e-15);
  }
}

TEST(Methods, EachNewEndingIsReachedByASmallCase) {
  // X^2 + 3 = 0 from 1: Newton's step goes to -1, where F is what it was, so
  // Broyden's secant has a zero denominator.
  QuadraticSnapshot noRoot;
  noRoot.n = 1;
  noRoot.quad[0][0] = 1;
  noRoot.cons[0] = 3;
  struct Case {
    const QuadraticSnapshot& system;
    TVector start;
    SolveMethod method;
    SolveOutcome outcome;
    int iterations;
  };
  const Case cases[] = {
      {noRoot, Point(1, 0), kBroyden, SolveOutcome::BroydenVanished, 2},
      {noRoot, Point(1, 0), kNewton, SolveOutcome::LimitReached, 10},
      // The start-up case below Y = -1/2: the search runs into det J = 0 at X = 0.
      {kStartUp, Point(0.5L, -1.5L), kLineSearch, SolveOutcome::LineSearchFailed, 6},
  };
  for (const Case& c : cases) {
    for (const QuietResult& r : {GeneralQuietSolve(c.system, c.method, c.start, 10, 0.0001L),
                                 QuietSolve(PrepareSnapshot(c.system), c.method, c.start, 10, 0.0001L)}) {
      EXPECT_EQ(r.outcome, c.outcome) << MethodName(c.method.kind);
      EXPECT_EQ(r.iterations, c.iterations) << MethodName(c.method.kind);
    }
  }
  const QuietResult stalled = GeneralQuietSolve(kStartUp, kLineSearch, Point(0.5L, -1.5L), 50, 0.0001L);
  EXPECT_LT(std::fabs(stalled.X[1]), 1e-4L);
  EXPECT_EQ(stalled.outcome, SolveOutcome::LineSearchFailed);
}

// e_k = max |x_k - root| at the trial points of a solve from (1, 2) of
// X + 2Y - 2 = 0, X^2 + 4Y^2 - 4 = 0, whose root there is (0, 1).
std::vector<long double> Errors(const SolveMethod& how) {
  const QuadraticSnapshot s = System2({0, 1, 0, 2, -2}, {1, 0, 4, 0, -4});
  PathTaker path;
  const auto evaluate = [&s](int, const TVector& X, TVector& F, TMatrix& J) { EvaluateSnapshot(s, X, F, J); };
  const auto residuals = [&s](int, const TVector& X, TVector& F) { SnapshotResiduals(s, X, F); };
  TVector x = Point(1, 2);
  NewtonRun run;
  if (how.kind == MethodKind::Broyden) {
    GeneralBroyden<decltype(evaluate), decltype(residuals)> m(2, x, evaluate, residuals);
    RunNewton(m, 40, 1e-18L, path, run);
  } else {
    GeneralNewton<decltype(evaluate)> m(2, x, evaluate);
    RunNewton(m, 40, 1e-18L, path, run);
  }
  EXPECT_EQ(run.outcome, SolveOutcome::Solved) << MethodName(how.kind);
  std::vector<long double> e;
  for (const TVector& p : path.points) e.push_back(std::fmax(std::fabs(p[1]), std::fabs(p[2] - 1)));
  return e;
}

TEST(Methods, BroydenConvergesSuperlinearlyToTheReferenceRootMoreSlowlyThanNewton) {
  const std::vector<long double> broyden = Errors(kBroyden), newton = Errors(kNewton);
  EXPECT_GT(broyden.size(), newton.size());
  // The ratios e_{k+1}/e_k, taken while the error is well above rounding,
  // fall toward 0: each below the one before from the third on, the last
  // below 0.05; Newton's e_{k+1}/e_k^2 stays bounded.
  std::vector<long double> ratios;
  for (std::size_t k = 0; k + 1 < broyden.size() && broyden[k + 1] > 1e-15L; ++k)
    ratios.push_back(broyden[k + 1] / broyden[k]);
  ASSERT_GE(ratios.size(), 5u);
  for (std::size_t k = 3; k < ratios.size(); ++k) EXPECT_LT(ratios[k], ratios[k - 1]) << k;
  EXPECT_LT(ratios.back(), 0.05L);
  EXPECT_GT(ratios[ratios.size() / 2], 0.005L);  // not quadratic: no ratio collapses at once
  for (std::size_t k = 0; k + 1 < newton.size() && newton[k + 1] > 1e-15L; ++k)
    EXPECT_LT(newton[k + 1] / (newton[k] * newton[k]), 10) << k;
}

TEST(Methods, BelowYMinusHalfDampingAndTheLineSearchFailAsNewtonDoesAndYStaysBelow) {
  int failed = 0;
  for (const TVector& start : Grid(-4, -0.55L, 21)) {
    for (const SolveMethod& how : {kNewton, kDamped, kLineSearch})
      EXPECT_NE(GeneralQuietSolve(kStartUp, how, start, 50, 0.0001L).outcome, SolveOutcome::Solved)
          << MethodName(how.kind) << " from " << start[1] << ", " << start[2];
    // Along a Newton direction Y follows one-variable (damped) Newton on
    // Y^2 + Y - 3 = 0, which never rises above -1/2 from below it.
    PathTaker path;
    WalkLineSearch(kStartUp, start, 50, path);
    for (const TVector& p : path.points) EXPECT_LE(p[2], -0.5L);
    ++failed;
  }
  EXPECT_EQ(failed, 21 * 21);
}

// Where the methods part ways, on the two parabolas; tolerance 1e-4.
TEST(Methods, DampingAndTheLineSearchReachOtherRootsOrSolveWhereNewtonFails) {
  struct Row {
    TVector start;
    int limit;
    SolveMethod method;
    std::optional<TVector> newtonRoot;  // none: Newton fails
    TVector methodRoot;
  };
  const TVector minusOne = Point(-1, 0), zeroMinusOne = Point(0, -1);
  const TVector negativeGolden = Point(-0.6180339887498948482L, -0.6180339887498948482L);
  const Row rows[] = {
      {Point(1, -4), 10, kLineSearch, std::nullopt, negativeGolden},
      {Point(1, -4), 50, kLineSearch, minusOne, negativeGolden},
      {Point(0.5L, -4), 50, kDamped, negativeGolden, zeroMinusOne},
      {Point(0.75L, -4), 50, kDamped, zeroMinusOne, minusOne},
  };
  for (const Row& row : rows) {
    const QuietResult newton = GeneralQuietSolve(kParabolas, kNewton, row.start, row.limit, 0.0001L);
    const QuietResult other = GeneralQuietSolve(kParabolas, row.method, row.start, row.limit, 0.0001L);
    ASSERT_EQ(other.outcome, SolveOutcome::Solved) << MethodName(row.method.kind);
    const std::optional<TVector> reached = plane::PolishEndPoint(kParabolas, other.X);
    ASSERT_TRUE(reached);
    EXPECT_TRUE(plane::SameRoot(2, *reached, row.methodRoot, plane::kPolishTolerance)) << MethodName(row.method.kind);
    if (!row.newtonRoot) {
      EXPECT_NE(newton.outcome, SolveOutcome::Solved);
    } else {
      ASSERT_EQ(newton.outcome, SolveOutcome::Solved);
      const std::optional<TVector> root = plane::PolishEndPoint(kParabolas, newton.X);
      ASSERT_TRUE(root);
      EXPECT_TRUE(plane::SameRoot(2, *root, *row.newtonRoot, plane::kPolishTolerance));
    }
  }
}

// The start-up case from (1, 2): Newton's error squares each step, Broyden's
// ratio falls toward 0, damped Newton's settles at 1 - lambda.
TEST(Methods, NewtonsQuadraticBroydensSuperlinearAndDampedNewtonsLinearRateSideBySide) {
  const long double rootX = std::sqrt((std::sqrt(13.0L) - 1) / 2 + 1), rootY = (std::sqrt(13.0L) - 1) / 2;
  auto errors = [&](const SolveMethod& how) {
    PathTaker path;
    Walk(kStartUp, Point(1, 2), 60, 1e-18L, path, [&](TVector& x, const auto& evaluate, const auto& residuals) {
      (void)residuals;
      return GeneralDamped<std::decay_t<decltype(evaluate)>>(2, x, evaluate, how.lambda);
    });
    std::vector<long double> e;
    for (const TVector& p : path.points) e.push_back(std::fmax(std::fabs(p[1] - rootX), std::fabs(p[2] - rootY)));
    return e;
  };
  const std::vector<long double> damped = errors(kDamped);
  ASSERT_GT(damped.size(), 20u);
  for (std::size_t k = 10; k < 20; ++k) EXPECT_NEAR(static_cast<double>(damped[k + 1] / damped[k]), 0.5, 0.01) << k;
  const std::vector<long double> newton = errors(SolveMethod{MethodKind::Damped, 1});
  EXPECT_LT(newton.size(), 8u);
  for (std::size_t k = 1; k + 1 < newton.size() && newton[k + 1] > 1e-16L; ++k)
    EXPECT_LT(newton[k + 1] / (newton[k] * newton[k]), 2) << k;
  const QuietResult broyden = GeneralQuietSolve(kStartUp, kBroyden, Point(1, 2), 60, 1e-18L);
  EXPECT_EQ(broyden.outcome, SolveOutcome::Solved);
  EXPECT_GT(broyden.iterations, static_cast<int>(newton.size()));
  EXPECT_LT(broyden.iterations, static_cast<int>(damped.size()));
}

}  // namespace

namespace {

// Each map cell is what the command line's solve by the same method makes
// of the cell's centre: the ending, the iterations and the root.
TEST(Methods, MapCellsAgreeWithTheCommandLinesSolveForEachMethod) {
  for (const SolveMethod& how : {kNewton, kDamped, kLineSearch, kBroyden, SolveMethod{MethodKind::Damped, 0.75L}}) {
    plane::BasinRequest request;
    request.system = kStartUp;
    request.width = request.height = 9;
    request.maxIter = 10;
    request.method = how;
    const plane::BasinMap map = plane::ComputeBasinMap(request, 2);
    const ThreadSnapshot evaluated(kStartUp);
    for (int j = 0; j < map.height; ++j)
      for (int i = 0; i < map.width; ++i) {
        TVector x = plane::SlicePoint(request.slice, plane::CellCentre(-4, 4, 9, i), plane::CellCentre(-4, 4, 9, j));
        NewtonRun run;
        MethodMulti(2, request.maxIter, x, request.tol, how, nullptr, EvalThreadSnapshot, ResidualsThreadSnapshot, run);
        const plane::BasinCell& cell = map.At(i, j);
        EXPECT_EQ(cell.outcome, run.outcome) << MethodName(how.kind) << " cell " << i << ", " << j;
        EXPECT_EQ(cell.iterations, run.iterations) << MethodName(how.kind) << " cell " << i << ", " << j;
        if (run.outcome == SolveOutcome::Solved) {
          EXPECT_EQ(cell.root, plane::FindRoot(map, x));
        }
      }
  }
}

}  // namespace
