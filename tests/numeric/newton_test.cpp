/*
 * Runs NewtonMulti on small systems whose course can be followed by hand and checks the trace, the
 * iteration count, the point left in x, the messages and the errors thrown. Solve wraps a run that
 * returns normally and gathers these outputs; tests that expect an exception or pass a
 * SolveControl call NewtonMulti themselves. Some evaluators read a static counter or value that
 * changes what they do, so a test has to set it before the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "numeric/UNewtonMulti.h"
#include "rtl/FloatErrors.h"
#include "support/CoreFakes.h"

namespace {

// x^2 + y^2 - 4 = 0, x^2 - y - 1 = 0: the circle and the parabola.
void CircleParabola(int N, const TVector& X, TVector& F, TMatrix& J) {
  // ASSERT_EQ leaves this function only: with a wrong size the solver goes on with F and J as they
  // were.
  ASSERT_EQ(N, 2);
  const long double x = X[1], y = X[2];
  F[1] = x * x + y * y - 4;
  F[2] = x * x - y - 1;
  J(1, 1) = 2 * x;
  J(1, 2) = 2 * y;
  J(2, 1) = 2 * x;
  J(2, 2) = -1;
}

TVector Point(std::initializer_list<long double> values) {
  TVector v;
  int i = 1;
  for (long double x : values) v[i++] = x;
  return v;
}

struct SolveRun {
  bool solved;
  int iterations;
  TVector x;
  RecordedLines trace;
  std::vector<std::string> messages;
};

// x is a copy, so the caller's start stays as it was. The -7 is a count no run gives; finding it
// in a result means that the count was not written.
SolveRun Solve(int n, int maxIter, TVector x, long double tol, TEvalProc eval, bool traced = true) {
  RecordedMessages messages;
  SolveRun run{};
  run.iterations = -7;
  run.solved = NewtonMulti(n, maxIter, x, tol, run.iterations, traced ? &run.trace : nullptr, eval);
  run.x = x;
  run.messages = messages.shown;
  return run;
}

// At (1, 2) the residuals are 1 + 4 - 4 = 1 and 1 - 2 - 1 = -2. The step is the negated product
// with the inverse: -(0.1 * 1 + 0.4 * -2) = 0.7 and -(0.2 * 1 - 0.2 * -2) = -0.6. It is applied
// although the limit of 1 ends the run unsolved, giving (1.7, 1.4).
TEST(NewtonMulti, FirstIterationTraceOfTheDefaultSystem) {
  const SolveRun run = Solve(2, 1, Point({1, 2}), 0.0001L, CircleParabola);
  const std::vector<std::string> expected = {
      "",
      "Iteration 1",
      "--------------",
      "Current trial X,Y",
      "  1.000  2.000",
      "Residuals",
      "  1.000 -2.000",
      "Jacobian Matrix (Function partial derivatives with respect to each variable)",
      "  2.000  4.000",
      "  2.000 -1.000",
      "Inverse Jacobian Matrix",
      "  0.100  0.400",
      "  0.200 -0.200",
      "Change in variable values after multiplying Residuals by inverse Jacobian",
      "  0.700 -0.600",
  };
  EXPECT_EQ(run.trace.lines, expected);
  EXPECT_NEAR(static_cast<double>(run.x[1]), 1.7, 1e-15);
  EXPECT_NEAR(static_cast<double>(run.x[2]), 1.4, 1e-15);
}

TEST(NewtonMulti, SolvesTheDefaultCaseInFiveIterations) {
  const SolveRun run = Solve(2, 10, Point({1, 2}), 0.0001L, CircleParabola);
  EXPECT_TRUE(run.solved);
  EXPECT_EQ(run.iterations, 5);
  // Putting x^2 = y + 1 into the circle leaves y^2 + y - 3 = 0, so y = (sqrt(13) - 1) / 2 and x =
  // sqrt(y + 1).
  EXPECT_NEAR(static_cast<double>(run.x[1]), 1.517490, 5e-7);
  EXPECT_NEAR(static_cast<double>(run.x[2]), 1.302776, 5e-7);
  // Five iterations of fifteen lines each, and nothing else.
  EXPECT_EQ(run.trace.lines.size(), 75u);
  EXPECT_EQ(run.trace.lines[60 + 1], "Iteration 5");
  EXPECT_TRUE(run.messages.empty());
}

TEST(NewtonMulti, IterationLimit) {
  struct Case {
    int maxIter;
    bool solved;
    int iterations;
  };
  // The default case needs five iterations, so a limit of 4 fails and 5 succeeds. A limit below 1
  // still makes one iteration.
  for (const Case& c : {Case{3, false, 3}, Case{1, false, 1}, Case{0, false, 1}, Case{-5, false, 1},
                        Case{4, false, 4}, Case{5, true, 5}, Case{1000, true, 5}}) {
    const SolveRun run = Solve(2, c.maxIter, Point({1, 2}), 0.0001L, CircleParabola, false);
    EXPECT_EQ(run.solved, c.solved) << "MaxIter " << c.maxIter;
    EXPECT_EQ(run.iterations, c.iterations) << "MaxIter " << c.maxIter;
  }
}

TEST(NewtonMulti, WithoutTraceBoxWritesNothingAndStillWarns) {
  // Nothing to trace into is the caller passing none; the failure message
  // still reaches the user.
  auto zero = [](int, const TVector&, TVector& F, TMatrix& J) {
    F[1] = 1;
    J(1, 1) = 0;
  };
  const SolveRun run = Solve(1, 10, Point({3}), 0.0001L, zero, false);
  EXPECT_FALSE(run.solved);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Jacobian invverse calc failed"});
}

void ZeroJacobian(int, const TVector&, TVector& F, TMatrix& J) {
  F[1] = 1;
  F[2] = 1;
  J(1, 1) = J(1, 2) = J(2, 1) = J(2, 2) = 0;
}

TEST(NewtonMulti, ZeroJacobianStopsBeforeTheStep) {
  const SolveRun run = Solve(2, 10, Point({1, 2}), 0.0001L, ZeroJacobian);
  EXPECT_FALSE(run.solved);
  EXPECT_EQ(run.iterations, 1);
  EXPECT_EQ(run.x[1], 1);
  EXPECT_EQ(run.x[2], 2);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Jacobian invverse calc failed"});
  // Five lines up to the trial point, two for the residuals and three for the Jacobian; the run
  // ends before the inverse gets its title.
  ASSERT_EQ(run.trace.lines.size(), 10u);
  EXPECT_EQ(run.trace.lines.back(), "  0.000  0.000");
  EXPECT_EQ(run.trace.lines[7], "Jacobian Matrix (Function partial derivatives with respect to each variable)");
}

// Counts evaluator calls, one an iteration, so the third call is iteration 3. A test has to set it
// to 0 first.
int singularCalls = 0;
void SingularInThirdIteration(int N, const TVector& X, TVector& F, TMatrix& J) {
  CircleParabola(N, X, F, J);
  if (++singularCalls == 3) J(1, 1) = J(1, 2) = J(2, 1) = J(2, 2) = 0;
}

TEST(NewtonMulti, JacobianSingularInALaterIteration) {
  singularCalls = 0;
  const SolveRun twoSteps = Solve(2, 2, Point({1, 2}), 0.0001L, CircleParabola, false);
  const SolveRun run = Solve(2, 10, Point({1, 2}), 0.0001L, SingularInThirdIteration, false);
  EXPECT_FALSE(run.solved);
  EXPECT_EQ(run.iterations, 3);
  // Iteration 3 fails before its step, so x is the point that two plain iterations reach.
  EXPECT_EQ(run.x[1], twoSteps.x[1]);
  EXPECT_EQ(run.x[2], twoSteps.x[2]);
  EXPECT_EQ(run.messages.size(), 1u);
}

TEST(NewtonMulti, StartAtAnExactRoot) {
  // x^2 - 4 = 0 from x = 2.
  auto root = [](int, const TVector& X, TVector& F, TMatrix& J) {
    F[1] = X[1] * X[1] - 4;
    J(1, 1) = 2 * X[1];
  };
  // The residual is exactly 0, which meets a tolerance of 0. The iteration is completed all the
  // same, with a step of 0.
  const SolveRun run = Solve(1, 10, Point({2}), 0, root);
  EXPECT_TRUE(run.solved);
  EXPECT_EQ(run.iterations, 1);
  EXPECT_EQ(run.x[1], 2);
  EXPECT_EQ(run.trace.lines.back(), "  0.000");
}

long double residualAtStart = 0;
// Both signs are used so that the check has to go by the size of a residual. X plays no part, so a
// run that misses the tolerance in iteration 1 misses it until the limit.
void ResidualEqualToTol(int, const TVector&, TVector& F, TMatrix& J) {
  F[1] = residualAtStart;
  F[2] = -residualAtStart;
  J(1, 1) = J(2, 2) = 1;
  J(1, 2) = J(2, 1) = 0;
}

TEST(NewtonMulti, ToleranceBoundary) {
  struct Case {
    long double residual, tol;
    bool solved;
  };
  // Equality meets the tolerance, the next long double above it does not. 1e-4000 would be 0 as a
  // double, so that case also needs the comparison to be made in long double.
  for (const Case& c : {Case{0.0001L, 0.0001L, true}, Case{std::nextafter(0.0001L, 1.0L), 0.0001L, false},
                        Case{0, 0, true}, Case{1e-4000L, 0, false}, Case{0, -1, false}}) {
    residualAtStart = c.residual;
    const SolveRun run = Solve(2, 3, Point({1, 2}), c.tol, ResidualEqualToTol, false);
    EXPECT_EQ(run.solved, c.solved) << static_cast<double>(c.residual) << " vs " << static_cast<double>(c.tol);
    EXPECT_EQ(run.iterations, c.solved ? 1 : 3);
  }
}

TEST(NewtonMulti, ThreeUnknownsTraceThreeValuesUnderTheSameTitle) {
  auto cube = [](int, const TVector& X, TVector& F, TMatrix& J) {
    // The elements off the diagonal are not written here; they are 0 because the solver hands over
    // a zeroed Jacobian at the first call.
    for (int i = 1; i <= 3; ++i) {
      F[i] = X[i] - i;
      J(i, i) = 1;
    }
  };
  const SolveRun run = Solve(3, 1, Point({0, 0, 0}), 0.5L, cube);
  ASSERT_GE(run.trace.lines.size(), 5u);
  EXPECT_EQ(run.trace.lines[3], "Current trial X,Y");
  EXPECT_EQ(run.trace.lines[4], "  0.000  0.000  0.000");
  EXPECT_EQ(run.trace.lines.back(), "  1.000  2.000  3.000");
}

TEST(NewtonMulti, ResidualsAndJacobianAreNotClearedBetweenCalls) {
  // The evaluator writes F[2] and J[2, 2] only in its first call; later calls
  // see the values it left there.
  static int calls;
  static std::vector<long double> seen;
  calls = 0;
  seen.clear();
  auto partial = [](int, const TVector& X, TVector& F, TMatrix& J) {
    seen.push_back(J(2, 2));
    if (calls++ == 0) {
      F[2] = 0;
      J(2, 2) = 1;
    }
    F[1] = X[1] - 1;
    J(1, 1) = 1;
  };
  // A tolerance of -1 is out of reach, so three iterations run. The first call sees the 0 the
  // solver starts with, the next two the 1 stored by the first.
  Solve(2, 3, Point({5, 0}), -1, partial, false);
  EXPECT_EQ(seen, (std::vector<long double>{0, 1, 1}));
}

TEST(NewtonMulti, SizeBelowOneCallsTheEvaluatorOnceAndFails) {
  static int calls;
  calls = 0;
  auto counting = [](int, const TVector&, TVector&, TMatrix&) { ++calls; };
  // With no unknowns the evaluator is still called; the inversion then refuses the size, and the
  // run ends like one with a singular Jacobian.
  const SolveRun run = Solve(0, 10, Point({1}), 1, counting, false);
  EXPECT_FALSE(run.solved);
  EXPECT_EQ(run.iterations, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(run.messages.size(), 1u);
}

// Floating-point errors end the call where they arise, with the trace so far.

void Overflowing(int, const TVector& X, TVector& F, TMatrix& J) {
  // X comes first in the product, so it cannot be worked out at compile time: for X = 1 it reaches
  // 1e8000 at run time.
  F[1] = X[1] * 1e4000L * 1e4000L;
  J(1, 1) = 1;
}
void DividingByZero(int, const TVector& X, TVector& F, TMatrix& J) {
  volatile long double zero = 0;
  F[1] = X[1] / zero;
  J(1, 1) = 1;
}
void Invalid(int, const TVector& X, TVector& F, TMatrix& J) {
  volatile long double zero = 0;
  F[1] = (X[1] - X[1]) / zero;
  J(1, 1) = 1;
}
void HugeStepInSecondIteration(int, const TVector& X, TVector& F, TMatrix& J) {
  // Each step is 0.7e4932: the first lands below the top of the range, the
  // second takes X beyond it.
  F[1] = -0.7e4932L;
  J(1, 1) = 1;
  (void)X;
}

TEST(NewtonMulti, FloatErrorsEndTheCallAndKeepTheTraceSoFar) {
  struct Case {
    const char* what;
    TEvalProc eval;
    const char* text;
    std::size_t traceLines;
  };
  for (bool traced : {true, false}) {
    // A full iteration with one unknown writes 13 lines. Errors in the evaluator arise after the
    // first 5, which end with the trial point; the overflow of X arises after the change has been
    // written, at the end of the second block.
    for (const Case& c : {Case{"overflow", Overflowing, "Floating point overflow", 5},
                          Case{"division", DividingByZero, "Floating point division by zero", 5},
                          Case{"invalid", Invalid, "Invalid floating point operation", 5},
                          Case{"overflow of X", HugeStepInSecondIteration, "Floating point overflow", 13 + 13}}) {
      RecordedLines trace;
      RecordedMessages messages;
      TVector x = Point({1});
      int iterations = -7;
      try {
        NewtonMulti(1, 5, x, 0, iterations, traced ? &trace : nullptr, c.eval);
        ADD_FAILURE() << c.what << ": no error";
      } catch (const rtl::FloatError& e) {
        EXPECT_STREQ(e.what(), c.text) << c.what;
      }
      // The count is handed back only by a normal return.
      EXPECT_EQ(iterations, -7) << c.what;
      EXPECT_TRUE(messages.shown.empty()) << c.what;
      EXPECT_EQ(trace.lines.size(), traced ? c.traceLines : 0) << c.what;
      for (const std::string& line : trace.lines) {
        EXPECT_EQ(line.find("inf"), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(line.find("nan"), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(line.find("INF"), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(line.find("NAN"), std::string::npos) << c.what << ": " << line;
      }
      EXPECT_FALSE(rtl::FloatErrorPending()) << c.what;
    }
  }
}

TEST(NewtonMulti, ErrorInTheLastUpdateIsStillReported) {
  // The residual meets the tolerance in iteration 1, so the loop ends right
  // after the update, which takes X from 0.7e4932 beyond the range. The call
  // must not return a point it could not represent.
  auto lastUpdateOverflows = [](int, const TVector&, TVector& F, TMatrix& J) {
    F[1] = -0.7e4932L;
    J(1, 1) = 1;
  };
  for (bool traced : {true, false}) {
    RecordedLines trace;
    TVector x = Point({0.7e4932L});
    int iterations = -7;
    // The residual of 0.7e4932 is within the tolerance of 1e4932, but X would become 1.4e4932,
    // above the largest 80-bit long double of about 1.19e4932.
    EXPECT_THROW(NewtonMulti(1, 1, x, 1e4932L, iterations, traced ? &trace : nullptr, lastUpdateOverflows),
                 rtl::FloatError);
    EXPECT_EQ(iterations, -7);
  }
}

TEST(NewtonMulti, FlagsLeftByOthersBeforeTheCallAreNotReported) {
  // These flags stay set until they are cleared. The solver has to drop them before it starts, or
  // it would take them for errors of its own.
  std::feraiseexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
  const SolveRun run = Solve(2, 10, Point({1, 2}), 0.0001L, CircleParabola, false);
  EXPECT_TRUE(run.solved);
  rtl::ClearFloatErrors();
}

}  // namespace

namespace {

TEST(NewtonMulti, TraceLineLimitEndsBeforeAnIterationThatWouldPassIt) {
  // 15 lines an iteration for two unknowns; a negative tolerance is never met.
  struct Case {
    std::int64_t limit;
    int maxIter;
    bool full;
    int iterations;
  };
  // The number of iterations is the limit divided by 15, rounded down: 44 lines hold two blocks,
  // as a third would reach 45. At 150 the iteration limit of 10 ends the run first, so the trace
  // does not count as full.
  for (const Case& c : {Case{0, 10, true, 0}, Case{14, 10, true, 0}, Case{15, 10, true, 1},
                        Case{44, 10, true, 2}, Case{45, 10, true, 3}, Case{150, 10, false, 10},
                        Case{149, 10, true, 9}}) {
    SolveControl control;
    control.traceLineLimit = c.limit;
    RecordedLines trace;
    TVector x = Point({1, 2});
    int iterations = -7;
    EXPECT_FALSE(NewtonMulti(2, c.maxIter, x, -1, iterations, &trace, CircleParabola, &control));
    EXPECT_EQ(control.traceFull, c.full) << c.limit;
    EXPECT_FALSE(control.stopped) << c.limit;
    EXPECT_EQ(iterations, c.iterations) << c.limit;
    EXPECT_EQ(trace.lines.size(), 15u * static_cast<unsigned>(c.iterations)) << c.limit;
    EXPECT_LE(static_cast<std::int64_t>(trace.lines.size()), c.limit);
    // The point reached is the one after the iterations made.
    const SolveRun plain = Solve(2, std::max(c.iterations, 1), Point({1, 2}), -1, CircleParabola);
    // Solve makes one iteration even for a limit of 0, hence the max above. When the trace had no
    // room for a first block, x must still be the start.
    if (c.iterations > 0) {
      EXPECT_EQ(x[1], plain.x[1]) << c.limit;
      EXPECT_EQ(x[2], plain.x[2]) << c.limit;
    } else {
      EXPECT_EQ(x[1], 1);
      EXPECT_EQ(x[2], 2);
    }
  }
}

// The limit applies to lines written, so with no trace even a limit of 0 allows the full solve.
TEST(NewtonMulti, TraceLineLimitLeavesAnUntracedSolveAlone) {
  SolveControl control;
  control.traceLineLimit = 0;
  TVector x = Point({1, 2});
  int iterations = 0;
  EXPECT_TRUE(NewtonMulti(2, 10, x, 0.0001L, iterations, nullptr, CircleParabola, &control));
  EXPECT_EQ(iterations, 5);
  EXPECT_FALSE(control.traceFull);
}

// The request is looked at before the first iteration too, so nothing is traced, x stays put and
// the count is 0.
TEST(NewtonMulti, AStopRequestedEndsBeforeTheNextIteration) {
  for (const bool traced : {false, true}) {
    SolveControl control;
    control.stopRequested = true;
    RecordedLines trace;
    TVector x = Point({1, 2});
    int iterations = -7;
    EXPECT_FALSE(NewtonMulti(2, 10, x, 0.0001L, iterations, traced ? &trace : nullptr, CircleParabola, &control));
    EXPECT_TRUE(control.stopped);
    EXPECT_FALSE(control.traceFull);
    EXPECT_EQ(iterations, 0);
    EXPECT_TRUE(trace.lines.empty());
    EXPECT_EQ(x[1], 1);
  }
}

}  // namespace
