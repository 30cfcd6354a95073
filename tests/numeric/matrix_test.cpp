#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "numeric/UMatrix.h"

namespace {

TMatrix Make(std::initializer_list<std::initializer_list<long double>> rows) {
  TMatrix m;
  int r = 1;
  for (const auto& row : rows) {
    int c = 1;
    for (long double v : row) m(r, c++) = v;
    ++r;
  }
  return m;
}

// A matrix the caller already filled, to see what a call leaves alone.
TMatrix Filled(long double v) {
  TMatrix m;
  for (auto& row : m.e)
    for (auto& x : row) x = v;
  return m;
}

bool ZeroOutsideBlock(const TMatrix& m, int n) {
  for (int r = 1; r <= kMaxDim; ++r)
    for (int c = 1; c <= kMaxDim; ++c)
      if ((r > n || c > n) && m(r, c) != 0) return false;
  return true;
}

// The boundary cases are written in terms of the threshold. The literals 1e-8 and 1.5e-7 in this
// file also need it to lie above 0.75e-7 and no higher than 1.5e-7.
constexpr long double kT = kPivotThreshold;

struct InversionCase {
  const char* what;
  int n;
  TMatrix a;
  std::uint8_t error;
  TMatrix expected;  // compared on the leading block when error is 0
  // Applied after rounding to double. With 0 the two doubles must be equal; 1e-18 asks the same of
  // a value like 0.4, where neighbouring doubles lie 5.6e-17 apart, and leaves a little room only
  // near 0.
  long double tolerance;
};

class InvertMatrixTable : public testing::TestWithParam<InversionCase> {};

TEST_P(InvertMatrixTable, GivesCodeAndInverse) {
  const InversionCase& c = GetParam();
  const TMatrix before = c.a;
  TMatrix result = Filled(7);
  std::uint8_t error = 99;
  InvertMatrix(c.n, c.a, result, error);

  EXPECT_EQ(error, c.error);
  for (int r = 1; r <= kMaxDim; ++r)
    for (int col = 1; col <= kMaxDim; ++col) EXPECT_EQ(c.a(r, col), before(r, col)) << "A changed";
  // For a singular matrix only the code is compared, so those entries leave expected empty.
  if (c.error == kInverted) {
    EXPECT_TRUE(ZeroOutsideBlock(result, c.n));
    for (int r = 1; r <= c.n; ++r)
      for (int col = 1; col <= c.n; ++col)
        EXPECT_NEAR(static_cast<double>(result(r, col)), static_cast<double>(c.expected(r, col)),
                    static_cast<double>(c.tolerance))
            << "at " << r << "," << col;
  }
}

// The threshold is read in two ways. A pivot already in place is usable when its size equals the
// threshold, but a row further down is taken, and an element eliminated, only above it. So {{0,
// 1}, {t, 0}} is singular, and {{1, 0}, {t, 1}} gives the unit matrix because t is passed over.
// For {{2, 4}, {2, -1}} the determinant is -10, which makes the first row of the inverse 0.1, 0.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvertMatrixTable,
    testing::Values(
        InversionCase{"1x1", 1, Make({{4}}), kInverted, Make({{0.25L}}), 0},
        InversionCase{"1x1 below threshold", 1, Make({{1e-8L}}), kSingular, {}, 0},
        InversionCase{"1x1 at threshold is usable", 1, Make({{kT}}), kInverted, Make({{1 / kT}}), 0},
        InversionCase{"1x1 negative at threshold", 1, Make({{-kT}}), kInverted, Make({{-1 / kT}}), 0},
        InversionCase{"zero pivot replaced by row 2", 2, Make({{0, 1}, {1, 0}}), kInverted,
                      Make({{0, 1}, {1, 0}}), 0},
        InversionCase{"candidate at threshold is not taken", 2, Make({{0, 1}, {kT, 0}}), kSingular, {}, 0},
        InversionCase{"candidate just above threshold is taken", 2,
                      Make({{0, 1}, {kT * (1 + 1e-15L), 0}}), kInverted,
                      Make({{0, 1 / (kT * (1 + 1e-15L))}, {1, 0}}), 1e-6L},
        InversionCase{"pivot in place just below threshold", 2, Make({{kT * (1 - 1e-15L), 0}, {0, 1}}),
                      kSingular, {}, 0},
        InversionCase{"dependent rows", 2, Make({{1, 2}, {2, 4}}), kSingular, {}, 0},
        InversionCase{"small element is not eliminated", 2, Make({{1, 0}, {1e-8L, 1}}), kInverted,
                      Make({{1, 0}, {0, 1}}), 0},
        InversionCase{"element at threshold is not eliminated", 2, Make({{1, 0}, {kT, 1}}), kInverted,
                      Make({{1, 0}, {0, 1}}), 0},
        InversionCase{"default Jacobian", 2, Make({{2, 4}, {2, -1}}), kInverted,
                      Make({{0.1L, 0.4L}, {0.2L, -0.2L}}), 1e-18L},
        InversionCase{"3x3 needing an exchange", 3, Make({{0, 2, 0}, {1, 0, 0}, {0, 0, 4}}), kInverted,
                      Make({{0, 1, 0}, {0.5L, 0, 0}, {0, 0, 0.25L}}), 0},
        InversionCase{"4x4", 4, Make({{2, 0, 0, 1}, {0, 3, 0, 0}, {0, 0, 5, 0}, {1, 0, 0, 1}}), kInverted,
                      Make({{1, 0, 0, -1}, {0, 1 / 3.0L, 0, 0}, {0, 0, 0.2L, 0}, {-1, 0, 0, 2}}), 1e-18L}),
    [](const testing::TestParamInfo<InversionCase>& info) {
      // GoogleTest takes only letters, digits and underscores in these names and needs them
      // unique, so two titles must not differ in punctuation alone.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A pivot of exactly the threshold's magnitude is usable at every size and in
// every column, whether it stands in the matrix or is left there by the
// elimination; below it no row qualifies for an exchange, so taking it for
// too small would make the matrix singular.
struct ThresholdPivot {
  int n;
  int column;        // where the pivot of magnitude t is met
  bool eliminated;   // left by eliminating the row above, not given
  long double sign;
};

// Upper triangular, so that every pivot is the diagonal element as given:
// 1 everywhere on and above the diagonal, t at the pivot. Eliminated: the
// rows above the pivot's read [1, 2t] and [1/2, 2t] in the pivot's two
// columns, and -1/2 * 2t + 2t is exactly t.
TMatrix WithThresholdPivot(const ThresholdPivot& c) {
  TMatrix a;
  for (int r = 1; r <= c.n; ++r)
    for (int col = r; col <= c.n; ++col) a(r, col) = 1;
  const int p = c.column;
  if (c.eliminated) {
    a(p - 1, p - 1) = 1;
    a(p - 1, p) = 2 * kT * c.sign;
    a(p, p - 1) = 0.5L;
    a(p, p) = 2 * kT * c.sign;
  } else {
    a(p, p) = kT * c.sign;
  }
  return a;
}

std::string Describe(const ThresholdPivot& c) {
  return "N" + std::to_string(c.n) + "_column" + std::to_string(c.column) + (c.eliminated ? "_eliminated" : "_given") +
         (c.sign < 0 ? "_negative" : "");
}

void PrintTo(const ThresholdPivot& c, std::ostream* os) { *os << Describe(c); }

class PivotAtThreshold : public testing::TestWithParam<ThresholdPivot> {};

TEST_P(PivotAtThreshold, IsUsable) {
  const ThresholdPivot& c = GetParam();
  const TMatrix a = WithThresholdPivot(c);
  TMatrix result = Filled(7);
  std::uint8_t error = 99;
  InvertMatrix(c.n, a, result, error);
  ASSERT_EQ(error, kInverted);
  EXPECT_TRUE(ZeroOutsideBlock(result, c.n));
  for (int r = 1; r <= c.n; ++r)
    for (int col = 1; col <= c.n; ++col) {
      long double sum = 0;
      for (int m = 1; m <= c.n; ++m) sum += a(r, m) * result(m, col);
      EXPECT_NEAR(static_cast<double>(sum), r == col ? 1.0 : 0.0, 1e-9) << "at " << r << "," << col;
    }

  // The solver's inversion with its step: the same inverse, bit for bit.
  TVector v;
  for (int i = 1; i <= c.n; ++i) v[i] = i;
  TMatrix withStep;
  TVector step;
  ASSERT_EQ(InvertAndStep(c.n, a, v, &withStep, &step), kInverted);
  for (int r = 1; r <= c.n; ++r)
    for (int col = 1; col <= c.n; ++col) EXPECT_EQ(withStep(r, col), result(r, col)) << "at " << r << "," << col;
}

std::vector<ThresholdPivot> ThresholdPivots() {
  std::vector<ThresholdPivot> cases;
  for (int n = 2; n <= 4; ++n)
    for (int column = 1; column <= n; ++column)
      for (long double sign : {1.0L, -1.0L}) {
        cases.push_back({n, column, false, sign});
        if (column > 1) cases.push_back({n, column, true, sign});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EverySizeAndColumn, PivotAtThreshold, testing::ValuesIn(ThresholdPivots()),
                         [](const testing::TestParamInfo<ThresholdPivot>& info) { return Describe(info.param); });

TEST(InvertMatrix, SizeBelowOneLeavesResultAsTheCallerHadIt) {
  for (int n : {0, -3}) {
    TMatrix result = Filled(7);
    std::uint8_t error = 99;
    InvertMatrix(n, Make({{1, 2}, {3, 4}}), result, error);
    EXPECT_EQ(error, kBadSize);
    for (const auto& row : result.e)
      for (long double x : row) EXPECT_EQ(x, 7);
  }
}

TEST(InvertMatrix, SingularOneByOneKeepsTheUnitAndZeros) {
  TMatrix result = Filled(7);
  std::uint8_t error = 0;
  InvertMatrix(1, Make({{0}}), result, error);
  EXPECT_EQ(error, kSingular);
  // The result is set to the unit matrix before a pivot is accepted, and with no pivot found it
  // stays so.
  EXPECT_EQ(result(1, 1), 1);
  EXPECT_TRUE(ZeroOutsideBlock(result, 1));
}

TEST(InvertMatrix, TakesTheFirstQualifyingRowNotTheLargest) {
  // With row 2 as the pivot of column 1 the last pivot is c, which passes;
  // had the largest element (row 3) been taken, the last pivot would be -c/2,
  // below the threshold, and the matrix would count as singular.
  const long double c = 1.5e-7L;
  TMatrix result;
  std::uint8_t error = 99;
  InvertMatrix(3, Make({{0, 1, 0}, {1, 0, 0}, {2, 0, c}}), result, error);
  ASSERT_EQ(error, kInverted);
  // The system reads x2 = b1, x1 = b2 and 2 x1 + c x3 = b3, so x3 = (b3 - 2 b2) / c, the third row
  // here. The elimination divides by c last as well, which is why exact equality can be asked for.
  const TMatrix expected = Make({{0, 1, 0}, {1, 0, 0}, {0, -2 / c, 1 / c}});
  for (int r = 1; r <= 3; ++r)
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(result(r, col), expected(r, col)) << r << "," << col;
}

TEST(InvertMatrix, ElementAtThresholdStaysUneliminated) {
  // Column 1: row 2 holds exactly the threshold, so row 3 is the pivot, and
  // row 2's element is then too small to eliminate. The exact inverse would
  // hold -t/2 at [3, 3]; this one keeps 0 there.
  TMatrix result;
  std::uint8_t error = 99;
  InvertMatrix(3, Make({{0, 1, 0}, {kT, 0, 1}, {2, 0, 0}}), result, error);
  ASSERT_EQ(error, kInverted);
  const TMatrix expected = Make({{0, 0, 0.5L}, {1, 0, 0}, {0, 1, 0}});
  for (int r = 1; r <= 3; ++r)
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(result(r, col), expected(r, col)) << r << "," << col;
}

TEST(InvertMatrix, EverySizeUpToTheCapacity) {
  // Rows 1 and 2 exchanged, so that the first pivot has to be searched for.
  for (int n = 1; n <= kMaxDim; ++n) {
    TMatrix a;
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) a(r, c) = (r == c ? n : 0) + 1.0L / (r + c);
    if (n >= 2) {
      // The array e counts from 0, so these are rows 1 and 2. After the exchange a(1, 1) would be
      // 1/3, a usable pivot, and has to be set to 0 to force the search.
      std::swap(a.e[0], a.e[1]);
      a(1, 1) = 0;
    }
    TMatrix result = Filled(7);
    std::uint8_t error = 99;
    InvertMatrix(n, a, result, error);
    ASSERT_EQ(error, kInverted) << "size " << n;
    EXPECT_TRUE(ZeroOutsideBlock(result, n)) << "size " << n;
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) {
        long double sum = 0;
        for (int m = 1; m <= n; ++m) sum += a(r, m) * result(m, c);
        EXPECT_NEAR(static_cast<double>(sum), r == c ? 1.0 : 0.0, 1e-15) << "size " << n << " at " << r << "," << c;
      }
  }
}

// The call may therefore not overwrite an element of the input that it still has to read.
TEST(InvertMatrix, ResultMayBeTheInputItself) {
  TMatrix m = Make({{2, 4}, {2, -1}});
  std::uint8_t error = 99;
  InvertMatrix(2, m, m, error);
  ASSERT_EQ(error, kInverted);
  EXPECT_NEAR(static_cast<double>(m(1, 2)), 0.4, 1e-18);
  EXPECT_NEAR(static_cast<double>(m(2, 2)), -0.2, 1e-18);
}

TEST(InvertMatrix, DividesRatherThanMultipliesByTheReciprocal) {
  // [[3, x], [0, 1]] inverts to [[1/3, -x/3], [0, 1]], where x/3 comes from
  // dividing the pivot row; x * (1/3) rounds differently for this x.
  volatile long double three = 3;
  // Which x tells the two apart depends on the precision of long double, so it is searched for and
  // not written down.
  long double x = 5;
  while (x / three == x * (1 / three)) x += 1;
  TMatrix result;
  std::uint8_t error = 99;
  InvertMatrix(2, Make({{3, x}, {0, 1}}), result, error);
  ASSERT_EQ(error, kInverted);
  EXPECT_EQ(result(1, 2), -(x / three));
}

}  // namespace
