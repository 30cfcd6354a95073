#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "plane/PlotTexts.h"
#include "plane/TestSystems.h"
#include "model/Quadratics.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/LineList.h"
#include "rtl/NumberText.h"

namespace {

using plane::StepView;

TEST(PlotTexts, ShortNumbers) {
  struct Case {
    long double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0L, "0"},
      {1.5L, "1.5"},
      {-10.8L, "-10.8"},
      {0.0001L, "0.0001"},
      {0.00001L, "1e-05"},
      {999999, "999999"},
      {1e6L, "1e+06"},
      // A tie at the seventh digit goes away from zero, not to even.
      {123456.5L, "123457"},
      {-123456.5L, "-123457"},
      {1.015625L, "1.01563"},
      {123456.4L, "123456"},
      // Beyond a double: the trace's form from the extended value.
      {1e4000L, "1E4000"},
      {-2.5e-4000L, "-2.5E-4000"},
      {9.999996e4000L, "1E4001"},
      {1.234564e-400L, "1.23456E-400"},
  };
  for (const Case& c : cases) EXPECT_EQ(plane::ShortNumber(c.value), c.text) << c.text;
  const long double inf = std::numeric_limits<long double>::infinity();
  EXPECT_EQ(plane::ShortNumber(inf), rtl::FormatFixed(inf, 3));
}

IterationRecords Solve(const TVector& start, int maxIter = 10) {
  const QuadraticSnapshot system = Load(2, kDefaultRows);
  return plane::RecordSnapshotIterations(system, start, maxIter, 0.0001L);
}

TVector Point(long double x, long double y) {
  TVector X;
  X[1] = x;
  X[2] = y;
  return X;
}

TEST(PlotTexts, StepLabels) {
  const IterationRecords solved = Solve(Point(1, 2));
  const IterationRecords one = Solve(Point(0, 0));
  struct Case {
    const IterationRecords& records;
    StepView view;
    const char* text;
  };
  const Case cases[] = {
      {solved, {false, 3}, "5 iterations"},
      {one, {false, 0}, "1 iteration"},
      {solved, {true, 0}, "Start"},
      {solved, {true, 2}, "Iteration 2 of 5"},
      {solved, {true, 5}, "Iteration 5 of 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(plane::StepLabel(c.records, c.view), c.text) << c.text;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "|";
  return text;
}

TEST(PlotTexts, StepPanels) {
  const IterationRecords solved = Solve(Point(1, 2));
  const IterationRecords singular = Solve(Point(0, 0));
  const IterationRecords limit = Solve(Point(1, 2), 2);
  const std::string start = rtl::FormatTrace(1) + rtl::FormatTrace(2);
  struct Case {
    const IterationRecords& records;
    StepView view;
    std::string first;  // the lines the panel begins with
    std::string last;   // and ends with
  };
  const Case cases[] = {
      {solved, {false, 0}, "From the start: solved in 5 iterations,|at (1.5175, 1.3028)|",
       "Step mode walks the iterations.|"},
      {limit, {false, 0}, "From the start: the limit of 2|iterations runs out, at (", "Step mode walks the iterations.|"},
      {singular, {false, 0}, "From the start: the Jacobian cannot be|inverted in iteration 1|",
       "Step mode walks the iterations.|"},
      {solved, {true, 0}, "Start|Current trial X,Y|" + start + "|", start + "|"},
      {solved, {true, 1}, "Iteration 1|Current trial X,Y|" + start + "|Residuals|",
       "|step length = 0.921954|observed order: none, it needs the iteration before|"},
      {solved, {true, 2}, "Iteration 2|", "|observed order = "},
      {solved, {true, 5}, "Iteration 5|Current trial X,Y|", "Solved in 5 iterations|"},
      {limit, {true, 2}, "Iteration 2|", "Limit of 2 iterations reached|"},
      {singular, {true, 1}, "Iteration 1|Current trial X,Y|", "The Jacobian cannot be inverted|"},
  };
  for (const Case& c : cases) {
    const std::string panel = Joined(plane::StepPanelLines(c.records, ConvergenceFigures(c.records), c.view, 0.0001L));
    EXPECT_EQ(panel.rfind(c.first, 0), 0u) << panel;
    EXPECT_NE(panel.find(c.last, panel.size() - std::min(panel.size(), c.last.size() + 12)), std::string::npos)
        << panel;
  }
  // A singular Jacobian stops before the inverse and the step.
  const std::string stopped = Joined(plane::StepPanelLines(singular, ConvergenceFigures(singular), {true, 1}, 0.0001L));
  EXPECT_NE(stopped.find("|Jacobian Matrix (Function partial derivatives with respect to each variable)|"),
            std::string::npos)
      << stopped;
  EXPECT_EQ(stopped.find("Inverse Jacobian"), std::string::npos) << stopped;
}

class TraceLines final : public rtl::LineList {
 public:
  std::vector<std::string> lines;
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines.emplace_back(line); }
};

// The panel shows an iteration as the trace writes it: for every count,
// the lines after the trace's heading and rule are the panel's, title for
// title and row for row, from the same solve.
TEST(PlotTexts, StepPanelShowsTheTraceLines) {
  struct Case {
    int n;
    Rows rows;
    std::vector<long double> start;
    int step;
  };
  const Rows three = {{1, 0, 0, 0, 0, 0, 0, 0, -1}, {0, 0, 1, 0, 0, 0, 0, 0, -1}, {0, 0, 0, 0, 1, 0, 0, 0, -1}};
  const Rows four = {{1, 0, 0, 0, 0, 0, 0, 0, -1},
                     {0, 0, 1, 0, 0, 0, 0, 0, -1},
                     {0, 0, 0, 0, 1, 0, 0, 0, -1},
                     {0, 0, 0, 0, 0, 0, 1, 0, -1}};
  const Case cases[] = {
      {1, {{1, 0, 0, 0, 0, 0, 0, 0, -2}}, {1}, 1},
      {2, kDefaultRows, {1, 2}, 1},
      {2, kDefaultRows, {1, 2}, 3},
      {3, three, {2, 3, 4}, 2},
      {4, four, {2, 3, 4, 5}, 1},
      // Singular at the start: the trace and the panel end with the Jacobian.
      {2, kDefaultRows, {0, 0}, 1},
  };
  for (const Case& c : cases) {
    TVector start;
    for (int j = 0; j < c.n; ++j) start[j + 1] = c.start[static_cast<std::size_t>(j)];
    const QuadraticSnapshot system = Load(c.n, c.rows);
    const IterationRecords r = plane::RecordSnapshotIterations(system, start, 10, 0.0001L);
    const std::vector<std::string> panel = plane::StepPanelLines(r, ConvergenceFigures(r), {true, c.step}, 0.0001L);
    TraceLines trace;
    TVector X = start;
    int iterations = 0;
    NewtonMulti(c.n, c.step, X, 0.0001L, iterations, &trace, EvalQuadratics);
    // The last iteration's lines in the trace: after its heading and rule.
    std::size_t first = trace.lines.size();
    while (first > 0 && trace.lines[first - 1] != "Iteration " + std::to_string(c.step)) --first;
    ASSERT_GT(first, 0u) << Joined(trace.lines);
    const std::vector<std::string> traced(trace.lines.begin() + static_cast<long>(first) + 1, trace.lines.end());
    ASSERT_EQ(panel[0], "Iteration " + std::to_string(c.step));
    ASSERT_GE(panel.size(), traced.size() + 1) << Joined(panel);
    for (std::size_t k = 0; k < traced.size(); ++k)
      EXPECT_EQ(panel[k + 1], traced[k]) << "N = " << c.n << ", line " << k + 1 << "\n" << Joined(panel);
    // The start's title is the trace's too.
    EXPECT_EQ(plane::StepPanelLines(r, ConvergenceFigures(r), {true, 0}, 0.0001L)[1], "Current trial X,Y");
  }
}

TEST(PlotTexts, PointerStatus) {
  const QuadraticSnapshot system = Load(2, kDefaultRows);
  plane::PlaneSlice slice;
  const std::vector<TVector> none;
  TVector root = Point(1.5174899135887190L, 1.3027756377319946L);
  const std::vector<TVector> found = {Point(-1.5175L, 1.3028L), root};
  struct Case {
    double u, v;
    int maxIter;
    const std::vector<TVector>& known;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 10, none, "X = 0  Y = 0   f1 = -4   f2 = -1   det J = 0, singular here   from here: singular Jacobian in iteration 1"},
      {0.25, -0.5, 10, none,
       "X = 0.25  Y = -0.5   f1 = -3.6875   f2 = -0.4375   det J = 0, singular here   from here: singular Jacobian in "
       "iteration 1"},
      {0.25, -0.25, 10, none,
       "X = 0.25  Y = -0.25   f1 = -3.875   f2 = -0.6875   det J = -0.25   from here: solved in 8 iterations"},
      {1.5, 1.25, 10, none,
       "X = 1.5  Y = 1.25   f1 = -0.1875   f2 = 0   det J = -10.5   from here: solved in 3 iterations"},
      {1.5, 1.25, 10, found,
       "X = 1.5  Y = 1.25   f1 = -0.1875   f2 = 0   det J = -10.5   from here: root 2 in 3 iterations"},
      {1.5, 1.25, 2, none,
       "X = 1.5  Y = 1.25   f1 = -0.1875   f2 = 0   det J = -10.5   from here: the limit of 2 iterations runs out"},
      {1.5, 1.25, 5000, none,
       "X = 1.5  Y = 1.25   f1 = -0.1875   f2 = 0   det J = -10.5   from here: solved in 3 iterations"},
  };
  for (const Case& c : cases) {
    const plane::PointerCase at{system, slice, c.maxIter, 0.0001L, &c.known};
    EXPECT_EQ(plane::PointerStatus(at, c.u, c.v), c.text);
  }
}

TEST(PlotTexts, PointerStatusOfALineAndASlice) {
  plane::PlaneSlice line;
  line.n = 1;
  line = plane::NormalizedSlice(line);
  const QuadraticSnapshot parabola = Load(1, {{1, 0, 0, 0, 0, 0, 0, 0, -2}});
  EXPECT_EQ(plane::PointerStatus({parabola, line, 10, 0.0001L, nullptr}, 2, 7),
            "X = 2   f1 = 2   det J = 4   from here: solved in 4 iterations");
  plane::PlaneSlice slice;
  slice.n = 3;
  slice.uAxis = 3;
  slice.vAxis = 1;
  slice.point[2] = 0.5L;
  slice = plane::NormalizedSlice(slice);
  const QuadraticSnapshot three = Load(3, {{1, 0, 0, 0, 0, 0, 0, 0, -1}, {0, 0, 1, 0, 0, 0, 0, 0, -1},
                                           {0, 0, 0, 0, 1, 0, 0, 0, -1}});
  const std::string status = plane::PointerStatus({three, slice, 1, 0.0001L, nullptr}, 2, 3);
  EXPECT_EQ(status.rfind("Z = 2  X = 3  (slice Y = 0.5)   f1 = 8   f2 = -0.75   f3 = 3   det J = ", 0), 0u) << status;
  EXPECT_NE(status.find("from here: the limit of 1 iterations runs out"), std::string::npos) << status;
}

TEST(PlotTexts, PointerStatusWithCrossTerms) {
  // det J of the evaluator's J, no longer bilinear: 4XY - X, -XY - Y^2 + 1
  // has det J = X + 2Y - 8Y^2 (without its cross terms it would be 2Y); the
  // slice Z = 1/2 of XY + Z - 1, YZ + X^2 - 2, XZ + Y^2 - 1 has
  // -2X^3 - 2Y^3 + 5XY - 1/4.
  struct Case {
    QuadraticSnapshot system;
    plane::PlaneSlice slice;
    double u, v;
    const char* prefix;
  };
  plane::PlaneSlice three;
  three.n = 3;
  three.point[3] = 0.5L;
  const Case cases[] = {
      {LoadWithCross(2, {{0, -1}, {0, 0, -1, 0, 0, 0, 0, 0, 1}}, {{4}, {-1}}), plane::PlaneSlice{}, 2, 1,
       "X = 2  Y = 1   f1 = 6   f2 = -2   det J = -4   from here: "},
      {LoadWithCross(3, {{0, 0, 0, 0, 0, 1, 0, 0, -1}, {1, 0, 0, 0, 0, 0, 0, 0, -2}, {0, 0, 1, 0, 0, 0, 0, 0, -1}},
                     {{1}, {0, 0, 0, 1}, {0, 1}}),
       three, 1, 1, "X = 1  Y = 1  (slice Z = 0.5)   f1 = 0.5   f2 = -0.5   f3 = 0.5   det J = 0.75   from here: "},
  };
  for (const Case& c : cases) {
    const std::string status = plane::PointerStatus({c.system, c.slice, 10, 0.0001L, nullptr}, c.u, c.v);
    EXPECT_EQ(status.rfind(c.prefix, 0), 0u) << status;
  }
}

}  // namespace

namespace {

std::vector<ConvergenceFigure> Residuals(std::initializer_list<long double> values) {
  std::vector<ConvergenceFigure> figures;
  for (const long double e : values) {
    ConvergenceFigure f;
    f.residualMax = e;
    f.hasResidual = !std::isnan(e);
    figures.push_back(f);
  }
  // The order as the records' figures compute it, wherever they do.
  for (std::size_t k = 1; k + 1 < figures.size(); ++k) {
    const long double a = figures[k - 1].residualMax, b = figures[k].residualMax, c = figures[k + 1].residualMax;
    if (a > 0 && b > 0 && c > 0 && std::log(b / a) != 0) {
      figures[k].order = std::log(c / b) / std::log(b / a);
      figures[k].hasOrder = true;
    }
  }
  return figures;
}

}  // namespace

// The observed order is given only while max |F_i| shrinks toward a root;
// elsewhere the line says why there is none.
TEST(PlotTexts, ObservedOrderOnlyWhereDefined) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  struct Case {
    std::vector<ConvergenceFigure> figures;
    int step;
    const char* line;
  };
  const Case cases[] = {
      {Residuals({1e-1L, 1e-2L, 1e-4L, 1e-8L}), 2, "observed order = 2"},
      {Residuals({1e-1L, 1e-2L, 1e-4L, 1e-8L}), 3, "observed order = 2"},
      {Residuals({1e-1L, 1e-2L, 1e-3L}), 2, "observed order = 1"},
      {Residuals({1e-1L, 1e-2L, 1e-4L}), 1, "observed order: none, it needs the iteration before"},
      {Residuals({1e-1L, 1e-2L, 1e-4L}), 3, "observed order: none, it needs the residuals after"},
      // Growing residuals give a number (here -0.678...) that means nothing.
      {Residuals({1, 0.5L, 0.8L}), 2, "observed order: none, max |F_i| is not shrinking"},
      {Residuals({1, 2, 1}), 2, "observed order: none, max |F_i| is not shrinking"},
      {Residuals({1, 1, 0.5L}), 2, "observed order: none, max |F_i| is not shrinking"},
      {Residuals({1e-1L, 1e-2L, 0}), 2, "observed order: none, max |F_i| is exactly 0"},
      {Residuals({1e-1L, nan, 1e-3L}), 1, "observed order: none, it needs the iteration before"},
      {Residuals({nan, 1e-2L, 1e-3L}), 2, "observed order: none, it needs the residuals before"},
      {Residuals({1e-1L, 1e-2L, nan}), 2, "observed order: none, it needs the residuals after"},
      {Residuals({1e-1L, 1e-2L}), 5, "observed order: none, no such iteration"},
  };
  for (const Case& c : cases) EXPECT_EQ(plane::OrderLine(c.figures, c.step), c.line) << c.line;
  // The growing case's ratio would have printed as an order before.
  const std::vector<ConvergenceFigure> grew = Residuals({1, 0.5L, 0.8L});
  EXPECT_TRUE(grew[1].hasOrder);
}
