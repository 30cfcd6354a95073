#include "plane/SliceTexts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <set>

#include "model/Quadratics.h"
#include "plane/BasinMap.h"
#include "plane/PlotTexts.h"

namespace plane {

namespace {

bool Fixed(const PlaneSlice& slice, int j) { return slice.n >= 3 && j != slice.uAxis && j != slice.vAxis; }

// Enough to tell apart any two long doubles that differ.
constexpr int kMostDigits = 21;

}  // namespace

std::string SliceText(const PlaneSlice& slice) {
  std::string text;
  for (int j = 1; j <= slice.n; ++j) {
    if (!Fixed(slice, j)) continue;
    if (!text.empty()) text += ", ";
    text += std::string(1, kVariableLetters[j - 1]) + " = " + ShortNumber(slice.point[j]);
  }
  return text;
}

long double OffSliceDistance(const PlaneSlice& slice, const TVector& X) {
  long double sum = 0;
  for (int j = 1; j <= slice.n; ++j)
    if (Fixed(slice, j)) sum += (X[j] - slice.point[j]) * (X[j] - slice.point[j]);
  return std::sqrt(sum);
}

bool OnSlice(const PlaneSlice& slice, const TVector& X) {
  TVector fixed = X;
  // Only the fixed coordinates count: the axis ones are the slice's anyway.
  for (int j = 1; j <= slice.n; ++j)
    if (!Fixed(slice, j)) fixed[j] = slice.point[j];
  return SameRoot(slice.n, fixed, slice.point, kPolishTolerance);
}

std::string OffSliceText(const PlaneSlice& slice, const TVector& X) {
  if (OnSlice(slice, X)) return {};
  return ShortNumber(OffSliceDistance(slice, X)) + " off the slice";
}

std::string SignificantText(long double value, int digits) {
  if (value == 0) return "0";
  if (digits <= 6 || !std::isfinite(value)) return ShortNumber(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lg", std::min(digits, kMostDigits), value);
  return text;
}

std::vector<std::string> RootTexts(const std::vector<TVector>& roots, int n) {
  std::vector<std::string> texts;
  for (int digits = 6; digits <= kMostDigits; ++digits) {
    texts.clear();
    for (const TVector& X : roots) {
      // A coordinate below the last bits of the root's largest one is the
      // polish's rounding, not a digit of the root: it reads as 0.
      long double largest = 0;
      for (int j = 1; j <= n; ++j) largest = std::max(largest, std::fabs(X[j]));
      std::string text = "(";
      for (int j = 1; j <= n; ++j) {
        const long double x = std::fabs(X[j]) <= 64 * LDBL_EPSILON * largest ? 0 : X[j];
        text += (j > 1 ? ", " : "") + SignificantText(x, digits);
      }
      texts.push_back(text + ")");
    }
    if (std::set<std::string>(texts.begin(), texts.end()).size() == texts.size()) break;
  }
  return texts;
}

}  // namespace plane
