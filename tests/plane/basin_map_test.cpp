#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "model/QuietSolve.h"
#include "model/Quadratics.h"
#include "numeric/UNewtonMulti.h"
#include "plane/BasinMap.h"
#include "plane/TestSystems.h"
#include "rtl/FloatErrors.h"
#include "support/CoreFakes.h"

namespace {

using plane::BasinCell;
using plane::BasinMap;
using plane::BasinRequest;
using plane::CellOutcome;

// The rectangle is left at its default, which the tests below take to be -4 to 4 on both axes. The
// call also replaces the equations in the model.
BasinRequest DefaultRequest(int size) {
  BasinRequest r;
  r.system = Load(2, kDefaultRows);
  r.slice.n = 2;
  r.width = r.height = size;
  r.maxIter = 10;
  r.tol = 0.0001L;
  return r;
}

// Cells are compared as bytes. The sizes come first, since memcmp reads as many cells from b as a
// holds.
bool SameCells(const BasinMap& a, const BasinMap& b) {
  return a.width == b.width && a.height == b.height && a.cells.size() == b.cells.size() &&
         std::memcmp(a.cells.data(), b.cells.data(), a.cells.size() * sizeof(BasinCell)) == 0;
}

bool SameRoots(const BasinMap& a, const BasinMap& b, int n) {
  if (a.roots.size() != b.roots.size()) return false;
  for (std::size_t r = 0; r < a.roots.size(); ++r) {
    if (a.roots[r].cells != b.roots[r].cells) return false;
    // An x87 long double has 10 bytes of value and the rest of its storage is padding, which may
    // differ between equal numbers, so just those 10 are compared.
    for (int i = 1; i <= n; ++i)
      if (std::memcmp(&a.roots[r].X[i], &b.roots[r].X[i], 10) != 0) return false;
  }
  return true;
}

TEST(CellCentre, DyadicCentresAreExactAndSymmetric) {
  for (int count : {1, 2, 8, 512, 2048}) {
    for (int i = 0; i < count; ++i) {
      // With count 8 and i 0 this is -4 + 0.5 * 8 / 8 = -3.5, and its mirror cell 7 gives 3.5. The
      // counts are powers of two, so no step rounds and exact equality can be asked for.
      const long double c = plane::CellCentre(-4, 4, count, i);
      EXPECT_EQ(c, -4 + (i + 0.5L) * 8 / count) << count << " " << i;
      EXPECT_EQ(c, -plane::CellCentre(-4, 4, count, count - 1 - i)) << count << " " << i;
    }
  }
  EXPECT_EQ(plane::CellCentre(0, 3, 3, 1), 1.5L);
}

TEST(BasinMap, DefaultCaseFacts) {
  const BasinMap map = plane::ComputeBasinMap(DefaultRequest(256));
  ASSERT_EQ(map.roots.size(), 2u);
  EXPECT_EQ(map.limit, 10);
  EXPECT_FALSE(map.limitCapped);
  EXPECT_FALSE(map.rootsOverflowed);
  // Subtracting X^2 - Y - 1 = 0 from X^2 + Y^2 - 4 = 0 leaves Y^2 + Y - 3 = 0, so Y = (sqrt(13) -
  // 1) / 2, about 1.303, and X^2 = Y + 1. The other Y, about -2.303, would need a negative X^2.
  const long double rootX = std::sqrt((std::sqrt(13.0L) + 1) / 2), rootY = (std::sqrt(13.0L) - 1) / 2;
  EXPECT_NEAR(static_cast<double>(map.roots[0].X[1]), static_cast<double>(-rootX), 1e-15);
  EXPECT_NEAR(static_cast<double>(map.roots[1].X[1]), static_cast<double>(rootX), 1e-15);
  for (int r = 0; r < 2; ++r) EXPECT_NEAR(static_cast<double>(map.roots[r].X[2]), static_cast<double>(rootY), 1e-15);
  EXPECT_EQ(map.roots[0].cells, map.roots[1].cells);

  bool failsAbove = false;
  for (int j = 0; j < map.height; ++j) {
    const long double y = plane::CellCentre(-4, 4, map.height, j);
    for (int i = 0; i < map.width; ++i) {
      const BasinCell& c = map.At(i, j);
      const BasinCell& m = map.At(map.width - 1 - i, j);
      // Symmetric in X with the roots swapped.
      ASSERT_EQ(c.outcome, m.outcome) << i << " " << j;
      ASSERT_EQ(c.iterations, m.iterations) << i << " " << j;
      if (c.outcome == CellOutcome::Solved) {
        ASSERT_EQ(c.root, 1 - m.root) << i << " " << j;
      }
      // The Newton steps in Y are those of Y^2 + Y - 3 alone, whose slope 2Y + 1 changes sign at Y
      // = -1/2. From below that line Y goes to -2.303, where X^2 = -1.303 has no real solution.
      if (y < -0.5L) {
        ASSERT_NE(c.outcome, CellOutcome::Solved) << i << " " << j;
      }
      // Close to either line the first step is huge and later ones only about halve the distance.
      // From X = 1/64, the column nearest the middle, X jumps to about 32 (Y + 1), with Y taken
      // after the step, and ten iterations may not bring it back.
      if (y > -0.5L && c.outcome != CellOutcome::Solved) {
        failsAbove = true;
        const long double x = plane::CellCentre(-4, 4, map.width, i);
        // Near the line Y = -1/2 or near X = 0, where the limit of 10 runs out.
        EXPECT_TRUE(y < -0.4L || std::fabs(x) < 0.15L) << x << " " << y;
        EXPECT_EQ(c.outcome, CellOutcome::LimitReached) << x << " " << y;
      }
    }
  }
  EXPECT_TRUE(failsAbove);
  // Right of X = 0, above the line, the right root.
  const BasinCell& right = map.At(200, 200);
  // Cell 200 of 256 has its centre at -4 + 200.5 / 32 = 2.265625 on both axes, and the right root
  // is number 1 because root 0 is the one with negative X.
  EXPECT_EQ(right.outcome, CellOutcome::Solved);
  EXPECT_EQ(right.root, 1);
}

TEST(BasinMap, OneThreadAndAllCoresAgreeCellForCell) {
  struct Case {
    const char* what;
    int n;
    Rows rows;
    int w, h;
  };
  const Case cases[] = {
      {"default", 2, kDefaultRows, 300, 211},
      {"three unknowns", 3, {{1, 0, 1, 0, 1, 0, 0, 0, -4}, {1, 0, 0, -1, 1, 0, 0, 0, -1}, {1, 0.5L, 1, 0, 0, -1, 0, 0, -1}},
       97, 131},
      {"four unknowns", 4,
       {{1, 0, 1, 0, 1, 0, 1, 0, -4}, {1, 0, 0, -1, 1, 0, 1, 0, -1}, {1, 0.2L, 1, 0, 0, -1, 1, 0, -2},
        {0, 1, 1, 0, 1, 0, 0, -1, -1.5L}},
       64, 77},
      {"one variable", 1, {{1, 0.5L, 0, 0, 0, 0, 0, 0, -3}}, 1000, 1},
      // End points crowd about the double root in X, where which cluster a
      // cell joins could depend on the order in which rows are seen.
      {"a double root", 2, {{1, -2, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0, 0, 0, -1}}, 257, 199},
  };
  for (const Case& c : cases) {
    BasinRequest r;
    r.system = Load(c.n, c.rows);
    r.slice.n = c.n;
    r.slice.point = TVector();
    for (int i = 1; i <= c.n; ++i) r.slice.point[i] = 0.75L;
    r.width = c.w;
    r.height = c.h;
    r.maxIter = 30;
    r.tol = 1e-9L;
    const BasinMap one = plane::ComputeBasinMap(r, 1);
    const BasinMap all = plane::ComputeBasinMap(r, 0);
    EXPECT_TRUE(SameCells(one, all)) << c.what;
    EXPECT_TRUE(SameRoots(one, all, c.n)) << c.what;
    // Without this, two maps in which nothing was solved would pass the comparisons with empty
    // root lists.
    EXPECT_FALSE(one.roots.empty()) << c.what;
  }
}

// Each random system goes to the map as a snapshot and stays in the model for EvalQuadratics. Both
// solvers have to do the same arithmetic, since outcome, count and end point are compared exactly.
TEST(BasinMap, CellsAgreeWithSolveFromTheSameStart) {
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> coeff(-2, 2);
  int seen[4] = {};
  for (int n = 1; n <= 4; ++n) {
    for (int system = 0; system < 4; ++system) {
      Rows rows;
      for (int i = 0; i < n; ++i) {
        std::vector<long double> row(kCoeffColumns, 0);
        for (int k = 0; k < 2 * n; ++k) row[k] = static_cast<long double>(coeff(random));
        row[i * 2] = 1;  // every equation quadratic in its own variable
        row[8] = static_cast<long double>(coeff(random)) - 1;
        rows.push_back(row);
      }
      BasinRequest r;
      r.system = Load(n, rows);
      r.slice.n = n;
      // The axis pairs are 1 and 1 for one unknown, 1 and 2 for two, 3 and 2 for three, and 3 and
      // 4 for four.
      r.slice.uAxis = n >= 3 ? 3 : 1;
      r.slice.vAxis = n >= 2 ? (n == 4 ? 4 : 2) : 1;
      for (int i = 1; i <= n; ++i) r.slice.point[i] = static_cast<long double>(coeff(random));
      r.rect = {-3, 2.5L, -2, 3.5L};
      r.width = 64;
      r.height = n == 1 ? 1 : 48;
      r.maxIter = 25;
      r.tol = 1e-10L;
      const BasinMap map = plane::ComputeBasinMap(r);
      std::uniform_int_distribution<int> col(0, map.width - 1), row(0, map.height - 1);
      for (int sample = 0; sample < 40; ++sample) {
        const int i = col(random), j = row(random);
        const BasinCell& cell = map.At(i, j);
        const long double u = plane::CellCentre(r.rect.umin, r.rect.umax, map.width, i);
        const long double v = plane::CellCentre(r.rect.vmin, r.rect.vmax, map.height, j);
        TVector x = plane::SlicePoint(r.slice, u, v);
        RecordedMessages messages;
        int iterations = 0;
        bool solved = false;
        CellOutcome outcome = CellOutcome::LimitReached;
        try {
          // NewtonMulti returns false both at the limit and at a singular Jacobian; a shown
          // message is what tells the second from the first.
          solved = NewtonMulti(n, r.maxIter, x, r.tol, iterations, nullptr, EvalQuadratics);
          outcome = solved ? CellOutcome::Solved
                           : (messages.shown.empty() ? CellOutcome::LimitReached : CellOutcome::Singular);
        } catch (const rtl::FloatError&) {
          outcome = CellOutcome::FloatError;
          // The count after a throw is not compared: copying the cell's own makes the assertion
          // below hold for it.
          iterations = cell.iterations;
        }
        ASSERT_EQ(cell.outcome, outcome) << n << " " << system << " " << i << " " << j;
        ASSERT_EQ(cell.iterations, iterations) << n << " " << system << " " << i << " " << j;
        ++seen[static_cast<int>(outcome)];
        if (solved) {
          // The map's own solve reaches Solve's point bit for bit, and that
          // point is in the cell's root.
          const QuietResult quiet = QuietSolve(r.system, plane::SlicePoint(r.slice, u, v), r.maxIter, r.tol);
          for (int k = 1; k <= n; ++k) ASSERT_EQ(std::memcmp(&quiet.X[k], &x[k], 10), 0) << n << " " << system;
          ASSERT_LT(cell.root, map.roots.size());
          EXPECT_EQ(plane::FindRoot(map, x), cell.root) << n << " " << system;
        }
      }
    }
  }
  EXPECT_GT(seen[static_cast<int>(CellOutcome::Solved)], 0);
  EXPECT_GT(seen[static_cast<int>(CellOutcome::LimitReached)], 0);
}

TEST(BasinMap, SingularAndFloatErrorCellsAgreeWithSolve) {
  // The default case on an odd grid has a column at X = 0, where the
  // Jacobian's first column vanishes; 1e4932 (x^2 + 1) overflows at once.
  struct Case {
    int n;
    Rows rows;
    int column;
    CellOutcome outcome;
  };
  // Column 31 of 63 is centred at -3 + 31.5 * 6 / 63 = 0. The overflow case takes column 40, at
  // about 0.857, since at X = 0 the value 1e4932 would still fit a long double, whose largest is
  // about 1.19e4932.
  const Case cases[] = {{2, kDefaultRows, 31, CellOutcome::Singular},
                        {1, {{1e4932L, 0, 0, 0, 0, 0, 0, 0, 1e4932L}}, 40, CellOutcome::FloatError}};
  for (const Case& c : cases) {
    BasinRequest r;
    r.system = Load(c.n, c.rows);
    r.slice.n = c.n;
    r.rect = {-3, 3, -3, 3};
    r.width = 63;
    r.height = c.n == 1 ? 1 : 9;
    const BasinMap map = plane::ComputeBasinMap(r);
    for (int j = 0; j < map.height; ++j) {
      const BasinCell& cell = map.At(c.column, j);
      TVector x = plane::SlicePoint(r.slice, plane::CellCentre(-3, 3, 63, c.column), plane::CellCentre(-3, 3, 9, j));
      RecordedMessages messages;
      int iterations = 0;
      bool threw = false;
      try {
        NewtonMulti(c.n, r.maxIter, x, r.tol, iterations, nullptr, EvalQuadratics);
      } catch (const rtl::FloatError&) {
        threw = true;
      }
      EXPECT_EQ(cell.outcome, c.outcome) << j;
      EXPECT_EQ(threw, c.outcome == CellOutcome::FloatError) << j;
      EXPECT_EQ(messages.shown.size(), c.outcome == CellOutcome::Singular ? 1u : 0u) << j;
      if (!threw) {
        EXPECT_EQ(cell.iterations, iterations) << j;
      }
      // Cells that fail carry kNoRoot, so root may serve as an index only when the outcome is
      // Solved and the root is not kUnlistedRoot.
      EXPECT_EQ(cell.root, plane::kNoRoot) << j;
    }
  }
}

TEST(BasinMap, RootsCloseTogetherAndDoubleRoots) {
  struct Case {
    const char* what;
    int n;
    Rows rows;
    long double tol;
    std::vector<std::vector<long double>> roots;
  };
  const Case cases[] = {
      // (x - 1)(x - 1.01): 0.01 apart, told apart with a fine tolerance
      {"close roots", 1, {{1, -2.01L, 0, 0, 0, 0, 0, 0, 1.01L}}, 1e-12L, {{1}, {1.01L}}},
      // the roots 1 and 1.5 of equations scaled down and up, tolerances with them
      {"small equations", 1, {{1e-5L, -2.5e-5L, 0, 0, 0, 0, 0, 0, 1.5e-5L}}, 1e-7L, {{1}, {1.5L}}},
      {"large equations", 1, {{1e10L, -2.5e10L, 0, 0, 0, 0, 0, 0, 1.5e10L}}, 1e-3L, {{1}, {1.5L}}},
      // (x - 1)^2: the end points scatter on both sides, one root
      {"double root", 1, {{1, -2, 0, 0, 0, 0, 0, 0, 1}}, 1e-4L, {{1}}},
      {"double root, fine tolerance", 1, {{1, -2, 0, 0, 0, 0, 0, 0, 1}}, 1e-14L, {{1}}},
      {"double root far out", 1, {{1, -200, 0, 0, 0, 0, 0, 0, 10000}}, 1e-4L, {{100}}},
      // the circle x^2 + y^2 = 1 and its tangent y = 1 (solved through the
      // tangent's own equation, so the Jacobian stays usable nearby)
      {"tangent circle", 2, {{1, 0, 1, 0, 0, 0, 0, 0, -1}, {0, 0, 0, 1, 0, 0, 0, 0, -1}}, 1e-6L, {{0, 1}}},
      // four roots (+-1, +-0.1): close in Y
      {"four roots", 2, {{1, 0, 0, 0, 0, 0, 0, 0, -1}, {0, 0, 1, 0, 0, 0, 0, 0, -0.01L}}, 1e-12L,
       {{-1, -0.1L}, {-1, 0.1L}, {1, -0.1L}, {1, 0.1L}}},
  };
  for (const Case& c : cases) {
    BasinRequest r;
    r.system = Load(c.n, c.rows);
    r.slice.n = c.n;
    // The rectangle is off centre so that no cell centre falls on X = 0 or Y = 0, where the
    // Jacobian of the four-root case is singular.
    r.rect = {-3, 3.2L, -2.9L, 3.1L};
    r.width = 200;
    r.height = c.n == 1 ? 1 : 160;
    // Newton's method only halves the error at a double root. From X = -3 the distance 4 needs
    // about 26 halvings to reach 1e-7, the square root of the finest tolerance used with one.
    r.maxIter = 200;
    r.tol = c.tol;
    const BasinMap map = plane::ComputeBasinMap(r);
    // Roots are matched by position, so the expected ones are given in order of X and then Y.
    ASSERT_EQ(map.roots.size(), c.roots.size()) << c.what;
    // Near a double root an end point can be off by the square root of the tolerance, as (x - 1)^2
    // is 1e-4 already at x = 1.01. The bound is twice that, here 0.02.
    for (std::size_t k = 0; k < c.roots.size(); ++k)
      for (int i = 1; i <= c.n; ++i)
        EXPECT_NEAR(static_cast<double>(map.roots[k].X[i]), static_cast<double>(c.roots[k][i - 1]),
                    static_cast<double>(2 * std::sqrt(c.tol)))
            << c.what << " root " << k;
    std::uint32_t solved = 0;
    for (const BasinCell& cell : map.cells)
      if (cell.outcome == CellOutcome::Solved) {
        EXPECT_LT(cell.root, map.roots.size()) << c.what;
        ++solved;
      }
    std::uint32_t counted = 0;
    for (const plane::BasinRoot& root : map.roots) counted += root.cells;
    EXPECT_EQ(counted, solved) << c.what;
  }
}

TEST(BasinMap, RootBoundFollowsTheSizeOfTheEquations) {
  struct Case {
    const char* what;
    int n;
    Rows rows;
    long double tol, relative;
  };
  const Case cases[] = {
      {"default case", 2, kDefaultRows, 1e-4L, 1e-4L},
      {"scaled down", 1, {{1e-5L, -2.5e-5L, 0, 0, 0, 0, 0, 0, 1.5e-5L}}, 1e-7L, 1e-7L / 2.5e-5L},
      {"smallest equation counts", 2, {{100, 0, 1, 0, 0, 0, 0, 0, -4}, {0, 0, 0, 8, 0, 0, 0, 0, -1}}, 1, 1.0L / 8},
      {"an equation of zeros", 2, {{1, 0, 1, 0, 0, 0, 0, 0, -4}, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, 1e-4L, 1e-4L},
  };
  // The tolerance is divided by the size of the smallest equation, its largest coefficient apart
  // from the constant: of 100 and 8 the 8 counts, giving 1/8. In the last case the constant -4
  // does not raise the size 1, and the row of zeros is passed over.
  for (const Case& c : cases) EXPECT_EQ(plane::RelativeTolerance(Load(c.n, c.rows), c.tol), c.relative) << c.what;

  // 4 sqrt(t) max(1, |a_i|, |b_i|), coordinate by coordinate.
  const TVector a = plane::SlicePoint(plane::PlaneSlice{}, 0.5L, -100);
  struct Pair {
    long double du, dv;
    bool same;
  };
  // With t = 1e-4 the factor 4 sqrt(t) is 0.04. That is the bound in u, where the values are below
  // 1, and at v = -100 the bound is 4. One coordinate beyond its bound is enough to part the
  // points.
  for (const Pair& p : {Pair{0.0399L, 0, true}, Pair{0.0401L, 0, false}, Pair{0, 3.99L, true}, Pair{0, 4.01L, false},
                        Pair{-0.0399L, 3.99L, true}, Pair{-0.0399L, 4.01L, false}}) {
    const TVector b = plane::SlicePoint(plane::PlaneSlice{}, 0.5L + p.du, -100 + p.dv);
    EXPECT_EQ(plane::SameRoot(2, a, b, 1e-4L), p.same) << p.du << " " << p.dv;
  }
}

TEST(BasinMap, EndPointsEverywhereFillTheRootTable) {
  // 1e-6 x^2 + 1000 y - 1000 = 0, 1000 y - 1000 = 0: a double root at
  // (0, 1) so flat in X that every residual is within the tolerance for |X|
  // up to 10, and within the precision of the terms of 1000 for |X| up to
  // about 1e-4: polished end points all along that stretch, far more
  // clusters than the polished points' bound can join.
  BasinRequest r = DefaultRequest(128);
  r.system = Load(2, {{1e-6L, 0, 0, 1000, 0, 0, 0, 0, -1000}, {0, 0, 0, 1000, 0, 0, 0, 0, -1000}});
  const BasinMap map = plane::ComputeBasinMap(r);
  EXPECT_TRUE(map.rootsOverflowed);
  EXPECT_EQ(map.roots.size(), static_cast<std::size_t>(plane::kMaxListedRoots));
  std::uint32_t listed = 0, unlisted = 0;
  for (const BasinCell& cell : map.cells) {
    if (cell.outcome != CellOutcome::Solved) continue;
    if (cell.root == plane::kUnlistedRoot)
      ++unlisted;
    else
      ASSERT_LT(cell.root, map.roots.size());
    listed += cell.root != plane::kUnlistedRoot;
  }
  std::uint32_t counted = 0;
  for (const plane::BasinRoot& root : map.roots) counted += root.cells;
  EXPECT_EQ(counted, listed);
  EXPECT_GT(unlisted, 0u);
}

TEST(BasinMap, ACellsRootIsTheOneItsEndPointPolishesTo) {
  // A loose tolerance ends Solve far from its root; the end point's colour
  // is the root that Newton's method, carried on from it, reaches.
  const long double rx = std::sqrt((std::sqrt(13.0L) + 1) / 2), ry = (std::sqrt(13.0L) - 1) / 2;
  struct Case {
    const char* what;
    int n;
    Rows rows;
    plane::PlaneRect rect;
    long double tol;
    std::vector<std::vector<long double>> roots;  // all of the system's real roots
    std::size_t listed;                           // how many the map finds
  };
  const Case cases[] = {
      {"default, 0.5", 2, kDefaultRows, {-4, 4, -4, 4}, 0.5L, {{-rx, ry}, {rx, ry}}, 2},
      {"default, 0.25", 2, kDefaultRows, {-4, 4, -4, 4}, 0.25L, {{-rx, ry}, {rx, ry}}, 2},
      {"default, 1e-4", 2, kDefaultRows, {-4, 4, -4, 4}, 1e-4L, {{-rx, ry}, {rx, ry}}, 2},
      // (x - 1)(x - 1 - 1e-6): every end point within 1e-2 of both
      {"roots 1e-6 apart", 1, {{1, -2.000001L, 0, 0, 0, 0, 0, 0, 1.000001L}}, {0.5L, 1.5L, -1, 1}, 1e-4L,
       {{1}, {1.000001L}}, 2},
      {"roots 1e-6 apart, two unknowns", 2,
       {{1, -2.000001L, 0, 0, 0, 0, 0, 0, 1.000001L}, {0, 0, 1, 0, 0, 0, 0, 0, -1}}, {0.5L, 1.5L, -2, 2}, 1e-4L,
       {{1, -1}, {1, 1}, {1.000001L, -1}, {1.000001L, 1}}, 4},
  };
  for (const Case& c : cases) {
    BasinRequest r;
    r.system = Load(c.n, c.rows);
    r.slice.n = c.n;
    r.rect = c.rect;
    r.width = 96;
    r.height = c.n == 1 ? 1 : 64;
    r.maxIter = 50;
    r.tol = c.tol;
    const BasinMap map = plane::ComputeBasinMap(r);
    ASSERT_EQ(map.roots.size(), c.listed) << c.what;
    EXPECT_EQ(map.strayCells, 0u) << c.what;
    const auto nearest = [&](const long double* x) {
      std::size_t best = 0;
      long double bestDistance = HUGE_VALL;
      for (std::size_t k = 0; k < c.roots.size(); ++k) {
        long double d = 0;
        for (int i = 0; i < c.n; ++i) d = std::max(d, std::fabs(x[i] - c.roots[k][i]));
        if (d < bestDistance) bestDistance = d, best = k;
      }
      return std::pair{best, bestDistance};
    };
    // The roots are told apart: each listed one is a different root, closely.
    std::vector<std::size_t> whose;
    for (const plane::BasinRoot& root : map.roots) {
      const auto [k, d] = nearest(root.X.e);
      EXPECT_LT(d, 1e-12L) << c.what;
      EXPECT_EQ(std::count(whose.begin(), whose.end(), k), 0) << c.what;
      whose.push_back(k);
    }
    int checked = 0;
    for (int j = 0; j < map.height; ++j)
      for (int i = 0; i < map.width; ++i) {
        const BasinCell& cell = map.At(i, j);
        if (cell.outcome != CellOutcome::Solved) continue;
        const TVector start = plane::SlicePoint(r.slice, plane::CellCentre(r.rect.umin, r.rect.umax, map.width, i),
                                                plane::CellCentre(r.rect.vmin, r.rect.vmax, map.height, j));
        TVector x = QuietSolve(r.system, start, r.maxIter, r.tol).X;
        // Newton carried on from Solve's end point, as far as it goes.
        RecordedMessages messages;
        int iterations = 0;
        NewtonMulti(c.n, 200, x, 0, iterations, nullptr, EvalQuadratics);
        const auto [k, d] = nearest(x.e);
        if (!messages.shown.empty() || d > 1e-12L) continue;
        ASSERT_LT(cell.root, map.roots.size()) << c.what << " " << i << " " << j;
        EXPECT_EQ(whose[cell.root], k) << c.what << " " << i << " " << j;
        ++checked;
      }
    EXPECT_GT(checked, map.width * map.height / 4) << c.what;
  }
}

TEST(BasinMap, EndPointsNearNoRootHaveAColourOfTheirOwn) {
  // x^2 + 0.1 = 0 has no real root, yet with a tolerance of 0.5 Solve
  // succeeds near 0: those end points polish to nothing.
  struct Case {
    const char* what;
    int n;
    Rows rows;
    std::size_t roots;
  };
  const Case cases[] = {
      {"no root", 1, {{1, 0, 0, 0, 0, 0, 0, 0, 0.1L}}, 0},
      {"no root in X", 2, {{1, 0, 0, 0, 0, 0, 0, 0, 0.1L}, {0, 0, 0, 1, 0, 0, 0, 0, -1}}, 0},
  };
  for (const Case& c : cases) {
    BasinRequest r;
    r.system = Load(c.n, c.rows);
    r.slice.n = c.n;
    r.rect = {-3, 3, -3, 3};
    r.width = 90;
    r.height = c.n == 1 ? 1 : 30;
    r.maxIter = 30;
    r.tol = 0.5L;
    const BasinMap map = plane::ComputeBasinMap(r);
    EXPECT_EQ(map.roots.size(), c.roots) << c.what;
    std::uint32_t solved = 0;
    for (const BasinCell& cell : map.cells)
      if (cell.outcome == CellOutcome::Solved) {
        EXPECT_EQ(cell.root, plane::kStrayRoot) << c.what;
        ++solved;
      }
    EXPECT_GT(solved, 0u) << c.what;
    EXPECT_EQ(map.strayCells, solved) << c.what;
    const TVector start = plane::SlicePoint(r.slice, 0.25L, 0.5L);
    EXPECT_EQ(plane::FindRoot(map, QuietSolve(r.system, start, r.maxIter, r.tol).X), -1) << c.what;
  }
}

TEST(BasinMap, TheIterationCapIsPartOfTheResult) {
  struct Case {
    int maxIter, limit;
    bool capped;
  };
  // A limit below 1 is raised to 1 without setting the flag; the flag tells only of a request cut
  // down to 1000.
  for (const Case& c : {Case{-3, 1, false}, Case{10, 10, false}, Case{1000, 1000, false}, Case{5000, 1000, true}}) {
    BasinRequest r = DefaultRequest(16);
    r.system = Load(1, {{1, 0, 0, 0, 0, 0, 0, 0, 1}});  // x^2 + 1: never solved
    r.slice.n = 1;
    r.maxIter = c.maxIter;
    const BasinMap map = plane::ComputeBasinMap(r);
    EXPECT_EQ(map.limit, c.limit) << c.maxIter;
    EXPECT_EQ(map.limitCapped, c.capped) << c.maxIter;
    EXPECT_EQ(map.height, 1);
    for (const BasinCell& cell : map.cells)
      if (cell.outcome == CellOutcome::LimitReached) {
        EXPECT_EQ(cell.iterations, c.limit);
      }
  }
}

TEST(BasinMap, HostileRequestsAreBroughtIntoRange) {
  const long double inf = HUGE_VALL, nan = std::nanl("");
  struct Case {
    const char* what;
    int n, width, height;
    plane::PlaneRect rect;
    long double tol;
    int wantWidth, wantHeight;
  };
  const Case cases[] = {
      {"wider than the largest map", 1, 1000000, 5, {-4, 4, -4, 4}, 1e-4L, plane::kMaxBasinSide, 1},
      {"no cells", 2, 0, -3, {-4, 4, -4, 4}, 1e-4L, 1, 1},
      {"infinite rectangle", 2, 16, 16, {-inf, inf, -inf, inf}, 1e-4L, 16, 16},
      {"not-a-number rectangle", 2, 16, 16, {nan, 4, -4, nan}, 1e-4L, 16, 16},
      {"not-a-number tolerance", 2, 16, 16, {-4, 4, -4, 4}, nan, 16, 16},
      {"variable count out of range", 9, 16, 16, {-4, 4, -4, 4}, 1e-4L, 16, 16},
  };
  for (const Case& c : cases) {
    BasinRequest r;
    r.system = Load(2, kDefaultRows);
    r.system.n = c.n;
    r.slice.n = c.n;
    // Axis 7 is out of range in all the cases, on top of what each one is named for.
    r.slice.uAxis = 7;
    r.width = c.width;
    r.height = c.height;
    r.rect = c.rect;
    r.tol = c.tol;
    const BasinMap map = plane::ComputeBasinMap(r, 2);
    EXPECT_EQ(map.width, c.wantWidth) << c.what;
    EXPECT_EQ(map.height, c.wantHeight) << c.what;
    EXPECT_EQ(map.cells.size(), static_cast<std::size_t>(map.width) * map.height) << c.what;
    EXPECT_GE(map.slice.n, 1) << c.what;
    EXPECT_LE(map.slice.n, 4) << c.what;
    EXPECT_FALSE(rtl::FloatErrorPending()) << c.what;
  }
}

TEST(BasinMap, FourBytesACell) {
  EXPECT_EQ(sizeof(BasinCell), 4u);
  const BasinMap map = plane::ComputeBasinMap(DefaultRequest(2048), 0);
  EXPECT_EQ(map.cells.size(), 2048u * 2048u);
  // 2048 * 2048 cells of 4 bytes are 16 MiB. Capacity is measured instead of size, so that room
  // left over from growing the vector would show.
  EXPECT_EQ(map.cells.capacity() * sizeof(BasinCell), 16u << 20);
}

TEST(BasinMapper, PassesArriveCoarseFirstAndTheLastIsTheFullMap) {
  const BasinRequest r = DefaultRequest(200);
  const BasinMap reference = plane::ComputeBasinMap(r, 1);
  plane::BasinMapper mapper;
  std::mutex mutex;
  std::vector<std::shared_ptr<const BasinMap>> passes;
  mapper.SetPassCallback([&](std::shared_ptr<const BasinMap> map) {
    const std::lock_guard lock(mutex);
    passes.push_back(std::move(map));
  });
  const std::uint64_t gen = mapper.Start(r);
  const std::shared_ptr<const BasinMap> last = mapper.Wait();
  mapper.WaitIdle();
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(mapper.Busy());
  ASSERT_EQ(passes.size(), 4u);
  // Two consecutive passes' callbacks may run at once on two workers, so
  // they may arrive in either order (as the mapper says); the passes are
  // computed one after the other, coarse first, and Latest is the last done.
  std::sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) { return a->pass < b->pass; });
  const int widths[] = {25, 50, 100, 200};
  for (std::size_t p = 0; p < passes.size(); ++p) {
    EXPECT_EQ(passes[p]->generation, gen);
    EXPECT_EQ(passes[p]->pass, static_cast<int>(p));
    EXPECT_EQ(passes[p]->width, widths[p]);
    EXPECT_EQ(passes[p]->roots.size(), 2u);
  }
  EXPECT_EQ(passes.back(), last);
  EXPECT_TRUE(last->Final());
  EXPECT_TRUE(SameCells(*last, reference));
  EXPECT_TRUE(SameRoots(*last, reference, 2));
  long done = 0, total = 0;
  mapper.Progress(done, total);
  EXPECT_EQ(done, total);
  EXPECT_EQ(total, 25 + 50 + 100 + 200);
}

TEST(BasinMapper, CancelStopsTheWorkersAndANewStartReplacesTheOld) {
  BasinRequest slow = DefaultRequest(2048);
  // The first equation, x^2 + y^2 + 4 = 0, can't be met, so cells tend to use up their 1000
  // iterations and the map takes long enough to interrupt.
  slow.system = Load(2, {{1, 0, 1, 0, 0, 0, 0, 0, 4}, {1, 0, 0, -1, 0, 0, 0, 0, 3}});  // no real roots
  slow.maxIter = 1000;
  plane::BasinMapper mapper(4);
  std::atomic<int> delivered{0};
  std::atomic<std::uint64_t> lastGeneration{0};
  mapper.SetPassCallback([&](std::shared_ptr<const BasinMap> map) {
    ++delivered;
    lastGeneration = map->generation;
  });
  const std::uint64_t first = mapper.Start(slow);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  mapper.Cancel();
  mapper.WaitIdle();
  EXPECT_FALSE(mapper.Busy());
  long done = 0, total = 0;
  mapper.Progress(done, total);
  EXPECT_LT(done, total);
  const int afterCancel = delivered;

  const BasinRequest quick = DefaultRequest(64);
  // Replaced at once, with no Cancel between, yet its generation is used up all the same.
  const std::uint64_t second = mapper.Start(slow);
  const std::uint64_t third = mapper.Start(quick);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  const std::shared_ptr<const BasinMap> map = mapper.Wait();
  mapper.WaitIdle();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->generation, third);
  EXPECT_TRUE(map->Final());
  EXPECT_TRUE(SameCells(*map, plane::ComputeBasinMap(quick, 1)));
  EXPECT_EQ(lastGeneration.load(), third);
  EXPECT_GT(delivered.load(), afterCancel);
}

TEST(BasinMapper, DestroyedWhileMappingWaitsForItsCallbacks) {
  BasinRequest slow = DefaultRequest(1024);
  slow.maxIter = 1000;
  slow.system = Load(2, {{1, 0, 1, 0, 0, 0, 0, 0, 4}, {1, 0, 0, -1, 0, 0, 0, 0, 3}});
  for (int round = 0; round < 3; ++round) {
    // Declared outside the inner block, so that the counters outlive the mapper whose callback
    // writes to them.
    std::atomic<int> entered{0}, left{0};
    {
      plane::BasinMapper mapper(3);
      mapper.SetPassCallback([&](std::shared_ptr<const BasinMap>) {
        ++entered;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++left;
      });
      mapper.Start(slow);
      // Leave while a callback runs, so that the destructor has one to wait for.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // The deadline makes a callback that never comes fail the check on entered instead of
      // hanging the test.
      while (entered.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Waits 0, 10 and 20 ms in turn, shorter than the callback's 30 ms, so that destruction
      // starts at different moments within it.
      std::this_thread::sleep_for(std::chrono::milliseconds(10 * round));
    }
    EXPECT_GT(entered.load(), 0) << round;
    // Equal counts mean that each callback that began had also finished when the destructor
    // returned.
    EXPECT_EQ(entered.load(), left.load()) << round;
  }
}

}  // namespace
