// The records of the step mode by each method against the traced solve the
// command line runs (MethodMulti on the snapshot), and the line search's
// tries against its rule.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/QuietSolve.h"
#include "numeric/MethodSolve.h"
#include "numeric/MethodSteps.h"
#include "numeric/TraceTitles.h"
#include "plane/Plane.h"
#include "plane/PlotTexts.h"
#include "rtl/LineList.h"
#include "rtl/NumberText.h"
#include "TwoEquations.h"

namespace {

struct Lines : rtl::LineList {
  std::vector<std::string> lines;
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines.emplace_back(line); }
};

const QuadraticSnapshot kStartUp = System2({1, 0, 1, 0, -4}, {1, 0, 0, -1, -1});
const QuadraticSnapshot kLineAndEllipse = System2({0, 1, 0, 2, -2}, {1, 0, 4, 0, -4});

TVector Point(long double x, long double y) {
  TVector p;
  p[1] = x;
  p[2] = y;
  return p;
}

// Every line of the trace that holds numbers, in order: what the records
// must hold, whatever the titles between them.
std::vector<std::string> NumberRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines)
    if (!line.empty() && line.find_first_not_of(" -.0123456789E") == std::string::npos && line.find('.') != std::string::npos)
      rows.push_back(line);
  return rows;
}

// The number rows the records stand for, in the trace's order: the trial
// point, the residuals, the matrix (the Jacobian, or Broyden's matrix with
// the Jacobian before it in iteration 1), the inverse, the step, and the
// method's factor.
std::vector<std::string> RowsOf(const IterationRecords& r) {
  const int n = r.N();
  std::vector<std::string> rows;
  const auto values = [&](auto at) {
    std::string line;
    for (int m = 1; m <= n; ++m) line += rtl::FormatTrace(at(m));
    rows.push_back(line);
  };
  const bool broyden = r.method.kind == MethodKind::Broyden;
  for (int k = 0; k < r.Count(); ++k) {
    values([&](int m) { return r.X(k, m); });
    if (r.Reached(k) == RecordPart::TrialPoint) continue;
    values([&](int m) { return r.F(k, m); });
    const int copies = broyden && k == 0 ? 2 : 1;
    if (r.HasMatrix(k) && (!broyden || k == 0 || r.Reached(k) == RecordPart::Stepped))
      for (int c = 0; c < copies; ++c)
        for (int i = 1; i <= n; ++i) values([&](int m) { return r.J(k, i, m); });
    if (r.Reached(k) == RecordPart::Evaluated) continue;
    for (int i = 1; i <= n; ++i) values([&](int m) { return r.Jinv(k, i, m); });
    values([&](int m) { return r.dX(k, m); });
    if (r.Moved(k) && (r.method.kind == MethodKind::Damped || (r.method.kind == MethodKind::LineSearch && r.Halvings(k) >= 0)))
      rows.push_back(rtl::FormatTrace(r.StepFactor(k)));
  }
  return rows;
}

struct Case {
  const char* what;
  QuadraticSnapshot system;
  SolveMethod method;
  TVector start;
  int maxIter;
  long double tol;
  SolveOutcome outcome;
};

TEST(MethodRecords, HoldTheNumbersOfTheCommandLinesTrace) {
  const Case cases[] = {
      {"Newton, start-up case", kStartUp, {MethodKind::Newton}, Point(1, 2), 10, 0.0001L, SolveOutcome::Solved},
      {"damped 0.5, start-up case", kStartUp, {MethodKind::Damped, 0.5L}, Point(1, 2), 40, 0.0001L,
       SolveOutcome::Solved},
      {"damped 0.5, limit 4", kStartUp, {MethodKind::Damped, 0.5L}, Point(1, 2), 4, 0.0001L,
       SolveOutcome::LimitReached},
      {"damped 1", kLineAndEllipse, {MethodKind::Damped, 1}, Point(1, 2), 10, 1e-12L, SolveOutcome::Solved},
      {"line search, solved after halvings", kStartUp, {MethodKind::LineSearch}, Point(3, -0.4L), 30, 1e-10L, SolveOutcome::Solved},
      {"line search stalls near X = 0", kStartUp, {MethodKind::LineSearch}, Point(0.5L, -1.5L), 50, 0.0001L,
       SolveOutcome::LineSearchFailed},
      {"Broyden, line and ellipse", kLineAndEllipse, {MethodKind::Broyden}, Point(1, 2), 30, 1e-12L,
       SolveOutcome::Solved},
      {"Broyden, start-up case, limit 3", kStartUp, {MethodKind::Broyden}, Point(1, 2), 3, 1e-12L,
       SolveOutcome::LimitReached},
      {"singular at the start", kStartUp, {MethodKind::LineSearch}, Point(0, -0.5L), 10, 0.0001L,
       SolveOutcome::Singular},
  };
  for (const Case& c : cases) {
    Lines trace;
    TVector x = c.start;
    NewtonRun run;
    {
      const ThreadSnapshot evaluated(c.system);
      MethodMulti(c.system.n, c.maxIter, x, c.tol, c.method, &trace, EvalThreadSnapshot, ResidualsThreadSnapshot,
                  run);
    }
    const IterationRecords records =
        plane::RecordSnapshotIterations(c.system, c.method, c.start, c.maxIter, c.tol);
    EXPECT_EQ(run.outcome, c.outcome) << c.what;
    EXPECT_EQ(records.outcome, run.outcome) << c.what;
    EXPECT_EQ(records.iterations, run.iterations) << c.what;
    EXPECT_EQ(records.method, c.method) << c.what;
    EXPECT_EQ(RowsOf(records), NumberRows(trace.lines)) << c.what;
    for (int i = 1; i <= c.system.n; ++i) EXPECT_EQ(records.finalX[i], x[i]) << c.what << " X" << i;
    // Each recorded move leads to the next record's trial point.
    for (int k = 0; k + 1 < records.Count(); ++k) {
      ASSERT_TRUE(records.Moved(k)) << c.what << " iteration " << k + 1;
      for (int i = 1; i <= c.system.n; ++i) {
        const long double moved = c.method.kind == MethodKind::Damped || c.method.kind == MethodKind::LineSearch
                                      ? records.StepFactor(k) * records.dX(k, i) + records.X(k, i)
                                      : records.X(k, i) + records.dX(k, i);
        EXPECT_EQ(records.X(k + 1, i), moved) << c.what << " iteration " << k + 1 << " X" << i;
      }
    }
  }
}

// Every point tried is x + lambda step at lambda = 2^-t with its own phi;
// the ones before the accepted one fail the rule, the accepted one meets it
// and is where the next iteration starts; a failed search tried them all.
TEST(MethodRecords, LineSearchTriesFollowTheRule) {
  const struct {
    const char* what;
    TVector start;
    int maxIter;
  } cases[] = {{"solved from (3, -0.4)", Point(3, -0.4L), 30},
               {"stalls from (0.5, -1.5)", Point(0.5L, -1.5L), 50},
               {"from (-0.2, 3.5)", Point(-0.2L, 3.5L), 30}};
  const SolveMethod method{MethodKind::LineSearch};
  for (const auto& c : cases) {
    const IterationRecords r = plane::RecordSnapshotIterations(kStartUp, method, c.start, c.maxIter, 1e-10L);
    int halvingsSeen = 0;
    for (int k = 0; k < r.Count(); ++k) {
      if (r.Reached(k) != RecordPart::Stepped) continue;
      TVector F;
      for (int i = 1; i <= 2; ++i) F[i] = r.F(k, i);
      const long double phi0 = method_steps::Phi(2, F.e);
      const int h = r.Halvings(k);
      ASSERT_EQ(r.TryCount(k), h < 0 ? kMostHalvings + 1 : h + 1) << c.what << " iteration " << k + 1;
      for (int t = 0; t < r.TryCount(k); ++t) {
        const LineSearchTry tried = r.Try(k, t);
        EXPECT_EQ(tried.lambda, std::ldexp(1.0L, -t)) << c.what;
        for (int i = 1; i <= 2; ++i) EXPECT_EQ(tried.X[i], tried.lambda * r.dX(k, i) + r.X(k, i)) << c.what;
        TVector Ft;
        SnapshotResiduals(kStartUp, tried.X, Ft);
        const long double phi = 0.5L * (Ft[1] * Ft[1] + Ft[2] * Ft[2]);
        EXPECT_EQ(tried.phi, phi) << c.what;
        const bool meets = tried.phi <= (1 - 2e-4L * tried.lambda) * phi0;
        EXPECT_EQ(meets, t == h) << c.what << " iteration " << k + 1 << " try " << t;
        // Never a step that raises phi.
        if (t == h) {
          EXPECT_LT(tried.phi, phi0) << c.what;
        }
      }
      if (h >= 0) {
        EXPECT_EQ(r.StepFactor(k), r.Try(k, h).lambda) << c.what;
        if (k + 1 < r.Count()) {
          for (int i = 1; i <= 2; ++i) EXPECT_EQ(r.X(k + 1, i), r.Try(k, h).X[i]) << c.what;
        }
      }
      halvingsSeen += h > 0 || h < 0;
    }
    EXPECT_GT(halvingsSeen, 0) << c.what << ": no search that halved";
  }
}

// The step panel shows the tries and the accepted factor, Broyden's matrix
// under its one title, and damped Newton's factor.
TEST(MethodRecords, StepPanelShowsTheMethodsNumbers) {
  const auto panel = [](const QuadraticSnapshot& s, const SolveMethod& m, const TVector& start, int step) {
    const IterationRecords r = plane::RecordSnapshotIterations(s, m, start, 30, 1e-10L);
    return plane::StepPanelLines(r, ConvergenceFigures(r), plane::StepView{true, step}, 1e-10L);
  };
  const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  };
  const std::vector<std::string> broyden = panel(kLineAndEllipse, {MethodKind::Broyden}, Point(1, 2), 2);
  EXPECT_TRUE(has(broyden, kBroydenMatrixTitle));
  EXPECT_TRUE(has(broyden, "Inverse Broyden matrix"));
  EXPECT_FALSE(has(broyden, std::string(trace_lines::kJacobianTitle)));
  EXPECT_TRUE(has(broyden, "  1.000  2.000"));  // the line's row is exact in every update
  EXPECT_TRUE(has(broyden, " -0.339 15.256"));   // the trace's row of iteration 2

  const std::vector<std::string> damped = panel(kStartUp, {MethodKind::Damped, 0.25L}, Point(1, 2), 1);
  EXPECT_TRUE(has(damped, "Damping factor lambda"));
  EXPECT_TRUE(has(damped, "  0.250"));
  EXPECT_TRUE(has(damped, std::string(trace_lines::kJacobianTitle)));

  // Iteration 1 from (0.5, -1.5): the full step raises phi, half of it is accepted.
  const std::vector<std::string> search = panel(kStartUp, {MethodKind::LineSearch}, Point(0.5L, -1.5L), 1);
  EXPECT_TRUE(has(search, "phi at the trial point = 1.40625"));
  int tries = 0, accepted = 0;
  for (const std::string& l : search) {
    tries += l.rfind("lambda ", 0) == 0;
    accepted += l.size() > 10 && l.substr(l.size() - 10) == "  accepted";
  }
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(accepted, 1);
  EXPECT_TRUE(has(search, "lambda 0.5: phi " + plane::ShortNumber([] {
                            const IterationRecords r = plane::RecordSnapshotIterations(
                                kStartUp, {MethodKind::LineSearch}, Point(0.5L, -1.5L), 1, 1e-10L);
                            return r.Try(0, 1).phi;
                          }()) + "  accepted"));
  EXPECT_TRUE(has(search, "Step factor lambda after 1 halvings"));

  // Newton's panel has none of it.
  const std::vector<std::string> newton = panel(kStartUp, {MethodKind::Newton}, Point(1, 2), 1);
  EXPECT_FALSE(has(newton, "Damping factor lambda"));
  EXPECT_FALSE(has(newton, kBroydenMatrixTitle));
  EXPECT_TRUE(has(newton, std::string(trace_lines::kJacobianTitle)));
}

}  // namespace
