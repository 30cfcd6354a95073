/*
 * Checks that a plane slice is brought into range and turned into a point, and that iterations
 * recorded from a snapshot equal the model's. The slice tests fill the fields by hand. The records
 * test draws systems from a fixed seed and gives both recorders the same start, limit and
 * tolerance, so a difference comes from the recorders.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "model/QuietSolve.h"
#include "model/Quadratics.h"
#include "plane/Plane.h"
#include "plane/TestSystems.h"

namespace {

TEST(PlaneSlice, NormalizedAxes) {
  struct Case {
    int n, u, v;
    int wantN, wantU, wantV;
  };
  // An axis past n falls back: with n = 3, axes 4 and 1 become 1 and 2. Equal axes 2 and 2 become
  // 1 and 2. n itself is held to 1 to 4, so 7 gives 4.
  const Case cases[] = {
      {2, 1, 2, 2, 1, 2}, {2, 2, 1, 2, 2, 1}, {3, 3, 1, 3, 3, 1}, {4, 2, 4, 4, 2, 4}, {4, 2, 2, 4, 1, 2},
      {3, 4, 1, 3, 1, 2}, {1, 2, 3, 1, 1, 1}, {0, 1, 2, 1, 1, 1}, {7, 1, 4, 4, 1, 4},
  };
  for (const Case& c : cases) {
    plane::PlaneSlice s;
    s.n = c.n;
    s.uAxis = c.u;
    s.vAxis = c.v;
    const plane::PlaneSlice got = plane::NormalizedSlice(s);
    EXPECT_EQ(got.n, c.wantN) << c.n << c.u << c.v;
    EXPECT_EQ(got.uAxis, c.wantU) << c.n << c.u << c.v;
    // With one variable there is no second axis to compare.
    if (c.wantN > 1) {
      EXPECT_EQ(got.vAxis, c.wantV) << c.n << c.u << c.v;
    }
  }
}

TEST(PlaneSlice, PointKeepsTheFixedVariables) {
  plane::PlaneSlice s;
  s.n = 4;
  s.uAxis = 3;
  s.vAxis = 1;
  for (int i = 1; i <= 4; ++i) s.point[i] = 10 * i;
  const TVector x = plane::SlicePoint(s, 0.5L, -0.25L);
  EXPECT_EQ(x[1], -0.25L);
  EXPECT_EQ(x[2], 20);
  EXPECT_EQ(x[3], 0.5L);
  EXPECT_EQ(x[4], 40);
}

TEST(SnapshotRecords, EqualTheModelsRecordsBitForBit) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coeff(-2, 2);
  for (int n = 1; n <= 4; ++n) {
    for (int trial = 0; trial < 10; ++trial) {
      const QuadraticSnapshot s = RandomSnapshot(n, random);
      TVector start;
      for (int i = 1; i <= n; ++i) start[i] = static_cast<long double>(coeff(random));
      const IterationRecords model = RecordIterations(n, 30, start, 1e-10L, EvalQuadratics);
      const IterationRecords snap = plane::RecordSnapshotIterations(s, start, 30, 1e-10L);
      ASSERT_EQ(model.Count(), snap.Count());
      EXPECT_EQ(model.outcome, snap.outcome);
      EXPECT_EQ(model.iterations, snap.iterations);
      for (int k = 0; k < model.Count(); ++k) {
        const IterationRecord a = model.Record(k), b = snap.Record(k);
        EXPECT_EQ(a.reached, b.reached);
        for (int i = 1; i <= n; ++i) {
          // Ten bytes are the x87 value; the rest of a long double is padding with no defined
          // content.
          EXPECT_EQ(std::memcmp(&a.X[i], &b.X[i], 10), 0);
          EXPECT_EQ(std::memcmp(&a.F[i], &b.F[i], 10), 0);
          EXPECT_EQ(std::memcmp(&a.dX[i], &b.dX[i], 10), 0);
          for (int j = 1; j <= n; ++j) EXPECT_EQ(std::memcmp(&a.Jinv(i, j), &b.Jinv(i, j), 10), 0);
        }
      }
    }
  }
}

}  // namespace
