#include "model/EquationText.h"

#include <cmath>

#include "model/Quadratics.h"
#include "rtl/NumberText.h"

namespace {

// A coefficient of exactly 1 or -1 is written as its letter alone.
void AppendMagnitude(std::string& text, long double value) {
  // The caller has already written the sign, so only the size is left to print.
  const long double magnitude = std::fabs(value);
  if (magnitude == 1) return;
  text += rtl::FormatF(magnitude);
  text += ' ';
}

}  // namespace

std::string EquationText(int i) {
  std::string text;
  for (int j = 1; j <= NbrVars; ++j) {
    const long double a = QuadCoef(i, j);
    const long double b = LinCoef(i, j);
    const char letter = kVariableLetters[j - 1];
    if (a != 0) {
      text += a < 0 ? " - " : (j == 1 ? " " : " + ");
      AppendMagnitude(text, a);
      text += letter;
      text += "^2";
    }
    if (b != 0) {
      text += b < 0 ? " - " : " + ";
      AppendMagnitude(text, b);
      text += letter;
    }
  }
  // The cross terms of the first NbrVars unknowns, as linear terms are written.
  for (int p = 1; p <= kCrossPairs; ++p) {
    const long double x = CrossCoef(i, p);
    if (x == 0 || !CrossPairUsed(NbrVars, p - 1)) continue;
    text += x < 0 ? " - " : " + ";
    AppendMagnitude(text, x);
    text += kCrossPairNames[p - 1];
  }
  const long double c = ConstCoef[i];
  if (c == 0) {
    text += " = 0";
  } else {
    text += c < 0 ? " - " : " + ";
    text += rtl::FormatF(std::fabs(c));
    text += " = 0";
  }
  return text;
}

void ListEquations(rtl::LineList& lines) {
  lines.Clear();
  lines.Append("Current equations:");
  for (int i = 1; i <= NbrVars; ++i) {
    lines.Append("Eq " + rtl::FormatInt(i) + ": ");
    lines.Append(EquationText(i));
    lines.Append("");
  }
}
