#include "plane/PlotTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "model/Quadratics.h"
#include "model/SolveReport.h"
#include "numeric/MethodSolve.h"
#include "numeric/MethodSteps.h"
#include "numeric/TraceTitles.h"
#include "plane/BasinMap.h"
#include "plane/Curves.h"
#include "plane/SliceTexts.h"
#include "rtl/FloatErrors.h"
#include "rtl/NumberText.h"

namespace plane {

namespace {

std::string Printed(const char* format, double value) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The general form of a double at six digits, a tie at the seventh rounded
// away from zero as the window's toolkit rounds it (printf rounds it to even).
std::string General6(double value) {
  if (value == 0) return "0";
  const std::string seven = Printed("%.6e", value);
  const bool tie = seven[seven.find('e') - 1] == '5' && std::strtod(seven.c_str(), nullptr) == value;
  return Printed("%.6g", tie ? std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL) : value);
}

// The 18-digit form rounded half away from zero at the sixth digit, as the
// trace rounds, in the trace's scientific form.
std::string Scientific6(long double value) {
  char digits[18];
  int exponent = rtl::DecimalDigits18(value, digits);
  int kept[6];
  for (int k = 0; k < 6; ++k) kept[k] = digits[k] - '0';
  if (digits[6] >= '5') {
    int k = 5;
    for (; k >= 0 && kept[k] == 9; --k) kept[k] = 0;
    if (k < 0) {
      kept[0] = 1;
      ++exponent;
    } else {
      ++kept[k];
    }
  }
  int last = 5;
  while (last > 0 && kept[last] == 0) --last;
  std::string text = value < 0 ? "-" : "";
  text += static_cast<char>('0' + kept[0]);
  if (last > 0) text += '.';
  for (int k = 1; k <= last; ++k) text += static_cast<char>('0' + kept[k]);
  std::string e = std::to_string(std::abs(exponent));
  if (e.size() < 3) e.insert(0, 3 - e.size(), '0');
  return text + "E" + (exponent < 0 ? "-" : "") + e;
}

std::string TraceRow(int n, auto entry) {
  std::string row;
  for (int j = 1; j <= n; ++j) row += rtl::FormatTrace(entry(j));
  return row;
}

std::string Int(long long value) { return std::to_string(value); }

// What the method made of the step: damped Newton's factor, or the line
// search's tries with their phi and the factor it accepted.
void AddMove(std::vector<std::string>& lines, const IterationRecords& r, int k) {
  if (r.method.kind == MethodKind::Damped && r.Moved(k)) {
    lines.push_back("Damping factor lambda");
    lines.push_back(rtl::FormatTrace(r.StepFactor(k)));
  }
  if (r.method.kind != MethodKind::LineSearch || r.Reached(k) != RecordPart::Stepped) return;
  TVector F;
  for (int i = 1; i <= r.N(); ++i) F[i] = r.F(k, i);
  lines.push_back("Line search, phi = |F|^2 / 2:");
  lines.push_back("phi at the trial point = " + ShortNumber(method_steps::Phi(r.N(), F.e)));
  const bool accepted = r.Moved(k) && r.Halvings(k) >= 0;
  for (int t = 0; t < r.TryCount(k); ++t) {
    const LineSearchTry tried = r.Try(k, t);
    const bool taken = accepted && t == r.Halvings(k);
    lines.push_back("lambda " + ShortNumber(tried.lambda) + ": phi " + ShortNumber(tried.phi) +
                    (taken ? "  accepted" : ""));
  }
  if (accepted) {
    lines.push_back("Step factor lambda after " + Int(r.Halvings(k)) + " halvings");
    lines.push_back(rtl::FormatTrace(r.StepFactor(k)));
  } else if (r.Moved(k)) {
    lines.push_back("No factor accepted in " + Int(kMostHalvings) + " halvings");
  }
}

void AddIteration(std::vector<std::string>& lines, const IterationRecords& r,
                  const std::vector<ConvergenceFigure>& figures, int step) {
  const int n = std::max(1, r.N());
  const int k = step - 1;
  lines.push_back("Iteration " + Int(step));
  lines.emplace_back(trace_lines::kTrialTitle);
  lines.push_back(TraceRow(n, [&](int j) { return r.X(k, j); }));
  const bool broyden = r.method.kind == MethodKind::Broyden;
  if (r.Reached(k) != RecordPart::TrialPoint) {
    lines.emplace_back(trace_lines::kResidualsTitle);
    lines.push_back(TraceRow(n, [&](int j) { return r.F(k, j); }));
  }
  if (r.HasMatrix(k)) {
    lines.emplace_back(broyden ? std::string_view(kBroydenMatrixTitle) : trace_lines::kJacobianTitle);
    for (int i = 1; i <= n; ++i) lines.push_back(TraceRow(n, [&](int j) { return r.J(k, i, j); }));
  }
  if (r.Reached(k) == RecordPart::Stepped) {
    lines.emplace_back(broyden ? trace_lines::kBroydenInverseTitle : trace_lines::kInverseTitle);
    for (int i = 1; i <= n; ++i) lines.push_back(TraceRow(n, [&](int j) { return r.Jinv(k, i, j); }));
    lines.emplace_back(broyden ? trace_lines::kBroydenStepTitle : trace_lines::kStepTitle);
    lines.push_back(TraceRow(n, [&](int j) { return r.dX(k, j); }));
  }
  AddMove(lines, r, k);
  if (k < static_cast<int>(figures.size())) {
    const ConvergenceFigure& f = figures[k];
    lines.emplace_back();
    if (f.hasResidual) lines.push_back("max |F_i| = " + ShortNumber(f.residualMax));
    if (f.hasStep) lines.push_back("step length = " + ShortNumber(f.stepLength));
    if (f.hasResidual) lines.push_back(OrderLine(figures, step));
  }
  if (k != r.Count() - 1) return;
  switch (r.outcome) {
    case SolveOutcome::Solved:
      lines.push_back("Solved in " + Int(r.iterations) + " iterations");
      break;
    case SolveOutcome::LimitReached:
      lines.push_back("Limit of " + Int(r.iterations) + " iterations reached");
      break;
    case SolveOutcome::Singular:
      lines.push_back("The Jacobian cannot be inverted");
      break;
    case SolveOutcome::FloatError:
      lines.push_back("A floating-point error ends the solve");
      break;
    case SolveOutcome::LineSearchFailed:
      lines.push_back("The line search accepts no step");
      break;
    case SolveOutcome::BroydenVanished:
      lines.push_back("Broyden's update has a vanishing denominator");
      break;
    case SolveOutcome::Stopped:
      break;
  }
}

void AddEnding(std::vector<std::string>& lines, const IterationRecords& r, long double tolerance) {
  const std::string at = PointText(r.finalX, std::max(1, r.N()), SolutionDecimals(tolerance));
  const std::string count = Int(r.iterations);
  switch (r.outcome) {
    case SolveOutcome::Solved:
      lines.push_back("From the start: solved in " + count + " iterations,");
      lines.push_back("at " + at);
      break;
    case SolveOutcome::LimitReached:
      lines.push_back("From the start: the limit of " + count);
      lines.push_back("iterations runs out, at " + at);
      break;
    case SolveOutcome::Singular:
      lines.push_back("From the start: the Jacobian cannot be");
      lines.push_back("inverted in iteration " + count);
      break;
    case SolveOutcome::FloatError:
      lines.push_back("From the start: a floating-point error");
      lines.push_back("in iteration " + count);
      break;
    case SolveOutcome::LineSearchFailed:
      lines.push_back("From the start: the line search accepts");
      lines.push_back("no step in iteration " + count);
      break;
    case SolveOutcome::BroydenVanished:
      lines.push_back("From the start: Broyden's denominator");
      lines.push_back("vanishes in iteration " + count);
      break;
    case SolveOutcome::Stopped:
      break;
  }
  lines.push_back("Step mode walks the iterations.");
}

// What Solve does from X, in the words of the status line.
std::string FromHere(const PointerCase& c, const TVector& X, const SolveMethod& method) {
  const int limit = BasinLimit(c.maxIter);
  const QuietResult result = method.kind == MethodKind::Newton ? QuietSolve(c.system, X, limit, c.tol)
                                                                : GeneralQuietSolve(c.system, method, X, limit, c.tol);
  const std::string count = Int(result.iterations);
  switch (result.outcome) {
    case SolveOutcome::Solved: {
      const std::optional<TVector> root = PolishEndPoint(c.system, result.X);
      if (!root) return "from here: solved in " + count + " iterations, not near a root";
      const std::vector<TVector> none;
      const std::vector<TVector>& known = c.knownRoots ? *c.knownRoots : none;
      std::size_t k = 0;
      while (k < known.size() && !SameRoot(c.slice.n, known[k], *root, kPolishTolerance)) ++k;
      if (k < known.size()) return "from here: root " + Int(static_cast<long long>(k) + 1) + " in " + count + " iterations";
      return "from here: solved in " + count + " iterations";
    }
    case SolveOutcome::LimitReached:
    case SolveOutcome::Stopped: {
      std::string text = "from here: the limit of " + Int(limit) + " iterations runs out";
      if (c.maxIter > kBasinIterationCap) text += " (the map stops at " + Int(kBasinIterationCap) + ")";
      return text;
    }
    case SolveOutcome::Singular:
      return "from here: singular Jacobian in iteration " + count;
    case SolveOutcome::FloatError:
      return "from here: floating-point error in iteration " + count;
    case SolveOutcome::LineSearchFailed:
      return "from here: line search failed in iteration " + count;
    case SolveOutcome::BroydenVanished:
      return "from here: Broyden denominator vanished in iteration " + count;
  }
  return {};
}

}  // namespace

std::string PointText(const TVector& X, int n, int decimals) {
  std::string text = "(";
  for (int j = 1; j <= n; ++j) {
    if (j > 1) text += ", ";
    text += rtl::FormatPrecision(X[j], decimals);
  }
  return text + ")";
}

std::string ShortNumber(long double value) {
  const long double magnitude = std::fabs(value);
  if (!std::isfinite(value)) return rtl::FormatFixed(value, 3);
  if (magnitude == 0 || (magnitude > 1e-300L && magnitude < 1e300L)) return General6(static_cast<double>(value));
  return Scientific6(value);
}

std::string OrderLine(const std::vector<ConvergenceFigure>& figures, int step) {
  const int k = step - 1, count = static_cast<int>(figures.size());
  const std::string none = "observed order: none, ";
  if (k < 0 || k >= count) return none + "no such iteration";
  if (k == 0) return none + "it needs the iteration before";
  if (k + 1 >= count || !figures[static_cast<std::size_t>(k + 1)].hasResidual)
    return none + "it needs the residuals after";
  const ConvergenceFigure &before = figures[static_cast<std::size_t>(k - 1)], &now = figures[static_cast<std::size_t>(k)],
                          &after = figures[static_cast<std::size_t>(k + 1)];
  if (!before.hasResidual) return none + "it needs the residuals before";
  for (const ConvergenceFigure* f : {&before, &now, &after}) {
    if (!std::isfinite(f->residualMax)) return none + "max |F_i| is not finite";
    if (f->residualMax == 0) return none + "max |F_i| is exactly 0";
  }
  // The ratio of logarithms estimates the order only while the residuals
  // shrink toward a root; growing or stalling residuals give a number that
  // means nothing.
  if (!(now.residualMax < before.residualMax && after.residualMax < now.residualMax))
    return none + "max |F_i| is not shrinking";
  if (!now.hasOrder) return none + "the residuals barely change";
  return "observed order = " + ShortNumber(now.order);
}

std::string StepLabel(const IterationRecords& records, StepView view) {
  if (!view.on) return records.iterations == 1 ? "1 iteration" : Int(records.iterations) + " iterations";
  if (view.step == 0) return "Start";
  return "Iteration " + Int(view.step) + " of " + Int(records.Count());
}

std::vector<std::string> StepPanelLines(const IterationRecords& records,
                                        const std::vector<ConvergenceFigure>& figures, StepView view,
                                        long double tolerance) {
  const IterationRecords& r = records;
  std::vector<std::string> lines;
  if (view.on && view.step >= 1 && view.step <= r.Count()) {
    AddIteration(lines, r, figures, view.step);
  } else if (!view.on && r.N() > 0) {
    AddEnding(lines, r, tolerance);
  } else if (view.on) {
    const int n = std::max(1, r.N());
    lines.push_back("Start");
    lines.emplace_back(trace_lines::kTrialTitle);
    lines.push_back(r.Count() > 0 ? TraceRow(n, [&](int j) { return r.X(0, j); }) : std::string());
  }
  if (r.capped) lines.push_back("(the first " + Int(kRecordCap) + " iterations are recorded)");
  return lines;
}

std::string PointerStatus(const PointerCase& c, double u, double v, const SolveMethod& method) {
  const PlaneSlice& slice = c.slice;
  const int n = slice.n;
  std::string status;
  auto add = [&status](const std::string& part) {
    if (!status.empty()) status += "   ";
    status += part;
  };
  if (n == 1) {
    add("X = " + ShortNumber(u));
  } else {
    add(std::string(1, kVariableLetters[slice.uAxis - 1]) + " = " + ShortNumber(u) + "  " +
        kVariableLetters[std::max(slice.vAxis, 1) - 1] + " = " + ShortNumber(v));
  }
  // The point under the pointer is a point of all the variables.
  if (const std::string fixed = SliceText(slice); !fixed.empty()) status += "  (slice " + fixed + ")";
  const TVector X = SlicePoint(slice, u, v);
  try {
    rtl::ClearFloatErrors();
    TVector F;
    TMatrix J;
    EvaluateSnapshot(c.system, X, F, J);
    // With cross terms det J is no longer bilinear in the slice: the
    // determinant of the evaluator's own J.
    const DetCoefficients det = DetJCoefficients(c.system, slice);
    const long double d = HasCrossTerms(c.system.n, c.system) ? JacobianDeterminant(c.system.n, J)
                          : n == 1 ? det.B * X[1] + det.D
                                   : det.A * X[slice.uAxis] * X[slice.vAxis] + det.B * X[slice.uAxis] +
                                         det.C * X[slice.vAxis] + det.D;
    rtl::CheckFloatErrors();
    for (int i = 1; i <= n; ++i) add("f" + Int(i) + " = " + ShortNumber(F[i]));
    // A click rounds to a short number, which can land exactly on the curve.
    add("det J = " + ShortNumber(d) + (d == 0 ? ", singular here" : ""));
  } catch (const rtl::FloatError& error) {
    add(error.what());
  }
  add(FromHere(c, X, method));
  return status;
}

}  // namespace plane
