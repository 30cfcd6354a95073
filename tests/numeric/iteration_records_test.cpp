#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/Quadratics.h"
#include "numeric/IterationRecords.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/FloatErrors.h"
#include "rtl/NumberText.h"
#include "support/CoreFakes.h"

namespace {

TVector Point(std::initializer_list<long double> values) {
  TVector v;
  int i = 1;
  for (long double x : values) v[i++] = x;
  return v;
}

// A row holds the square and the linear coefficient of each variable in turn and the constant in
// ninth place: {1, 0, 1, 0, 0, 0, 0, 0, -4} is x^2 + y^2 - 4. It must not hold more than
// kCoeffColumns values.
void LoadRows(int n, std::initializer_list<std::initializer_list<long double>> rows) {
  ClearModel();
  NbrVars = n;
  int i = 1;
  for (const auto& values : rows) {
    long double row[kCoeffColumns] = {};
    int k = 0;
    for (long double v : values) row[k++] = v;
    SetModelRow(i++, row);
  }
}

// The trace that the records stand for, written with the trace's own
// number form and titles.
std::vector<std::string> TraceOf(const IterationRecords& r) {
  const int n = r.N();
  std::vector<std::string> lines;
  const auto values = [&](auto at) {
    std::string line;
    for (int m = 1; m <= n; ++m) line += rtl::FormatTrace(at(m));
    lines.push_back(line);
  };
  for (int k = 0; k < r.Count(); ++k) {
    lines.push_back("");
    lines.push_back("Iteration " + std::to_string(k + 1));
    lines.push_back("--------------");
    lines.push_back("Current trial X,Y");
    values([&](int m) { return r.X(k, m); });
    // A record ends where its iteration broke off, and the rebuilt block ends with it. After an
    // error in the evaluator a one-variable block has 5 lines; a complete one has 13, or 15 for
    // two variables.
    if (r.Reached(k) == RecordPart::TrialPoint) continue;
    lines.push_back("Residuals");
    values([&](int m) { return r.F(k, m); });
    lines.push_back("Jacobian Matrix (Function partial derivatives with respect to each variable)");
    for (int i = 1; i <= n; ++i) values([&](int m) { return r.J(k, i, m); });
    if (r.Reached(k) == RecordPart::Evaluated) continue;
    lines.push_back("Inverse Jacobian Matrix");
    for (int i = 1; i <= n; ++i) values([&](int m) { return r.Jinv(k, i, m); });
    lines.push_back("Change in variable values after multiplying Residuals by inverse Jacobian");
    values([&](int m) { return r.dX(k, m); });
  }
  return lines;
}

struct TracedCase {
  const char* what;
  int n;
  std::initializer_list<std::initializer_list<long double>> rows;
  TVector start;
  int maxIter;
  long double tol;
  SolveOutcome outcome;
};

TEST(IterationRecords, HoldExactlyTheNumbersOfTheTrace) {
  const TracedCase cases[] = {
      {"default case", 2, {{1, 0, 1, 0, 0, 0, 0, 0, -4}, {1, 0, 0, -1, 0, 0, 0, 0, -1}}, Point({1, 2}), 10, 0.0001L,
       SolveOutcome::Solved},
      {"default case, limit 3", 2, {{1, 0, 1, 0, 0, 0, 0, 0, -4}, {1, 0, 0, -1, 0, 0, 0, 0, -1}}, Point({1, 2}), 3,
       0.0001L, SolveOutcome::LimitReached},
      {"default case below y = -1/2", 2, {{1, 0, 1, 0, 0, 0, 0, 0, -4}, {1, 0, 0, -1, 0, 0, 0, 0, -1}},
       Point({0.3L, -3}), 10, 0.0001L, SolveOutcome::LimitReached},
      {"one variable, double root", 1, {{1, -2, 0, 0, 0, 0, 0, 0, 1}}, Point({3}), 40, 1e-12L,
       SolveOutcome::Solved},
      {"singular at the start", 2, {{1, 0, 1, 0, 0, 0, 0, 0, -4}, {1, 0, 0, -1, 0, 0, 0, 0, -1}}, Point({0, -0.5L}),
       10, 0.0001L, SolveOutcome::Singular},
      {"singular in iteration 3", 1, {{1, 0, 0, 0, 0, 0, 0, 0, 1}}, Point({1 + std::sqrt(2.0L)}), 10, 0.0001L,
       SolveOutcome::Singular},
      {"three unknowns", 3,
       {{1, 0.5L, 1, 0, 1, -0.25L, 0, 0, -3}, {2, 0, -1, 1, 0, 1, 0, 0, -1}, {0, 1, 1, 0, -1, 0.3L, 0, 0, -0.7L}},
       Point({0.9L, 1.1L, -0.4L}), 25, 1e-9L, SolveOutcome::Solved},
      {"four unknowns", 4,
       {{1, 0, 1, 0, 1, 0, 1, 0, -4}, {1, 0, 0, -1, 1, 0, 1, 0, -1}, {1, 0.2L, 1, 0, 0, -1, 1, 0, -2},
        {0, 1, 1, 0, 1, 0, 0, -1, -1.5L}},
       Point({1, 1, 1, 1}), 30, 1e-8L, SolveOutcome::Solved},
      {"limit below one", 2, {{1, 0, 1, 0, 0, 0, 0, 0, -4}, {1, 0, 0, -1, 0, 0, 0, 0, -1}}, Point({1, 2}), -5,
       0.0001L, SolveOutcome::LimitReached},
      {"huge coefficient overflows", 1, {{1e4900L, 0, 0, 0, 0, 0, 0, 0, 1}}, Point({1e100L}), 10, 0.0001L,
       SolveOutcome::FloatError},
  };
  for (const TracedCase& c : cases) {
    LoadRows(c.n, c.rows);
    RecordedLines trace;
    RecordedMessages messages;
    TVector x = c.start;
    int iterations = -7;
    bool solved = false;
    bool threw = false;
    try {
      solved = NewtonMulti(c.n, c.maxIter, x, c.tol, iterations, &trace, EvalQuadratics);
    } catch (const rtl::FloatError&) {
      threw = true;
    }
    const IterationRecords records = RecordIterations(c.n, c.maxIter, c.start, c.tol, EvalQuadratics);
    EXPECT_EQ(TraceOf(records), trace.lines) << c.what;
    EXPECT_EQ(records.outcome, c.outcome) << c.what;
    EXPECT_EQ(threw, records.outcome == SolveOutcome::FloatError) << c.what;
    if (!threw) {
      EXPECT_EQ(records.iterations, iterations) << c.what;
      EXPECT_EQ(records.outcome == SolveOutcome::Solved, solved) << c.what;
      for (int i = 1; i <= c.n; ++i) EXPECT_EQ(records.finalX[i], x[i]) << c.what << " X" << i;
    }
    EXPECT_FALSE(rtl::FloatErrorPending()) << c.what;
  }
}

TEST(IterationRecords, FloatErrorsEndTheRecordsWhereTheTraceEnds) {
  struct Case {
    const char* what;
    TEvalProc eval;
    rtl::FloatErrorKind kind;
    RecordPart last;
    int count;
  };
  const Case cases[] = {
      {"overflow in the evaluator",
       [](int, const TVector& X, TVector& F, TMatrix& J) {
         volatile long double big = 1e4000L;
         F[1] = big * big * X[1];
         J(1, 1) = 1;
       },
       rtl::FloatErrorKind::Overflow, RecordPart::TrialPoint, 1},
      {"division in the evaluator",
       [](int, const TVector& X, TVector& F, TMatrix& J) {
         volatile long double zero = 0;
         F[1] = X[1] / zero;
         J(1, 1) = 1;
       },
       rtl::FloatErrorKind::DivideByZero, RecordPart::TrialPoint, 1},
      {"overflow of X in iteration 2",
       [](int, const TVector& X, TVector& F, TMatrix& J) {
         F[1] = X[1] == 1 ? -1 : -1e4932L;
         J(1, 1) = X[1] == 1 ? 1 : 0.2L;
       },
       rtl::FloatErrorKind::Overflow, RecordPart::Evaluated, 2},
      {"overflow in moving X in iteration 2",
       [](int, const TVector&, TVector& F, TMatrix& J) {
         F[1] = -1e4932L;
         J(1, 1) = 1;
       },
       rtl::FloatErrorKind::Overflow, RecordPart::Stepped, 2},
  };
  for (const Case& c : cases) {
    RecordedLines trace;
    TVector x = Point({1});
    int iterations = 0;
    EXPECT_THROW(NewtonMulti(1, 5, x, 0, iterations, &trace, c.eval), rtl::FloatError) << c.what;
    const IterationRecords records = RecordIterations(1, 5, Point({1}), 0, c.eval);
    EXPECT_EQ(records.outcome, SolveOutcome::FloatError) << c.what;
    EXPECT_EQ(records.error, c.kind) << c.what;
    EXPECT_EQ(records.Count(), c.count) << c.what;
    EXPECT_EQ(records.iterations, c.count) << c.what;
    EXPECT_EQ(records.Reached(records.Count() - 1), c.last) << c.what;
    EXPECT_EQ(TraceOf(records), trace.lines) << c.what;
    // The point the error leaves, as NewtonMulti leaves it.
    EXPECT_EQ(records.finalX[1], x[1]) << c.what;
    EXPECT_FALSE(rtl::FloatErrorPending()) << c.what;
  }
}

TEST(IterationRecords, CappedAtTenThousandAndTheSolveGoesOn) {
  // x^2 + 1 = 0 has no real root: Newton wanders without end.
  LoadRows(1, {{1, 0, 0, 0, 0, 0, 0, 0, 1}});
  // The start of 0.3 matters too: a trial X very close to 0 would make 2x too small to invert and
  // end the run early.
  const int limit = kRecordCap + 2500;
  TVector x = Point({0.3L});
  int iterations = 0;
  RecordedMessages messages;
  const bool solved = NewtonMulti(1, limit, x, 0.0001L, iterations, nullptr, EvalQuadratics);
  const IterationRecords records = RecordIterations(1, limit, Point({0.3L}), 0.0001L, EvalQuadratics);
  EXPECT_FALSE(solved);
  // Only the storing stops at the cap; the count and the final point are those of the whole run.
  EXPECT_TRUE(records.capped);
  EXPECT_EQ(records.Count(), kRecordCap);
  EXPECT_EQ(records.iterations, iterations);
  EXPECT_EQ(records.finalX[1], x[1]);
  // A run of exactly kRecordCap iterations fills the store without being capped: the flag means
  // that an iteration went unrecorded.
  const IterationRecords exact = RecordIterations(1, kRecordCap, Point({0.3L}), 0.0001L, EvalQuadratics);
  EXPECT_FALSE(exact.capped);
  EXPECT_EQ(exact.Count(), kRecordCap);
}

TEST(IterationRecords, RecordCopiesMatchTheEntries) {
  LoadRows(2, {{1, 0, 1, 0, 0, 0, 0, 0, -4}, {1, 0, 0, -1, 0, 0, 0, 0, -1}});
  const IterationRecords r = RecordIterations(2, 10, Point({1, 2}), 0.0001L, EvalQuadratics);
  ASSERT_EQ(r.Count(), 5);
  const IterationRecord first = r.Record(0);
  // Record takes an index from 0, while k is the iteration number from 1. At (1, 2) the residuals
  // are 1 + 4 - 4 = 1 and 1 - 2 - 1 = -2.
  EXPECT_EQ(first.k, 1);
  EXPECT_EQ(first.F[1], 1);
  EXPECT_EQ(first.F[2], -2);
  EXPECT_EQ(first.J(1, 2), 4);
  EXPECT_EQ(first.J(2, 2), -1);
  for (int k = 0; k + 1 < r.Count(); ++k)
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(r.X(k, i) + r.dX(k, i), r.X(k + 1, i));
  const IterationRecord last = r.Record(4);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(last.Jinv(i, j), r.Jinv(4, i, j));
}

TEST(ConvergenceFigures, QuadraticNearASimpleRootLinearAtADoubleRoot) {
  // Default case: e_k and the order tending to 2.
  LoadRows(2, {{1, 0, 1, 0, 0, 0, 0, 0, -4}, {1, 0, 0, -1, 0, 0, 0, 0, -1}});
  const IterationRecords simple = RecordIterations(2, 10, Point({1, 2}), 0.0001L, EvalQuadratics);
  const std::vector<ConvergenceFigure> f = ConvergenceFigures(simple);
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].residualMax, 2);
  // The first step is (0.7, -0.6), so its length is sqrt(0.85), about 0.922.
  EXPECT_NEAR(static_cast<double>(f[0].stepLength), std::hypot(0.7, 0.6), 1e-15);
  EXPECT_GT(f[3].residualMax, 0.0001L);
  EXPECT_LT(f[4].residualMax, 1e-8L);
  EXPECT_FALSE(f[0].hasOrder);
  EXPECT_FALSE(f[4].hasOrder);
  ASSERT_TRUE(f[3].hasOrder);
  EXPECT_NEAR(static_cast<double>(f[3].order), 2.0, 0.15);

  // (x - 1)^2: every step halves the error and quarters the residual.
  LoadRows(1, {{1, -2, 0, 0, 0, 0, 0, 0, 1}});
  const IterationRecords dbl = RecordIterations(1, 20, Point({3}), 1e-9L, EvalQuadratics);
  const std::vector<ConvergenceFigure> g = ConvergenceFigures(dbl);
  // The trial points are 3, 2, 1.5 and so on, with the error 2 / 2^k at index k. A step covers
  // half of that, which is 2^-k.
  for (std::size_t k = 1; k + 1 < g.size(); ++k) {
    ASSERT_TRUE(g[k].hasOrder) << k;
    EXPECT_NEAR(static_cast<double>(g[k].order), 1.0, 1e-9) << k;
    EXPECT_NEAR(static_cast<double>(g[k].stepLength), std::ldexp(1.0, -static_cast<int>(k)), 1e-15) << k;
  }

  // A start at the root: e = 0, so no order is defined.
  const IterationRecords atRoot = RecordIterations(1, 5, Point({1}), 0, EvalQuadratics);
  // The row loaded above is still in use. Its derivative 2x - 2 is 0 at x = 1 as well, so the
  // single iteration ends at the inversion.
  const std::vector<ConvergenceFigure> h = ConvergenceFigures(atRoot);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].residualMax, 0);
  EXPECT_FALSE(h[0].hasOrder);
}

TEST(IterationRecords, StopRequestEndsBeforeTheNextIteration) {
  LoadRows(1, {{1, 0, 0, 0, 0, 0, 0, 0, 1}});
  SolveControl control;
  int calls = 0;
  const IterationRecords r = RecordIterations(
      1, 1000, Point({0.3L}), 0.0001L,
      [&](int N, const TVector& X, TVector& F, TMatrix& J) {
        EvalQuadratics(N, X, F, J);
        if (++calls == 7) control.stopRequested = true;
      },
      &control);
  EXPECT_EQ(r.outcome, SolveOutcome::Stopped);
  EXPECT_TRUE(control.stopped);
  EXPECT_EQ(r.Count(), 7);
  EXPECT_EQ(r.iterations, 7);
}

}  // namespace
