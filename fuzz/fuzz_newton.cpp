// NewtonMulti on the quadratic evaluator with arbitrary coefficients, start
// points, limits and tolerances. A run may end in only three ways: converged,
// the limit reached, or a singular Jacobian after its message; or it raises one
// of the three floating-point errors. Whatever it writes and leaves must be
// free of infinities and NaNs.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/Quadratics.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/FloatErrors.h"
#include "rtl/LineList.h"
#include "rtl/Messages.h"

namespace {

// A huge limit is a long run by design, and a trace costs ten lines an
// iteration; both are cut so that each input takes at most milliseconds.
constexpr int kMaxLimit = 3000;
constexpr int kMaxTracedLimit = 60;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Lines : rtl::LineList {
  std::vector<std::string> lines;
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines.emplace_back(line); }
};

struct Messages : rtl::MessageHandler {
  std::vector<std::string> shown;
  void ShowMessage(std::string_view text) override { shown.emplace_back(text); }
};

// What the solver asked of the system: how often, and the residuals of the
// last point. Copied bytewise, so that recording raises no flag of its own.
int evaluations = 0;
TVector last_residuals;

void RecordingEval(int N, const TVector& X, TVector& F, TMatrix& J) {
  EvalQuadratics(N, X, F, J);
  ++evaluations;
  std::memcpy(&last_residuals, &F, sizeof F);
}

// A finite extended value: small whole numbers and simple fractions make exact
// zeros, equal rows and singular Jacobians likely; the wide range reaches
// overflow and underflow.
long double Number(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return in.ConsumeIntegralInRange<int>(-4, 4);
    case 1:
      return static_cast<long double>(in.ConsumeIntegralInRange<int>(-4000, 4000)) / 16;
    case 2: {
      const long double mantissa = static_cast<long double>(in.ConsumeIntegral<std::int64_t>()) / 0x1p63L;
      return std::ldexp(mantissa, in.ConsumeIntegralInRange<int>(-60, 60));
    }
    default: {
      const long double mantissa = static_cast<long double>(in.ConsumeIntegral<std::int64_t>()) / 0x1p63L;
      return std::ldexp(mantissa, in.ConsumeIntegralInRange<int>(-16440, 16383));
    }
  }
}

long double Tolerance(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return 1e-4L;
    case 1:
      return std::ldexp(1.0L, in.ConsumeIntegralInRange<int>(-80, 10));
    case 2:
      return in.ConsumeIntegralInRange<int>(-1, 1);
    default:
      return Number(in);
  }
}

bool IsFloatErrorText(std::string_view text) {
  return text == rtl::kFloatOverflowText || text == rtl::kFloatDivideByZeroText ||
         text == rtl::kFloatInvalidText;
}

bool ShowsNoInfinityOrNaN(const std::string& line) {
  std::string lower(line);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("inf") == std::string::npos && lower.find("nan") == std::string::npos;
}

int IterationHeadings(const std::vector<std::string>& lines) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Iteration ", 0) == 0;
  }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int n = in.ConsumeIntegralInRange<int>(1, kMaxVars);
  const bool traced = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  const int max_iter = in.ConsumeIntegralInRange<int>(-5, traced ? kMaxTracedLimit : kMaxLimit);
  const long double tol = Tolerance(in);

  ClearModel();
  NbrVars = n;
  for (int i = 1; i <= n; ++i) {
    long double row[kCoeffColumns];
    for (long double& c : row) c = Number(in);
    SetModelRow(i, row);
  }
  TVector x;
  for (int i = 1; i <= n; ++i) x[i] = Number(in);

  Lines trace;
  Messages messages;
  rtl::MessageHandler* previous = rtl::SetMessageHandler(&messages);
  evaluations = 0;
  constexpr int kUnset = -123456;
  int iterations = kUnset;
  bool raised = false;
  bool converged = false;
  rtl::ClearFloatErrors();
  try {
    converged = NewtonMulti(n, max_iter, x, tol, iterations, traced ? &trace : nullptr, RecordingEval);
  } catch (const rtl::FloatError& error) {
    raised = true;
    Require(IsFloatErrorText(error.what()));
  }
  const bool flags_left = rtl::FloatErrorPending();
  rtl::ClearFloatErrors();
  rtl::SetMessageHandler(previous);

  for (const std::string& line : trace.lines) Require(ShowsNoInfinityOrNaN(line));
  Require(messages.shown.size() <= 1);
  for (const std::string& text : messages.shown) Require(text == kJacobianFailedText);

  if (raised) {
    Require(iterations == kUnset);
    Require(evaluations >= 1 && evaluations <= std::max(1, max_iter));
    return 0;
  }

  // A normal return leaves no error unreported and a finite point.
  Require(!flags_left);
  for (int i = 1; i <= n; ++i) Require(std::isfinite(x[i]));
  Require(iterations >= 1 && iterations <= std::max(1, max_iter));
  Require(evaluations == iterations);
  if (traced) Require(IterationHeadings(trace.lines) == iterations);

  bool within = true;
  for (int i = 1; i <= n; ++i) within = within && std::fabs(last_residuals[i]) <= tol;
  if (converged) {
    Require(messages.shown.empty());
    Require(within);
  } else if (messages.shown.empty()) {
    // Only the limit ends a run that neither converged nor failed to invert.
    Require(iterations == std::max(1, max_iter));
    Require(!within);
  }
  rtl::ClearFloatErrors();
  return 0;
}
