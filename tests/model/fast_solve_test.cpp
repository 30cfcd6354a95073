// The untraced quadratic solve (the fast path) and the quiet solve where the
// random differential check cannot reach: stop requests, the point left
// after a floating-point error, and the rare systems at the edges of a
// prepared snapshot's forms.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "model/NewtonQuadratics.h"
#include "model/Quadratics.h"
#include "model/QuietSolve.h"
#include "numeric/SolveMethod.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/FloatErrors.h"
#include "support/CoreFakes.h"

namespace {

class FastSolve : public testing::Test {
 protected:
  void SetUp() override {
    ClearModel();
    NbrVars = 2;
    const long double eq1[kCoeffColumns] = {1, 0, 1, 0, 0, 0, 0, 0, -4};
    const long double eq2[kCoeffColumns] = {1, 0, 0, -1, 0, 0, 0, 0, -1};
    SetModelRow(1, eq1);
    SetModelRow(2, eq2);
  }
  void TearDown() override { ClearModel(); }

  static TVector Start(long double x, long double y) {
    TVector v;
    v[1] = x;
    v[2] = y;
    return v;
  }

  RecordedMessages messages;
};

bool SameBytes(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// A negative tolerance is never met: the default case runs at its root until
// the limit, here as good as none, so only a stop ends it.
TEST_F(FastSolve, StopFromAnotherThreadEndsWhereItSays) {
  for (bool quiet : {false, true}) {
    SolveControl control;
    std::thread watcher([&control] {
      while (control.begun.load() < 5000) std::this_thread::yield();
      control.stopRequested = true;
    });
    TVector x = Start(1, 2);
    int iterations = -1;
    bool solved = true;
    if (quiet) {
      const QuietResult result = QuietSolve(TakeSnapshot(2), x, INT_MAX, -1, &control);
      solved = result.outcome == SolveOutcome::Solved;
      EXPECT_EQ(result.outcome, SolveOutcome::Stopped);
      iterations = result.iterations;
      x = result.X;
    } else {
      solved = NewtonQuadratics(TakeSnapshot(2), INT_MAX, x, -1, iterations, &control);
    }
    watcher.join();
    EXPECT_FALSE(solved);
    EXPECT_TRUE(control.stopped);
    EXPECT_GE(iterations, 5000);
    EXPECT_EQ(control.begun.load(), iterations);
    // The point is the one that many iterations reach.
    TVector general = Start(1, 2);
    int generalIterations = 0;
    NewtonMulti(2, iterations, general, -1, generalIterations, nullptr, EvalQuadratics);
    EXPECT_EQ(generalIterations, iterations);
    EXPECT_TRUE(SameBytes(x[1], general[1]) && SameBytes(x[2], general[2])) << (quiet ? "quiet" : "fast");
  }
}

TEST_F(FastSolve, StopRequestedBeforeTheStartMakesNoIteration) {
  SolveControl control;
  control.stopRequested = true;
  TVector x = Start(1, 2);
  int iterations = -1;
  EXPECT_FALSE(NewtonQuadratics(TakeSnapshot(2), 10, x, 0.0001L, iterations, &control));
  EXPECT_EQ(iterations, 0);
  EXPECT_TRUE(control.stopped);
  EXPECT_EQ(x[1], 1);
  EXPECT_EQ(x[2], 2);

  SolveControl quietControl;
  quietControl.stopRequested = true;
  const QuietResult result = QuietSolve(TakeSnapshot(2), Start(1, 2), 10, 0.0001L, &quietControl);
  EXPECT_EQ(result.outcome, SolveOutcome::Stopped);
  EXPECT_EQ(result.iterations, 0);
  EXPECT_EQ(result.X[1], 1);
}

// After a floating-point error X keeps what the steps before it wrote: 3e2466
// squared overflows in the first evaluation, so X is the start point; from
// (1e2466, 2) the first iteration stays in range and the second overflows,
// so X is the point after one step, finite.
TEST_F(FastSolve, AnErrorLeavesThePointOfTheStepsBeforeIt) {
  struct Case {
    const char* what;
    TVector start;
    int stepsBefore;
  };
  for (const Case& c : {Case{"error in the first evaluation", Start(3e2466L, 2), 0},
                        Case{"error in the second iteration", Start(1e2466L, 2), 1}}) {
    TVector expected = c.start;
    if (c.stepsBefore > 0) {
      int iterations = 0;
      NewtonMulti(2, c.stepsBefore, expected, 0.0001L, iterations, nullptr, EvalQuadratics);
    }
    for (int path = 0; path < 4; ++path) {
      TVector x = c.start;
      RecordedLines trace;
      int iterations = -7;
      std::string error;
      if (path == 3) {
        const QuietResult result = QuietSolve(TakeSnapshot(2), c.start, 10, 0.0001L);
        EXPECT_EQ(result.outcome, SolveOutcome::FloatError) << c.what;
        EXPECT_EQ(result.error, rtl::FloatErrorKind::Overflow) << c.what;
        EXPECT_EQ(result.iterations, c.stepsBefore + 1) << c.what;
        x = result.X;
      } else {
        try {
          if (path == 0) NewtonQuadratics(TakeSnapshot(2), 10, x, 0.0001L, iterations);
          if (path == 1) NewtonMulti(2, 10, x, 0.0001L, iterations, nullptr, EvalQuadratics);
          if (path == 2) NewtonMulti(2, 10, x, 0.0001L, iterations, &trace, EvalQuadratics);
          ADD_FAILURE() << c.what << ", path " << path << ": no error";
        } catch (const rtl::FloatError& e) {
          EXPECT_STREQ(e.what(), rtl::kFloatOverflowText) << c.what;
        }
        EXPECT_EQ(iterations, -7);
      }
      for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(std::isfinite(x[i])) << c.what << ", path " << path;
        EXPECT_TRUE(SameBytes(x[i], expected[i])) << c.what << ", path " << path << ", X[" << i << "]";
      }
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// An overflow in moving X leaves the components before it moved and the rest
// as they were.
TEST(NewtonMultiUpdate, AnOverflowInMovingXStopsAtThatComponent) {
  auto eval = [](int, const TVector&, TVector& F, TMatrix& J) {
    F[1] = -1;
    F[2] = -0.7e4932L;
    J(1, 1) = J(2, 2) = 1;
    J(1, 2) = J(2, 1) = 0;
  };
  for (bool traced : {false, true}) {
    RecordedLines trace;
    TVector x;
    x[1] = 1;
    x[2] = 0.7e4932L;
    int iterations = -7;
    EXPECT_THROW(NewtonMulti(2, 5, x, 0.0001L, iterations, traced ? &trace : nullptr, eval), rtl::FloatError);
    EXPECT_EQ(x[1], 2) << "traced " << traced;
    EXPECT_EQ(x[2], 0.7e4932L) << "traced " << traced;
    EXPECT_FALSE(rtl::FloatErrorPending());
  }
}

// The quiet solve shows no message on a singular Jacobian, and says so.
TEST_F(FastSolve, QuietSolveOutcomes) {
  struct Case {
    const char* what;
    TVector start;
    int maxIter;
    long double tol;
    SolveOutcome outcome;
    int iterations;
  };
  for (const Case& c : {Case{"default case", Start(1, 2), 10, 0.0001L, SolveOutcome::Solved, 5},
                        Case{"limit 2", Start(1, 2), 2, 0.0001L, SolveOutcome::LimitReached, 2},
                        Case{"X = 0: a zero column", Start(0, 2), 10, 0.0001L, SolveOutcome::Singular, 1}}) {
    const QuietResult result = QuietSolve(TakeSnapshot(2), c.start, c.maxIter, c.tol);
    EXPECT_EQ(result.outcome, c.outcome) << c.what;
    EXPECT_EQ(result.iterations, c.iterations) << c.what;
  }
  EXPECT_TRUE(messages.shown.empty());
}

// A Jacobian whose pivot is exactly the threshold in the first iteration,
// for every size the fast path takes, in every column, in both of its forms:
// given by a coefficient that no double holds, or made of double
// coefficients at a start of t (there the two-equation kernel meets it, at
// the first pivot or at the second, after the elimination). The pivot is
// usable, so every path solves, and as NewtonMulti does.
struct ThresholdCase {
  std::string what;
  QuadraticSnapshot system;
  TVector start;
};

std::vector<ThresholdCase> ThresholdCases() {
  constexpr long double t = kPivotThreshold;
  std::vector<ThresholdCase> cases;
  // Upper triangular, with 1 on and above the diagonal except at the
  // pivot, and the root at (1, ..., 1).
  for (int n = 1; n <= 4; ++n)
    for (int p = 0; p < n; ++p)
      for (bool doubles : {false, true}) {
        ThresholdCase c;
        c.what = "N = " + std::to_string(n) + ", column " + std::to_string(p + 1) +
                 (doubles ? ", double coefficients" : ", an extended coefficient");
        c.system.n = n;
        for (int i = 0; i < n; ++i) {
          for (int j = i; j < n; ++j) c.system.lin[i][j] = 1;
          c.system.cons[i] = -(n - i);
        }
        if (doubles) {
          c.system.quad[p][p] = 0.5L;
          c.system.lin[p][p] = 0;
          c.system.cons[p] += 0.5L;
          c.start[p + 1] = t;
        } else {
          c.system.lin[p][p] = t;
          c.system.cons[p] += 1 - t;
        }
        cases.push_back(c);
      }
  // The kernel's first pivot: J = [[t, 1], [1, 0]].
  ThresholdCase first{"two equations, the kernel's first pivot", {}, {}};
  first.system.n = 2;
  first.system.quad[0][0] = 0.5L;
  first.system.lin[0][1] = first.system.lin[1][0] = 1;
  first.system.cons[0] = -1.5L;
  first.system.cons[1] = -1;
  first.start[1] = t;
  cases.push_back(first);
  // The kernel's second pivot: J = [[1, 2t], [1/2, 2t]], and -1/2 * 2t + 2t is t.
  ThresholdCase second{"two equations, the kernel's second pivot", {}, {}};
  second.system.n = 2;
  second.system.lin[0][0] = 1;
  second.system.lin[1][0] = 0.5L;
  second.system.quad[0][1] = second.system.quad[1][1] = 1;
  second.system.cons[0] = -3;
  second.system.cons[1] = -2;
  second.start[2] = t;
  cases.push_back(second);
  return cases;
}

TEST(FastSolveAtThePivotThreshold, SolvesAsNewtonMultiDoes) {
  RecordedMessages messages;
  for (const ThresholdCase& c : ThresholdCases()) {
    const int n = c.system.n;
    TVector general = c.start;
    int generalIterations = 0;
    bool solved = false;
    {
      const ThreadSnapshot evaluated(c.system);
      solved = NewtonMulti(n, 100, general, 0.0001L, generalIterations, nullptr, EvalThreadSnapshot);
    }
    // A singular Jacobian in any iteration would have ended the solve unsolved.
    EXPECT_TRUE(solved) << c.what;

    TVector fast = c.start;
    int fastIterations = 0;
    EXPECT_EQ(NewtonQuadratics(c.system, 100, fast, 0.0001L, fastIterations), solved) << c.what;
    EXPECT_EQ(fastIterations, generalIterations) << c.what;
    const QuietResult quiet = QuietSolve(c.system, c.start, 100, 0.0001L);
    const QuietResult prepared = QuietSolve(PrepareSnapshot(c.system), c.start, 100, 0.0001L);
    for (const QuietResult* r : {&quiet, &prepared}) {
      EXPECT_EQ(r->outcome, SolveOutcome::Solved) << c.what;
      EXPECT_EQ(r->iterations, generalIterations) << c.what;
    }
    for (int i = 1; i <= n; ++i) {
      EXPECT_TRUE(SameBytes(fast[i], general[i])) << c.what << ", fast solve, X[" << i << "]";
      EXPECT_TRUE(SameBytes(quiet.X[i], general[i])) << c.what << ", quiet solve, X[" << i << "]";
      EXPECT_TRUE(SameBytes(prepared.X[i], general[i])) << c.what << ", prepared quiet solve, X[" << i << "]";
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// One prepared snapshot, many starts: what the snapshot itself gives, also
// where its coefficients decide the form. Twice 0x1p16383 overflows, and
// must be raised in each solve's first evaluation, not once in the preparing.
TEST(PreparedSnapshot, SolvesAsTheSnapshotDoes) {
  struct Case {
    const char* what;
    int n;
    long double quad, lin, cons;  // every equation i: quad x_i^2 + lin x_i + cons, plus x_(i+1)
    bool error;                   // the start 0.5 ends in a floating-point error
  };
  const long double inf = HUGE_VALL;
  for (const Case& c : {Case{"exact doubles", 2, 1, 0, -4, false},
                        Case{"decimals", 3, 0.1L, -0.3L, -2.7L, false},
                        Case{"a denormal square coefficient", 1, 0x1p-16400L, 1, -1, false},
                        Case{"twice the largest exponent", 1, 0x1p16383L, 0, -1, true},
                        Case{"below the largest exponent", 4, 0x1.8p16382L, 0, -1, false},
                        Case{"an infinite coefficient", 2, 1, inf, -1, true}}) {
    QuadraticSnapshot s;
    s.n = c.n;
    for (int i = 0; i < c.n; ++i) {
      s.quad[i][i] = c.quad;
      s.lin[i][i] = c.lin;
      s.cons[i] = c.cons;
      if (i + 1 < c.n) s.lin[i][i + 1] = 1;
    }
    const PreparedSnapshot prepared = PrepareSnapshot(s);
    for (const long double start : {0.5L, -3.0L, 0.0L, 1e2466L}) {
      for (const bool raisedBefore : {false, true}) {
        TVector x;
        for (int i = 1; i <= kMaxDim; ++i) x[i] = i <= c.n ? start : 7.5L;
        const auto solve = [&](bool usePrepared) {
          if (raisedBefore) {
            volatile long double zero = 0.0L;
            volatile long double invalid = zero / zero;
            (void)invalid;
          }
          SolveControl control;
          QuietResult r = usePrepared ? QuietSolve(prepared, x, 40, 0.0001L, &control)
                                      : QuietSolve(s, x, 40, 0.0001L, &control);
          EXPECT_FALSE(rtl::FloatErrorPending()) << c.what;
          EXPECT_EQ(control.begun.load(), r.iterations) << c.what;
          return r;
        };
        const QuietResult expected = solve(false), got = solve(true);
        const std::string where = std::string(c.what) + ", start " + std::to_string(static_cast<double>(start));
        if (start == 0.5L) {
          EXPECT_EQ(expected.outcome == SolveOutcome::FloatError, c.error) << where;
        }
        EXPECT_EQ(got.outcome, expected.outcome) << where;
        EXPECT_EQ(got.error, expected.error) << where;
        EXPECT_EQ(got.iterations, expected.iterations) << where;
        for (int i = 1; i <= kMaxDim; ++i) EXPECT_TRUE(SameBytes(got.X[i], expected.X[i])) << where << ", X[" << i << "]";
      }
    }
  }
}

// Cross terms are the fast path's own work, not handed on: 4xy - x = 0 with
// -xy - y^2 + 1 = 0, with coefficients that doubles hold and with decimals,
// is decided by it, prepared or not, and reaches the root (0, 1) from near it.
TEST(FastSolveWithCrossTerms, DecidesTheSystemItself) {
  for (const long double scale : {1.0L, 0.1L}) {
    QuadraticSnapshot s;
    s.n = 2;
    s.lin[0][0] = -1 * scale;
    s.cross[0][0] = 4 * scale;
    s.quad[1][1] = -1 * scale;
    s.cons[1] = 1 * scale;
    s.cross[1][0] = -1 * scale;
    const long double start[2] = {0.25L, 1.5L};
    const long double tol = 1e-12L;
    long double reached[2];
    const QuadraticRows rows{&s.quad[0][0], &s.lin[0][0], s.cons, kMaxVars, &s.cross[0][0]};
    const FastResult fast = FastQuadraticSolve(2, rows, start, 40, tol, nullptr, reached);
    ASSERT_TRUE(fast.Decided()) << static_cast<double>(scale);
    EXPECT_EQ(fast.outcome, SolveOutcome::Solved);
    EXPECT_NEAR(static_cast<double>(reached[0]), 0.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(reached[1]), 1.0, 1e-9);
    const PreparedQuadratics prepared = PrepareQuadratics(2, rows);
    EXPECT_TRUE(prepared.cross);
    EXPECT_TRUE(FastQuadraticSolve(prepared, rows, start, 40, tol, nullptr, reached).Decided());
  }
}

// The line search's full step a hair either side of its threshold, where the
// two-equation kernel decides it: a x^2 + x + y + 1 = 0 with x - y = 0, from
// (0, 0), all times 2^e. The Jacobian there, [1 1; 1 -1], has every entry
// above the pivot threshold, so the kernel makes the iteration; the step is
// (-1/2, -1/2) and phi(x + s) / phi(x) = (a / 4)^2, which meets 1 - kArmijo
// at either root a below. The double nearest it and its neighbours put the
// trial either side. The fast solve agrees with the general one after one
// iteration (the full step taken or halved) and after a few.
TEST(FastSolveLineSearch, DecidesTheFullStepAtItsThresholdAsTheGeneralSearch) {
  SolveMethod method;
  method.kind = MethodKind::LineSearch;
  int taken = 0, halved = 0;
  for (int e : {0, -20, 240}) {
    for (long double side : {1.0L, -1.0L}) {
      const double tie = static_cast<double>(4 * side * std::sqrt(1 - kArmijo));
      for (int ulps = -3; ulps <= 3; ++ulps) {
        double a = tie;
        for (int k = 0; k < std::abs(ulps); ++k) a = std::nextafter(a, ulps < 0 ? -INFINITY : INFINITY);
        QuadraticSnapshot s;
        s.n = 2;
        s.quad[0][0] = std::ldexp(static_cast<long double>(a), e);
        s.lin[0][0] = s.lin[0][1] = s.cons[0] = s.lin[1][0] = std::ldexp(1.0L, e);
        s.lin[1][1] = -std::ldexp(1.0L, e);
        const PreparedSnapshot prepared = PrepareSnapshot(s);
        TVector start;
        for (const int limit : {1, 4}) {
          const QuietResult expected = GeneralQuietSolve(s, method, start, limit, 0);
          const QuietResult got = QuietSolve(prepared, method, start, limit, 0);
          const std::string where = "e " + std::to_string(e) + ", a " + std::to_string(a) + ", ulps " +
                                    std::to_string(ulps) + ", limit " + std::to_string(limit);
          EXPECT_EQ(got.outcome, expected.outcome) << where;
          EXPECT_EQ(got.iterations, expected.iterations) << where;
          for (int i = 1; i <= 2; ++i) EXPECT_TRUE(SameBytes(got.X[i], expected.X[i])) << where << ", X[" << i << "]";
          if (limit == 1) (expected.X[1] == -0.5L ? taken : halved)++;
        }
      }
    }
  }
  // The table straddles the threshold.
  EXPECT_GT(taken, 0);
  EXPECT_GT(halved, 0);
}

}  // namespace
