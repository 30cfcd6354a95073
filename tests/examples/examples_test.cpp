// The example cases in examples/: each one's description teaches something
// about Newton's method, and each claim is proved here on the shipped file,
// loaded as Load loads it. One row of the table per example; a failure names
// the example and the claim.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/CaseFile.h"
#include "model/CaseSolve.h"
#include "model/Quadratics.h"
#include "model/QuietSolve.h"
#include "model/SolveReport.h"
#include "numeric/IterationRecords.h"
#include "plane/BasinMap.h"
#include "plane/Plane.h"
#include "rtl/IniFile.h"
#include "support/CoreFakes.h"

namespace {

// How a solve from one start ended, whichever interface reported it.
enum class End { Solved, Limit, Singular, FloatError, Stopped };

// Everything these tests take from the program, in one place: the example
// as Load and Solve take it, the iterations from a start, a basin map.
namespace program {

// The X, Y, Z and W boxes as the main window shows them at start.
constexpr std::string_view kStartTexts[4] = {"1.0", "2.0", "1.0", "2.0"};

struct Example {
  bool readable = false;
  CaseTexts texts;           // what Load puts into the window
  QuadraticSnapshot system;  // the model after loading
  int maxIter = 0;           // what Solve reads from the boxes
  long double tol = 0;
  TVector defaultStart;
  CaseSolveStatus solvedFromDefaultStart = CaseSolveStatus::Unreadable;
  std::vector<std::string> messages;  // shown while loading and solving
  std::vector<std::string> report;    // the results box afterwards
};

Example Load(const std::string& path) {
  Example e;
  rtl::IniFile ini;
  e.readable = ini.Load(path) == rtl::IniFile::LoadResult::Loaded;
  e.texts = ReadCase(ini);
  RecordedMessages messages;
  RecordedLines lines;
  e.solvedFromDefaultStart = SolveCaseFile(path, kStartTexts, false, lines);
  e.messages = messages.shown;
  e.report = lines.lines;
  e.system = TakeSnapshot(NbrVars);
  const SolveInputs inputs = ReadSolveInputs(
      {e.system.n, {kStartTexts[0], kStartTexts[1], kStartTexts[2], kStartTexts[3]}, e.texts.maxIter,
       e.texts.maxTol, false});
  e.maxIter = inputs.maxIter;
  e.tol = inputs.tol;
  e.defaultStart = inputs.start;
  return e;
}

void Evaluate(const Example& e, const TVector& X, TVector& F, TMatrix& J) { EvaluateSnapshot(e.system, X, F, J); }

struct Iterates {
  std::vector<TVector> X;  // the trial point of each iteration, then the point returned
  std::vector<TVector> F;  // the residuals at each trial point
  std::vector<TMatrix> J;
  End end = End::Limit;
  int iterations = 0;
};

Iterates Iterate(const Example& e, const TVector& start) {
  const IterationRecords records = plane::RecordSnapshotIterations(e.system, start, e.maxIter, e.tol);
  Iterates it;
  for (int k = 0; k < records.Count(); ++k) {
    const IterationRecord r = records.Record(k);
    it.X.push_back(r.X);
    it.F.push_back(r.F);
    it.J.push_back(r.J);
  }
  it.X.push_back(records.finalX);
  constexpr End kEnds[] = {End::Solved, End::Limit, End::Singular, End::FloatError, End::Stopped};
  it.end = kEnds[static_cast<int>(records.outcome)];
  it.iterations = records.iterations;
  return it;
}

struct Cell {
  TVector start;
  End end;
  int root;  // index into Map::roots when solved, else -1
};

struct Map {
  std::vector<Cell> cells;
  std::vector<TVector> roots;
};

Map BasinMap(const Example& e, int uAxis, int vAxis, const TVector& point, long double lo, long double hi,
             int side) {
  plane::BasinRequest request;
  request.system = e.system;
  request.slice.n = e.system.n;
  request.slice.uAxis = uAxis;
  request.slice.vAxis = vAxis;
  request.slice.point = point;
  request.rect = {lo, hi, lo, hi};
  request.width = side;
  request.height = e.system.n == 1 ? 1 : side;
  request.maxIter = e.maxIter;
  request.tol = e.tol;
  const plane::BasinMap map = plane::ComputeBasinMap(request, 2);
  Map out;
  for (const plane::BasinRoot& root : map.roots) out.roots.push_back(root.X);
  constexpr End kEnds[] = {End::Solved, End::Limit, End::Singular, End::FloatError};
  for (int j = 0; j < map.height; ++j) {
    for (int i = 0; i < map.width; ++i) {
      const plane::BasinCell& c = map.At(i, j);
      const long double u = plane::CellCentre(lo, hi, map.width, i);
      const long double v = e.system.n == 1 ? 0 : plane::CellCentre(lo, hi, map.height, j);
      out.cells.push_back({plane::SlicePoint(request.slice, u, v), kEnds[static_cast<int>(c.outcome)],
                           c.outcome == plane::CellOutcome::Solved && c.root < map.roots.size() ? c.root : -1});
    }
  }
  return out;
}

}  // namespace program

// ---------------------------------------------------------------------------
// The maths the examples are built on, independent of the program.

TVector Point(std::initializer_list<long double> values) {
  TVector p;
  int i = 1;
  for (long double v : values) p[i++] = v;
  return p;
}

long double Distance(int n, const TVector& a, const TVector& b) {
  long double sum = 0;
  for (int i = 1; i <= n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

// The determinant by expansion along the first row: plain, and exact enough
// for the small entries of these tests.
long double Determinant(int n, const TMatrix& m, int row = 1, unsigned usedColumns = 0) {
  if (row > n) return 1;
  long double sum = 0, sign = 1;
  for (int j = 1; j <= n; ++j) {
    if (usedColumns & (1u << j)) continue;
    sum += sign * m(row, j) * Determinant(n, m, row + 1, usedColumns | (1u << j));
    sign = -sign;
  }
  return sum;
}

// One step of Newton's method for a x^2 + b x + c = 0 in one variable.
long double NewtonStep(long double a, long double b, long double c, long double x) {
  return x - (a * x * x + b * x + c) / (2 * a * x + b);
}

const long double kGolden = (1 + std::sqrt(5.0L)) / 2;

// What the maths says of a start point in a basin view.
struct Fate {
  enum Kind { Unclaimed, Reaches, ReachesIfSolved, Fails } kind = Unclaimed;
  int root = -1;  // index into the example's roots
};
Fate Reaches(int root) { return {Fate::Reaches, root}; }
Fate ReachesIfSolved(int root) { return {Fate::ReachesIfSolved, root}; }
Fate Fails() { return {Fate::Fails}; }
Fate Unclaimed() { return {}; }

// A plane of start points: the axes, the values of the other variables, the
// square [lo, hi]^2, and the fate of each start.
struct View {
  std::string claim;
  int uAxis = 1, vAxis = 2;
  TVector point;
  long double lo = -4, hi = 4;
  std::function<Fate(const TVector&)> fate;
  bool mirrorsAcrossYEqualsX = false;
};

struct Example;
using Claim = std::function<void(const Example&, const program::Example&)>;

struct Example {
  std::string file;
  int n;
  std::vector<TVector> roots;  // every real root, exact
  // The det J the description states, checked at the default start, at
  // every root and at these points.
  std::function<long double(const TVector&)> detJ;
  std::vector<TVector> detPoints;
  std::vector<View> views;  // together their maps find every root
  Claim iterates;           // what the description says of the iterates
};

std::string Coordinates(int n, const TVector& p) {
  std::string text = "(";
  for (int i = 1; i <= n; ++i) text += (i > 1 ? ", " : "") + std::to_string(static_cast<double>(p[i]));
  return text + ")";
}

const char* Name(End end) {
  constexpr const char* kNames[] = {"solved", "at the limit", "singular", "in a floating-point error", "stopped"};
  return kNames[static_cast<int>(end)];
}

std::string Tell(const Example& example, const std::string& claim) {
  return "example " + example.file + ", claim: " + claim;
}

// The trial points of the iterations from `start` in one variable against
// Newton's method for a x^2 + b x + c = 0 on that variable alone.
void FollowsOneVariableNewton(const Example& example, const program::Example& loaded, const TVector& start,
                              int variable, long double a, long double b, long double c, const std::string& claim) {
  const program::Iterates it = program::Iterate(loaded, start);
  long double x = start[variable];
  for (std::size_t k = 0; k < it.X.size(); ++k) {
    // The program forms the step from all residuals, in which the squares
    // of the other variables cancel: their rounding enters as well.
    long double squares = 0;
    for (int i = 1; i <= example.n; ++i) squares += it.X[k][i] * it.X[k][i];
    EXPECT_NEAR(static_cast<double>(it.X[k][variable]), static_cast<double>(x),
                1e-15 * std::max(1.0L, std::fabs(x)) + 1e-17 * squares)
        << Tell(example, claim) << " (iterate " << k << " from " << Coordinates(example.n, start) << ")";
    x = NewtonStep(a, b, c, x);
  }
}

// x_k = cot(2^k theta_0), theta_0 = arccot x_0, in quadruple precision. The
// doubling loses one bit a step: after 20 steps theta is still known to
// 2^-113 * 2^20 relative, about 1e-28, far below the 1e-12 compared.
std::vector<long double> CotOrbit(long double x0, int count) {
  const __float128 theta0 = atanq(1 / static_cast<__float128>(x0));
  std::vector<long double> orbit;
  for (int k = 0; k <= count; ++k) {
    const __float128 theta = fmodq(ldexpq(theta0, k), acosq(-1));
    orbit.push_back(static_cast<long double>(cosq(theta) / sinq(theta)));
  }
  return orbit;
}

std::string ExamplePath(const std::string& file);

// The command line's solve of the example's file from the given X and Y
// texts (Z and W as at start): its status and the results box.
struct CommandLineSolve {
  CaseSolveStatus status = CaseSolveStatus::Unreadable;
  std::vector<std::string> report;
};

CommandLineSolve SolveFrom(const Example& example, std::string_view x, std::string_view y) {
  const std::string_view start[4] = {x, y, program::kStartTexts[2], program::kStartTexts[3]};
  RecordedMessages messages;
  RecordedLines lines;
  CommandLineSolve solve;
  solve.status = SolveCaseFile(ExamplePath(example.file), start, false, lines);
  solve.report = lines.lines;
  return solve;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Newton's method for z^2 = 1 in the complex plane, z <- z - (z^2 - 1)/2z,
// in quadruple precision: the trial points from z0, and the iteration (from
// 1) whose trial point first has both parts of z^2 - 1 within `tol`.
struct ComplexOrbit {
  std::vector<TVector> points;
  int solvedIn = -1;
};

ComplexOrbit ComplexNewtonForZSquared(long double x0, long double y0, int count, long double tol) {
  ComplexOrbit orbit;
  __complex128 z;
  __real__ z = x0;
  __imag__ z = y0;
  for (int k = 1; k <= count; ++k) {
    orbit.points.push_back(Point({static_cast<long double>(crealq(z)), static_cast<long double>(cimagq(z))}));
    const __complex128 f = z * z - 1;
    if (orbit.solvedIn < 0 && fabsq(crealq(f)) <= tol && fabsq(cimagq(f)) <= tol) orbit.solvedIn = k;
    z = z - f / (2 * z);
  }
  return orbit;
}

// The roots a map of [cu - half, cu + half] x [cv - half, cv + half] finds,
// as indices into the example's roots (-1 for one that is none of them).
std::set<int> RootsAround(const Example& example, const program::Example& loaded, long double cu, long double cv,
                          long double half) {
  plane::BasinRequest request;
  request.system = loaded.system;
  request.slice.n = 2;
  request.rect = {cu - half, cu + half, cv - half, cv + half};
  request.width = request.height = 64;
  request.maxIter = loaded.maxIter;
  request.tol = loaded.tol;
  const plane::BasinMap map = plane::ComputeBasinMap(request, 2);
  std::set<int> found;
  for (const plane::BasinRoot& root : map.roots) {
    int r = 0;
    while (r < static_cast<int>(example.roots.size()) && Distance(2, root.X, example.roots[r]) > 1e-9L) ++r;
    found.insert(r < static_cast<int>(example.roots.size()) ? r : -1);
  }
  return found;
}

const std::vector<Example>& Examples() {
  static const std::vector<Example> table = {
      {"01-circle-and-parabola.ini",
       2,
       // Y^2 + Y - 3 = 0 from the difference of the two; X^2 = Y + 1.
       {Point({-std::sqrt((1 + std::sqrt(13.0L)) / 2), (std::sqrt(13.0L) - 1) / 2}),
        Point({std::sqrt((1 + std::sqrt(13.0L)) / 2), (std::sqrt(13.0L) - 1) / 2})},
       [](const TVector& p) { return -2 * p[1] * (2 * p[2] + 1); },
       {Point({0.5L, -0.5L}), Point({-3, 0.25L}), Point({0, 3})},
       {{"every start below Y = -1/2 fails; above it X keeps its sign",
         1, 2, {}, -4, 4,
         [](const TVector& p) { return p[2] < -0.5L ? Fails() : ReachesIfSolved(p[1] < 0 ? 0 : 1); }}},
       [](const Example& example, const program::Example& loaded) {
         EXPECT_EQ(loaded.solvedFromDefaultStart, CaseSolveStatus::Solved) << Tell(example, "the start-up case solves");
         for (const TVector& start : {loaded.defaultStart, Point({1, -1}), Point({-0.25L, -3.5L})})
           FollowsOneVariableNewton(example, loaded, start, 2, 1, 1, -3,
                                    "Y alone follows Newton's rule for Y^2 + Y - 3 = 0");
       }},

      {"02-line-and-ellipse.ini",
       2,
       {Point({0, 1}), Point({2, 0})},
       [](const TVector& p) { return 8 * p[2] - 4 * p[1]; },
       {Point({1, 0.5L}), Point({-2, 3})},
       {{"starts above the line X = 2Y reach (0, 1), starts below it (2, 0)",
         1, 2, {}, -4, 4,
         [](const TVector& p) { return 2 * p[2] > p[1] ? Reaches(0) : Reaches(1); }}},
       [](const Example& example, const program::Example& loaded) {
         const std::string claim = "X + 2Y = 2 holds after one step";
         for (const TVector& start : {loaded.defaultStart, Point({3, -1}), Point({-2, 0.5L})}) {
           const program::Iterates it = program::Iterate(loaded, start);
           ASSERT_GE(it.X.size(), 3u) << Tell(example, claim);
           for (std::size_t k = 1; k < it.X.size(); ++k) {
             const long double x = it.X[k][1], y = it.X[k][2];
             EXPECT_LE(std::fabs(x + 2 * y - 2), 1e-17L * (std::fabs(x) + 2 * std::fabs(y) + 2))
                 << Tell(example, claim) << " (iterate " << k << " from " << static_cast<double>(start[1]) << ", "
                 << static_cast<double>(start[2]) << ")";
           }
         }
         // From (1, 2) the step lands where the tangent line of the ellipse
         // meets the line: y = ((x0 - 2)^2 + 4 y0^2) / (4 (2 y0 - x0)) = 17/12.
         const program::Iterates it = program::Iterate(loaded, loaded.defaultStart);
         EXPECT_NEAR(static_cast<double>(it.X[1][2]), 17.0 / 12, 1e-17) << Tell(example, "the first step from (1, 2)");
         EXPECT_NEAR(static_cast<double>(it.X[1][1]), -5.0 / 6, 1e-17) << Tell(example, "the first step from (1, 2)");
       }},

      {"03-no-linear-terms.ini",
       2,
       {Point({-std::sqrt(2.5L), -std::sqrt(1.5L)}), Point({-std::sqrt(2.5L), std::sqrt(1.5L)}),
        Point({std::sqrt(2.5L), -std::sqrt(1.5L)}), Point({std::sqrt(2.5L), std::sqrt(1.5L)})},
       [](const TVector& p) { return -8 * p[1] * p[2]; },
       {Point({0.5L, -3}), Point({0, 1})},
       {{"the four basins are exactly the open quadrants",
         1, 2, {}, -4, 4,
         [](const TVector& p) { return Reaches((p[1] > 0 ? 2 : 0) + (p[2] > 0 ? 1 : 0)); }}},
       [](const Example& example, const program::Example& loaded) {
         // J = [[1, 1], [1, -1]] diag(2X, 2Y): the constant matrix in front
         // drops out of the step, which is one Newton step for X^2 = 5/2
         // and one for Y^2 = 3/2.
         for (const TVector& start : {loaded.defaultStart, Point({-0.3L, 3.1L}), Point({0.01L, -0.02L})}) {
           FollowsOneVariableNewton(example, loaded, start, 1, 1, 0, -2.5L, "X follows Newton for X^2 = 5/2");
           FollowsOneVariableNewton(example, loaded, start, 2, 1, 0, -1.5L, "Y follows Newton for Y^2 = 3/2");
         }
       }},

      {"04-two-ellipses-four-roots.ini",
       2,
       // The two ellipses are 2P + Q and P + 2Q of the parabolas
       // P: Y^2 - X - 1 = 0 and Q: X^2 - Y - 1 = 0, which meet where
       // X (X + 1) (X^2 - X - 1) = 0.
       {Point({-1, 0}), Point({1 - kGolden, 1 - kGolden}), Point({0, -1}), Point({kGolden, kGolden})},
       [](const TVector& p) { return 3 - 12 * p[1] * p[2]; },
       {Point({0.5L, 0.5L}), Point({-2, 1.5L})},
       {{"the basins mirror across Y = X", 1, 2, {}, -4, 4, [](const TVector&) { return Unclaimed(); }, true}},
       [](const Example& example, const program::Example& loaded) {
         for (const auto& [a, b] : {std::pair{1.0L, 2.0L}, std::pair{-3.0L, 0.5L}, std::pair{0.25L, -1.75L}}) {
           const program::Iterates it = program::Iterate(loaded, Point({a, b}));
           const program::Iterates mirror = program::Iterate(loaded, Point({b, a}));
           ASSERT_EQ(it.X.size(), mirror.X.size()) << Tell(example, "the iterates mirror across Y = X");
           for (std::size_t k = 0; k < it.X.size(); ++k)
             EXPECT_LE(Distance(2, it.X[k], Point({mirror.X[k][2], mirror.X[k][1]})),
                       1e-15L * (1 + Distance(2, it.X[k], {})))
                 << Tell(example, "the iterates mirror across Y = X") << " (iterate " << k << " from "
                 << Coordinates(2, Point({a, b})) << ")";
         }
       }},

      {"05-tangent-conics.ini",
       2,
       {Point({1, 1})},
       [](const TVector& p) { return 4 * p[1] * p[2] - 16 * p[1] + 12 * p[2]; },
       {Point({2, -1}), Point({0.5L, 3})},
       {{"every start that solves ends at the one real root", 1, 2, {}, -4, 4,
         [](const TVector&) { return ReachesIfSolved(0); }}},
       [](const Example& example, const program::Example& loaded) {
         const program::Iterates it = program::Iterate(loaded, loaded.defaultStart);
         EXPECT_EQ(it.end, End::Solved) << Tell(example, "the solve from (1, 2) converges");
         ASSERT_GE(it.X.size(), 13u) << Tell(example, "convergence is linear");
         const TVector root = Point({1, 1});
         // From iteration 10 on, down to where rounding takes over (the
         // point is then known to about the square root of the precision).
         for (std::size_t k = 9; k + 1 < it.X.size(); ++k) {
           const long double e = Distance(2, it.X[k], root), next = Distance(2, it.X[k + 1], root);
           if (e < 1e-7L) break;
           EXPECT_NEAR(static_cast<double>(next / e), 0.5, 0.005)
               << Tell(example, "the error halves each step") << " (iteration " << k + 1 << ")";
           if (k + 2 >= it.F.size()) continue;
           // F grows as the square of the error near a double root: each
           // step divides max |F_i| by 4, a straight line in log10.
           auto size = [](const TVector& F) { return std::max(std::fabs(F[1]), std::fabs(F[2])); };
           EXPECT_NEAR(static_cast<double>(size(it.F[k + 1]) / size(it.F[k])), 0.25, 0.0025)
               << Tell(example, "the convergence plot is a straight line") << " (iteration " << k + 1 << ")";
         }
       }},

      {"06-no-real-root.ini",
       1,
       {},
       [](const TVector& p) { return 2 * p[1]; },
       {Point({-0.75L})},
       {{"no start settles", 1, 2, {}, -4, 4, [](const TVector&) { return Fails(); }}},
       [](const Example& example, const program::Example& loaded) {
         {
           const std::string claim = "X_k = cot(2^k a), a = arccot X_0, from X = 0.5";
           const program::Iterates it = program::Iterate(loaded, Point({0.5L}));
           const std::vector<long double> orbit = CotOrbit(0.5L, 20);
           ASSERT_GE(it.X.size(), orbit.size()) << Tell(example, claim);
           for (std::size_t k = 0; k < orbit.size(); ++k) {
             ASSERT_GT(std::fabs(orbit[k]), 1e-3L) << "the start is no fair test: iterate " << k << " is near 0";
             EXPECT_NEAR(static_cast<double>(it.X[k][1]), static_cast<double>(orbit[k]), 1e-12 * std::fabs(orbit[k]))
                 << Tell(example, claim) << " (iterate " << k << ")";
           }
           EXPECT_EQ(it.end, End::Limit) << Tell(example, "never settles");
           EXPECT_EQ(it.iterations, loaded.maxIter) << Tell(example, "never settles");
         }
         const std::string claim = "from X = 1 the first step lands on 0, where the derivative is zero";
         const program::Iterates it = program::Iterate(loaded, loaded.defaultStart);
         ASSERT_EQ(loaded.defaultStart[1], 1) << Tell(example, claim);
         EXPECT_EQ(it.end, End::Singular) << Tell(example, claim);
         EXPECT_EQ(it.iterations, 2) << Tell(example, claim);
         EXPECT_EQ(it.X.back()[1], 0) << Tell(example, claim);
       }},

      {"07-singular-start.ini",
       2,
       {Point({-std::sqrt(3.0L), 1}), Point({std::sqrt(3.0L), 1})},
       [](const TVector& p) { return 8 * p[1] * (p[2] - 2); },
       {Point({0.5L, 1}), Point({-3, -0.25L})},
       // Y alone follows Newton for (Y - 1)(Y - 3) = 0; above Y = 2 it goes
       // to 3, where X^2 = -5.
       {{"every start above Y = 2 fails; below it X keeps its sign",
         1, 2, {}, -4, 4,
         [](const TVector& p) { return p[2] > 2 ? Fails() : ReachesIfSolved(p[1] < 0 ? 0 : 1); }}},
       [](const Example& example, const program::Example& loaded) {
         const std::string claim = "from X = 1, Y = 2 the Jacobian is singular at once";
         ASSERT_EQ(loaded.defaultStart[1], 1) << Tell(example, claim);
         ASSERT_EQ(loaded.defaultStart[2], 2) << Tell(example, claim);
         const program::Iterates it = program::Iterate(loaded, loaded.defaultStart);
         EXPECT_EQ(it.end, End::Singular) << Tell(example, claim);
         EXPECT_EQ(it.iterations, 1) << Tell(example, claim);
         EXPECT_EQ(Distance(2, it.X.back(), loaded.defaultStart), 0) << Tell(example, claim);
         EXPECT_EQ(loaded.solvedFromDefaultStart, CaseSolveStatus::NotSolved) << Tell(example, claim);
         EXPECT_EQ(loaded.messages, std::vector<std::string>{"Jacobian invverse calc failed"}) << Tell(example, claim);
         for (int i = 1; i <= 2; ++i) {
           EXPECT_EQ(it.J[0](i, 1), 2) << Tell(example, "both gradients are (2, 4)");
           EXPECT_EQ(it.J[0](i, 2), 4) << Tell(example, "both gradients are (2, 4)");
         }
         for (const TVector& start : {Point({-2.5L, 2}), Point({0.75L, 2}), Point({0, -1.5L}), Point({0, 3})})
           EXPECT_EQ(program::Iterate(loaded, start).iterations, 1)
               << Tell(example, "every start on det J = 0 is singular at once") << " (" << static_cast<double>(start[1])
               << ", " << static_cast<double>(start[2]) << ")";
       }},

      {"08-sphere-paraboloid-and-plane.ini",
       3,
       {Point({-1, 1, 2}), Point({1, -1, 2})},
       [](const TVector& p) { return 2 * (p[1] - p[2]) * (2 * p[3] + 1); },
       {Point({0.5L, -1.5L, 3}), Point({2, 0.25L, -1})},
       {{"in the slice Z = 2 the basins are the half-planes X > Y and X < Y",
         1, 2, Point({0, 0, 2}), -4, 4,
         [](const TVector& p) { return p[1] == p[2] ? Unclaimed() : Reaches(p[1] < p[2] ? 0 : 1); }},
        // Z alone follows Newton for Z^2 + Z - 6 = 0 (sphere less
        // paraboloid); below -1/2 it goes to -3, where X^2 + Y^2 = -3.
        {"every start below Z = -1/2 fails",
         1, 3, Point({0, 0.5L, 0}), -4, 4,
         [](const TVector& p) { return p[3] < -0.5L ? Fails() : Unclaimed(); }}},
       [](const Example& example, const program::Example& loaded) {
         for (const TVector& start : {loaded.defaultStart, Point({0.5L, -1.5L, -0.75L}), Point({3, 1, -2})})
           FollowsOneVariableNewton(example, loaded, start, 3, 1, 1, -6,
                                    "Z alone follows Newton's rule for Z^2 + Z - 6 = 0");
       }},

      {"09-four-unknowns.ini",
       4,
       {Point({-1, -1, -1, -1}), Point({-1, -1, 1, 1}), Point({1, 1, -1, -1}), Point({1, 1, 1, 1})},
       [](const TVector& p) { return 8 * (p[1] + p[2]) * (p[3] + p[4]); },
       {Point({0.5L, -1.5L, 3, 0.25L}), Point({2, 0.25L, -1, 1.5L})},
       {{"in the X-Y slice the sign of X + Y picks X = Y = 1 or -1",
         1, 2, Point({0, 0, 1, 2}), -4, 4,
         [](const TVector& p) { return p[1] + p[2] == 0 ? Unclaimed() : Reaches(p[1] + p[2] < 0 ? 1 : 3); }},
        {"in the X-Z slice with Y = W = 0 the four basins are the quadrants",
         1, 3, Point({0, 0, 0, 0}), -4, 4,
         [](const TVector& p) { return Reaches((p[1] > 0 ? 2 : 0) + (p[3] > 0 ? 1 : 0)); }}},
       [](const Example& example, const program::Example& loaded) {
         // X - Y and Z - W are linear, so they hold after one step, and the
         // step meets the tangent of X^2 + Y^2 = 2 (the sum of the first two
         // equations) on X = Y at (X0^2 + Y0^2 + 2) / (2 (X0 + Y0)).
         for (const TVector& start : {loaded.defaultStart, Point({0.5L, -1.5L, 3, 0.25L})}) {
           const program::Iterates it = program::Iterate(loaded, start);
           ASSERT_GE(it.X.size(), 2u);
           auto landing = [](long double a, long double b) { return (a * a + b * b + 2) / (2 * (a + b)); };
           const TVector expected = Point({landing(start[1], start[2]), landing(start[1], start[2]),
                                           landing(start[3], start[4]), landing(start[3], start[4])});
           EXPECT_LE(Distance(4, it.X[1], expected), 1e-17L * (1 + Distance(4, expected, {})))
               << Tell(example, "after one step X = Y and Z = W, on the side of the signs of X + Y and Z + W")
               << " (from " << Coordinates(4, start) << ")";
         }
       }},

      {"10-textbook-system-with-a-cross-term.ini",
       2,
       // X (4Y - 1) = 0: X = 0 and Y = +-1, or Y = 1/4 and X = 15/4.
       {Point({0, 1}), Point({0, -1}), Point({3.75L, 0.25L})},
       [](const TVector& p) { return p[1] + 2 * p[2] - 8 * p[2] * p[2]; },
       {Point({0.5L, 1.5L}), Point({-2, 3}), Point({3, 0.5L})},
       {{"the maps find the three roots", 1, 2, {}, -4, 4, [](const TVector&) { return Unclaimed(); }}},
       [](const Example& example, const program::Example& loaded) {
         const std::string claim = "from (0.5, 1.5), (0.5, -1.5) and (3, 0.5) Newton reaches one root each";
         const struct {
           const char *x, *y;
           int root;
         } starts[] = {{"0.5", "1.5", 0}, {"0.5", "-1.5", 1}, {"3", "0.5", 2}};
         for (const auto& start : starts) {
           const TVector from = Point({std::stold(start.x), std::stold(start.y)});
           const program::Iterates it = program::Iterate(loaded, from);
           EXPECT_EQ(it.end, End::Solved) << Tell(example, claim) << " (from " << Coordinates(2, from) << ")";
           EXPECT_LE(Distance(2, it.X.back(), example.roots[start.root]), 1e-12L)
               << Tell(example, claim) << " (from " << Coordinates(2, from) << " to "
               << Coordinates(2, it.X.back()) << ")";
           EXPECT_EQ(SolveFrom(example, start.x, start.y).status, CaseSolveStatus::Solved)
               << Tell(example, claim) << " (the command line, from " << Coordinates(2, from) << ")";
         }
       }},

      {"11-the-real-form-of-z-2-1.ini",
       2,
       {Point({1, 0}), Point({-1, 0})},
       // J = [[2X, -2Y], [2Y, 2X]]: multiplication by f'(z) = 2z.
       [](const TVector& p) { return 4 * (p[1] * p[1] + p[2] * p[2]); },
       {Point({0.5L, 0.5L}), Point({0, -3})},
       {{"starts with X > 0 reach (1, 0), with X < 0 (-1, 0)", 1, 2, {}, -4, 4,
         [](const TVector& p) { return p[1] > 0 ? Reaches(0) : p[1] < 0 ? Reaches(1) : Unclaimed(); }}},
       [](const Example& example, const program::Example& loaded) {
         {
           const std::string claim = "Newton here is z - (z^2 - 1)/2z";
           for (const TVector& start : {Point({0.5L, 0.5L}), Point({-2, 3}), Point({3, -0.25L})}) {
             const program::Iterates it = program::Iterate(loaded, start);
             const ComplexOrbit orbit = ComplexNewtonForZSquared(start[1], start[2], static_cast<int>(it.X.size()), 0);
             for (std::size_t k = 0; k < it.X.size(); ++k)
               EXPECT_LE(Distance(2, it.X[k], orbit.points[k]), 1e-15L * (1 + Distance(2, orbit.points[k], {})))
                   << Tell(example, claim) << " (iterate " << k << " from " << Coordinates(2, start) << ")";
           }
         }
         {
           const std::string claim = "(0.5, 0.5) reaches (1, 0) in 7 iterations";
           const program::Iterates it = program::Iterate(loaded, Point({0.5L, 0.5L}));
           EXPECT_EQ(it.end, End::Solved) << Tell(example, claim);
           EXPECT_EQ(it.iterations, 7) << Tell(example, claim);
           EXPECT_EQ(ComplexNewtonForZSquared(0.5L, 0.5L, 20, loaded.tol).solvedIn, 7)
               << Tell(example, claim) << " (in exact complex arithmetic)";
           EXPECT_LE(Distance(2, it.X.back(), example.roots[0]), 1e-15L) << Tell(example, claim);
           const CommandLineSolve solve = SolveFrom(example, "0.5", "0.5");
           EXPECT_EQ(solve.status, CaseSolveStatus::Solved) << Tell(example, claim) << " (the command line)";
           EXPECT_TRUE(Holds(solve.report, "Solved in 7 iterations")) << Tell(example, claim) << " (the command line)";
           EXPECT_TRUE(Holds(solve.report, "  X = 1.000000000000  Y = 0.000000000000"))
               << Tell(example, claim) << " (the command line)";
         }
         // z = iY stays imaginary: Y <- (Y - 1/Y)/2, the cotangent doubling.
         const std::string claim = "on X = 0 none settles";
         for (const long double y : {0.5L, 3.0L, -1.7L, 1e-3L}) {
           const program::Iterates it = program::Iterate(loaded, Point({0, y}));
           EXPECT_NE(it.end, End::Solved) << Tell(example, claim) << " (from Y = " << static_cast<double>(y) << ")";
           for (const TVector& x : it.X) EXPECT_EQ(x[1], 0) << Tell(example, claim);
         }
       }},

      {"12-fractal-basin-boundaries.ini",
       2,
       // X = Y^2 / 2 in the second: Y (Y + 1)(Y^2 - 2Y - 2) = 0.
       {Point({0, 0}), Point({2 - std::sqrt(3.0L), 1 - std::sqrt(3.0L)}), Point({0.5L, -1}),
        Point({2 + std::sqrt(3.0L), 1 + std::sqrt(3.0L)})},
       [](const TVector& p) { return 8 * p[1] * p[2] - 2 * p[2] * p[2] - 2 * p[1] - 8 * p[2] - 2; },
       {Point({1.0L / 3, -2.0L / 3}), Point({-2, 1.5L})},
       {{"the maps find the four roots", 1, 2, {}, -4, 4, [](const TVector&) { return Unclaimed(); }}},
       [](const Example& example, const program::Example& loaded) {
         const std::string claim = "at (1/3, -2/3), where det J = 0, three basins meet at every scale";
         // There J adj F vanishes with det J: the Newton map has no limit,
         // and every neighbourhood is cut into fans of the three.
         const long double u = 1.0L / 3, v = -2.0L / 3;
         TVector F;
         TMatrix J;
         program::Evaluate(loaded, Point({u, v}), F, J);
         EXPECT_LE(std::fabs(Determinant(2, J)), 1e-17L) << Tell(example, claim);
         for (const long double half : {1.0L, 1e-2L, 1e-4L, 1e-6L}) {
           const std::set<int> found = RootsAround(example, loaded, u, v, half);
           for (int r = 0; r < 3; ++r)
             EXPECT_EQ(found.count(r), 1u) << Tell(example, claim) << " (root " << r << " in the view "
                                           << static_cast<double>(half) << " across)";
         }
       }},
  };
  return table;
}

std::string ExamplePath(const std::string& file) { return std::string(ROOTWISE_EXAMPLES_DIR) + "/" + file; }

// Swapping X and Y swaps the two equations, which Newton's method does not
// see: such a map is its own mirror image across Y = X, up to the rounding
// of cells on the fractal edges of the basins.
void MirrorsAcrossYEqualsX(const Example& example, const View& view, const program::Map& map,
                           const std::vector<int>& rootOf) {
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(map.cells.size()))));
  auto rootAt = [&](const program::Cell& c) { return c.root < 0 ? -1 : rootOf[c.root]; };
  auto mirrorRoot = [&](int r) {
    if (r < 0 || r >= static_cast<int>(example.roots.size())) return r;
    const TVector& p = example.roots[r];
    for (std::size_t m = 0; m < example.roots.size(); ++m)
      if (Distance(2, example.roots[m], Point({p[2], p[1]})) < 1e-9L) return static_cast<int>(m);
    return -2;
  };
  int differ = 0;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      const program::Cell& c = map.cells[j * side + i];
      const program::Cell& m = map.cells[i * side + j];
      if (c.end != m.end || mirrorRoot(rootAt(c)) != rootAt(m)) ++differ;
    }
  EXPECT_LE(differ, side * side / 1000) << Tell(example, view.claim) << ": " << differ << " cells differ";
}

void PrintTo(const Example& example, std::ostream* os) { *os << example.file; }

class ExampleClaims : public testing::TestWithParam<Example> {};

TEST_P(ExampleClaims, LoadsAsACaseFile) {
  const Example& example = GetParam();
  const program::Example loaded = program::Load(ExamplePath(example.file));
  ASSERT_TRUE(loaded.readable) << Tell(example, "the file is there and readable");
  EXPECT_EQ(loaded.system.n, example.n) << Tell(example, "the number of unknowns");
  for (const std::string& message : loaded.messages)
    EXPECT_EQ(message, "Jacobian invverse calc failed") << Tell(example, "every coefficient is a number");
  EXPECT_GE(loaded.maxIter, 1) << Tell(example, "the limit is a whole number");
  EXPECT_GT(loaded.tol, 0) << Tell(example, "the tolerance is a number");
  EXPECT_LE(loaded.texts.description.size(), 255u) << Tell(example, "the description fits the description box");
}

TEST_P(ExampleClaims, TheTitleIsTheFirstSentenceAndNamesTheFile) {
  const Example& example = GetParam();
  const program::Example loaded = program::Load(ExamplePath(example.file));
  const std::string& text = loaded.texts.description;
  const std::size_t stop = text.find(". ");
  ASSERT_NE(stop, std::string::npos) << Tell(example, "the description opens with a title sentence");
  const std::string title = text.substr(0, stop);
  EXPECT_LE(title.size(), 40u) << Tell(example, "the title is short");
  std::string slug;
  for (char c : title) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  ASSERT_GE(example.file.size(), 3u);
  EXPECT_EQ(example.file.substr(3), slug + ".ini") << Tell(example, "the file is named after the title");
}

TEST_P(ExampleClaims, TheRootsAndTheirCount) {
  const Example& example = GetParam();
  const program::Example loaded = program::Load(ExamplePath(example.file));
  const int n = example.n;
  // Ends of solves from different cells lie within about the square root
  // of the tolerance of a double root, far closer of a simple one.
  const long double near = 10 * std::sqrt(loaded.tol);
  for (std::size_t r = 0; r < example.roots.size(); ++r) {
    TVector F;
    TMatrix J;
    program::Evaluate(loaded, example.roots[r], F, J);
    for (int i = 1; i <= n; ++i)
      EXPECT_LE(std::fabs(F[i]), 1e-17L) << Tell(example, "root " + std::to_string(r) + " solves equation " +
                                                                std::to_string(i));
    for (std::size_t s = 0; s < r; ++s)
      ASSERT_GT(Distance(n, example.roots[r], example.roots[s]), 2 * near) << Tell(example, "the roots are told apart");
  }
  std::set<std::size_t> found;
  for (const View& view : example.views) {
    const program::Map map = program::BasinMap(loaded, view.uAxis, view.vAxis, view.point, view.lo, view.hi, 64);
    for (const TVector& end : map.roots) {
      std::size_t r = 0;
      while (r < example.roots.size() && Distance(n, end, example.roots[r]) > near) ++r;
      EXPECT_LT(r, example.roots.size()) << Tell(example, "every root a map finds is one of the roots");
      found.insert(r);
    }
  }
  EXPECT_EQ(found.size(), example.roots.size()) << Tell(example, "the maps find every root");
}

TEST_P(ExampleClaims, DetJ) {
  const Example& example = GetParam();
  const program::Example loaded = program::Load(ExamplePath(example.file));
  std::vector<TVector> points = example.detPoints;
  points.push_back(loaded.defaultStart);
  points.insert(points.end(), example.roots.begin(), example.roots.end());
  for (const TVector& p : points) {
    TVector F;
    TMatrix J;
    program::Evaluate(loaded, p, F, J);
    long double bound = 1;  // Hadamard's bound on |det J|
    for (int i = 1; i <= example.n; ++i) {
      long double row = 0;
      for (int j = 1; j <= example.n; ++j) row += J(i, j) * J(i, j);
      bound *= std::sqrt(row);
    }
    EXPECT_NEAR(static_cast<double>(Determinant(example.n, J)), static_cast<double>(example.detJ(p)),
                1e-16 * std::max(1.0L, bound))
        << Tell(example, "the formula of det J") << " at " << static_cast<double>(p[1]) << ", "
        << static_cast<double>(p[2]);
  }
}

TEST_P(ExampleClaims, TheBasins) {
  const Example& example = GetParam();
  const program::Example loaded = program::Load(ExamplePath(example.file));
  for (const View& view : example.views) {
    const program::Map map = program::BasinMap(loaded, view.uAxis, view.vAxis, view.point, view.lo, view.hi, 256);
    // The map's root numbering against the example's.
    std::vector<int> rootOf;
    for (const TVector& end : map.roots) {
      int r = 0;
      while (r < static_cast<int>(example.roots.size()) &&
             Distance(example.n, end, example.roots[r]) > 10 * std::sqrt(loaded.tol))
        ++r;
      rootOf.push_back(r);
    }
    int wrong = 0;
    for (const program::Cell& cell : map.cells) {
      const Fate fate = view.fate(cell.start);
      const bool solved = cell.end == End::Solved;
      const int root = solved ? rootOf[cell.root] : -1;
      const bool ok = fate.kind == Fate::Unclaimed || (fate.kind == Fate::Fails && !solved) ||
                      (fate.kind == Fate::Reaches && solved && root == fate.root) ||
                      (fate.kind == Fate::ReachesIfSolved && (!solved || root == fate.root));
      if (!ok && ++wrong <= 5) {
        ADD_FAILURE() << Tell(example, view.claim) << ": the start (" << static_cast<double>(cell.start[1]) << ", "
                      << static_cast<double>(cell.start[2]) << ", " << static_cast<double>(cell.start[3]) << ", "
                      << static_cast<double>(cell.start[4]) << ") ends " << Name(cell.end)
                      << (!solved ? std::string()
                          : root < static_cast<int>(example.roots.size())
                              ? " at " + Coordinates(example.n, example.roots[root])
                              : " at a point that is none of the roots")
                      << ", not as the claim says";
      }
    }
    EXPECT_EQ(wrong, 0) << Tell(example, view.claim) << ": cells that break it";
    if (view.mirrorsAcrossYEqualsX) MirrorsAcrossYEqualsX(example, view, map, rootOf);
  }
}

TEST_P(ExampleClaims, TheIterates) {
  const Example& example = GetParam();
  example.iterates(example, program::Load(ExamplePath(example.file)));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleClaims, testing::ValuesIn(Examples()),
                         [](const testing::TestParamInfo<Example>& info) {
                           std::string name;
                           for (char c : info.param.file.substr(0, info.param.file.size() - 4))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(Examples, EveryShippedExampleHasItsRow) {
  std::set<std::string> shipped, claimed;
  for (const auto& entry : std::filesystem::directory_iterator(ROOTWISE_EXAMPLES_DIR))
    if (entry.path().extension() == ".ini") shipped.insert(entry.path().filename().string());
  for (const Example& example : Examples()) claimed.insert(example.file);
  EXPECT_EQ(shipped, claimed);
}

}  // namespace
