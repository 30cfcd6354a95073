#include "model/SolveReport.h"

#include <cmath>

#include "model/NewtonQuadratics.h"
#include "model/Quadratics.h"
#include "rtl/NumberText.h"

namespace {

constexpr long double kDefaultStart[4] = {1, 2, 1, 2};
constexpr int kDefaultMaxIter = 0;
constexpr long double kDefaultTolerance = 0.0001L;
constexpr int kFallbackDecimals = 2;

std::string Counted(std::string_view text, int count) {
  std::string line(text);
  line.replace(line.find("%d"), 2, rtl::FormatInt(count));
  return line;
}

}  // namespace

int SolutionDecimals(long double tolerance) {
  // A tolerance of 0 or below has no logarithm; taking it would raise a
  // floating-point error and lose the solution line.
  if (!(tolerance > 0)) return kFallbackDecimals;
  const long double d = -std::trunc(std::log10(tolerance));
  return d >= 0 && d <= 18 ? static_cast<int>(d) : kFallbackDecimals;
}

std::string SolutionLine(int N, const long double* x, int decimals) {
  std::string line;
  for (int i = 0; i < N; ++i) {
    line += "  ";
    line += kVariableLetters[i];
    line += " = ";
    line += rtl::FormatPrecision(x[i], decimals);
  }
  return line;
}

void SolveAndReport(const SolveSetup& setup, rtl::LineList& memo) {
  const int N = setup.N;
  TVector X;
  for (int i = 0; i < 4; ++i) X[i + 1] = rtl::ReadReal(setup.start[i]).value_or(kDefaultStart[i]);
  const int maxIter = rtl::ReadWhole(setup.maxIter).value_or(kDefaultMaxIter);
  const long double tol = rtl::ReadReal(setup.tolerance).value_or(kDefaultTolerance);

  memo.Append("-----------------------------");
  int iterations = 0;
  const bool solved = NewtonQuadratics(N, maxIter, X, tol, iterations, setup.trace ? &memo : nullptr);

  if (!solved && iterations < 2) {
    memo.Append("Singular matrix prevents finding solution");
    return;
  }
  memo.Append(Counted(solved ? "Solved in %d iterations" : "Residual tolerance not met in %d iterations", iterations));
  memo.Append("SOLUTION");
  memo.Append(SolutionLine(N, X.e, SolutionDecimals(tol)));
}
