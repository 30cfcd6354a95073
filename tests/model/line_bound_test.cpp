// The bound by which the fast line search passes over trial points: every
// trial it rules out must fail the sufficient decrease when evaluated as the
// search evaluates it, on random systems and steps, on steps tuned so that a
// trial lies a hair either side of the threshold, and at the ends of the
// range where the bound is used at all.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "model/QuadraticFastPath.h"
#include "numeric/GaussJordan.h"
#include "numeric/LineBound.h"
#include "numeric/MethodSteps.h"

namespace {

struct Trials {
  long ruledOut = 0;
  long wronglyRuledOut = 0;
  long failing = 0;     // trials that fail when evaluated
  long ruledOutAtOnce = 0;  // of those ruled out, by the first halving that the bound is unsure of
};

// Every trial from x along s, evaluated as the search does, against the
// bound's verdict on it: those before its first unsure halving, and those
// that it rejects.
template <int N, class System>
bool CheckAlong(const System& system, const long double (&x)[N], const long double (&s)[N], Trials& trials) {
  long double f[N], J[N][N];
  system.Residuals(x, f);
  system.Jacobian(x, J);
  const long double phi0 = method_steps::Phi(N, f);
  fast_newton::LineBound<N> bound;
  if (!bound.Prepare(system, system.CoefficientSum(), x, f, J, s, phi0)) return false;
  const int first = bound.FirstUnsure();
  for (int h = 1; h <= kMostHalvings; ++h) {
    const long double lambda = method_steps::kHalved[h];
    long double t[N], ft[N];
    method_steps::TrialPoint(N, x, lambda, s, t);
    system.Residuals(t, ft);
    const bool fails = !method_steps::SufficientDecrease(method_steps::Phi(N, ft), phi0, lambda);
    trials.failing += fails;
    if (h < first || bound.Rejects(h)) {
      ++trials.ruledOut;
      trials.ruledOutAtOnce += h < first;
      trials.wronglyRuledOut += !fails;
    }
  }
  return true;
}

template <int N>
FastQuadratics<N, double> RandomSystem(std::mt19937_64& random, bool cross) {
  std::uniform_int_distribution<int> whole(-8, 8);
  FastQuadratics<N, double> s{};
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      s.quad[i][j] = whole(random) / 2.0;
      s.twice[i][j] = s.quad[i][j] * 2;
      s.lin[i][j] = whole(random) / 2.0;
    }
    s.cons[i] = whole(random);
    if (cross)
      for (int p = 0; p < kCrossPairs; ++p) s.cross[i][p] = CrossPairUsed(N, p) ? whole(random) / 4.0 : 0;
  }
  return s;
}

// The Newton step at x, or a random direction scaled up to 2^40.
template <int N, class System>
void DrawStep(const System& system, const long double (&x)[N], std::mt19937_64& random, long double (&s)[N]) {
  std::uniform_real_distribution<double> unit(-1, 1);
  if (random() % 2 == 0) {
    long double f[N], J[N][N], R[N][N];
    system.Residuals(x, f);
    system.Jacobian(x, J);
    if (gauss_jordan::InvertFixed<N>(J, R) == kInverted) {
      gauss_jordan::StepFixed<N>(R, f, s);
      return;
    }
  }
  const long double scale = std::ldexp(1.0L, static_cast<int>(random() % 41));
  for (int j = 0; j < N; ++j) s[j] = unit(random) * scale;
}

template <int N, bool kCross>
void CheckRandomSystems(Trials& trials) {
  std::mt19937_64 random(0x11E5EA7C4 + N * 2 + kCross);
  std::uniform_real_distribution<double> coordinate(-4, 4);
  for (int k = 0; k < 20000; ++k) {
    const FastQuadratics<N, double> plain = RandomSystem<N>(random, kCross);
    long double x[N], s[N];
    for (int j = 0; j < N; ++j) x[j] = coordinate(random);
    // Now and then a start a hair from a coordinate plane, where many of
    // these Jacobians are singular and the step overshoots by far.
    if (random() % 4 == 0) x[random() % N] = std::ldexp(coordinate(random), -static_cast<int>(random() % 50));
    if constexpr (kCross) {
      const FastQuadraticsWithCross<N, double> system{plain};
      DrawStep<N>(system, x, random, s);
      CheckAlong<N>(system, x, s, trials);
    } else {
      DrawStep<N>(plain, x, random, s);
      CheckAlong<N>(plain, x, s, trials);
    }
  }
}

TEST(LineBound, RulesOutOnlyTrialsThatFailOnRandomSystems) {
  Trials one, two, twoCross, three, threeCross, four, fourCross;
  CheckRandomSystems<1, false>(one);
  CheckRandomSystems<2, false>(two);
  CheckRandomSystems<2, true>(twoCross);
  CheckRandomSystems<3, false>(three);
  CheckRandomSystems<3, true>(threeCross);
  CheckRandomSystems<4, false>(four);
  CheckRandomSystems<4, true>(fourCross);
  const long wrong[] = {one.wronglyRuledOut,   two.wronglyRuledOut,  twoCross.wronglyRuledOut,
                        three.wronglyRuledOut, threeCross.wronglyRuledOut, four.wronglyRuledOut,
                        fourCross.wronglyRuledOut};
  for (long w : wrong) EXPECT_EQ(w, 0);
  // And it is worth having: it rules out most trials that fail.
  const long ruledOut[] = {one.ruledOut, two.ruledOut, twoCross.ruledOut, three.ruledOut,
                           threeCross.ruledOut, four.ruledOut, fourCross.ruledOut};
  const long failing[] = {one.failing, two.failing, twoCross.failing, three.failing,
                          threeCross.failing, four.failing, fourCross.failing};
  for (int k = 0; k < 7; ++k) EXPECT_GT(ruledOut[k], failing[k] / 2) << "family " << k;
  // A good share of them at once, by the dominance of the highest term.
  const long atOnce[] = {one.ruledOutAtOnce, two.ruledOutAtOnce, twoCross.ruledOutAtOnce, three.ruledOutAtOnce,
                         threeCross.ruledOutAtOnce, four.ruledOutAtOnce, fourCross.ruledOutAtOnce};
  for (int k = 0; k < 7; ++k) EXPECT_GT(atOnce[k], ruledOut[k] / 3) << "family " << k;
}

// One equation a x^2 + b x + c, all times 2^e, from x = 0 with b = c = 1:
// the Newton step is -1 and phi(lambda) / phi(0) = (1 - lambda + a lambda^2)^2,
// which meets the threshold 1 - kArmijo lambda at lambda = 2^-h for the a
// below (either root). The double nearest it and its neighbours put the
// trial a hair either side.
TEST(LineBound, RulesOutNoTrialThatATieLetsPass) {
  Trials trials;
  for (int e : {0, -390, 240}) {
    for (int h = 1; h <= kMostHalvings; ++h) {
      const long double lambda = method_steps::kHalved[h];
      const long double root = std::sqrt(1 - kArmijo * lambda);
      for (long double side : {root, -root}) {
        const double tie = static_cast<double>((side - 1 + lambda) / (lambda * lambda));
        for (int ulps = -3; ulps <= 3; ++ulps) {
          double a = tie;
          for (int k = 0; k < std::abs(ulps); ++k) a = std::nextafter(a, ulps < 0 ? -INFINITY : INFINITY);
          FastQuadratics<1, double> system{};
          system.quad[0][0] = std::ldexp(a, e);
          system.twice[0][0] = system.quad[0][0] * 2;
          system.lin[0][0] = std::ldexp(1.0, e);
          system.cons[0] = std::ldexp(1.0, e);
          const long double x[1] = {0}, s[1] = {-1};
          ASSERT_TRUE(CheckAlong<1>(system, x, s, trials)) << "e " << e << " h " << h;
        }
      }
    }
  }
  EXPECT_EQ(trials.wronglyRuledOut, 0);
  EXPECT_GT(trials.ruledOut, 0);
}

// Where the bound is not used: coefficients too small, a point or a step too
// large, or terms that could be too large; and used just inside.
TEST(LineBound, IsUsedOnlyInsideItsRange) {
  struct Case {
    const char* name;
    int coefficientExponent;
    long double x, s;
    bool used;
  };
  const Case cases[] = {
      {"plain", 0, 1.5L, 3, true},
      {"coefficients at 2^-400", -400, 1.5L, 3, true},
      {"coefficients below 2^-400", -402, 1.5L, 3, false},
      {"point and step within 2^400", -398, 0x1p398L, 0x1p398L, true},
      {"point beyond 2^400", -398, 0x1p401L, 0, false},
      {"step beyond 2^400", -398, 0, 0x1p401L, false},
      {"terms near 2^500", -300, 0x1p398L, 0, true},
      {"terms beyond 2^500", -290, 0x1p399L, 0, false},
      {"a step the extended range barely holds", 0, 1, 0x1p16000L, false},
  };
  for (const Case& c : cases) {
    FastQuadratics<1, double> system{};
    system.quad[0][0] = std::ldexp(1.0, c.coefficientExponent);
    system.twice[0][0] = system.quad[0][0] * 2;
    system.lin[0][0] = std::ldexp(1.0, c.coefficientExponent);
    system.cons[0] = -std::ldexp(1.0, c.coefficientExponent);
    const long double x[1] = {c.x}, s[1] = {c.s};
    long double f[1], J[1][1];
    system.Residuals(x, f);
    system.Jacobian(x, J);
    fast_newton::LineBound<1> bound;
    EXPECT_EQ(bound.Prepare(system, system.CoefficientSum(), x, f, J, s, method_steps::Phi(1, f)), c.used)
        << c.name;
  }
}

}  // namespace
