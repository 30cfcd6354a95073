#include "support/SolverPaths.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "model/NewtonQuadratics.h"
#include "model/Quadratics.h"
#include "model/QuietSolve.h"
#include "numeric/MethodSolve.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/FloatErrors.h"
#include "support/CoreFakes.h"
#include "support/ReferenceNewton.h"

namespace {

// The significand is 63 random bits over 2^63, so at least 0 and below 1, and the exponent runs
// from -16445 to 16383. The result covers subnormals and zero at the low end and stays finite at
// the high end.
long double Extreme(CaseChoices& c) {
  const long double significand = static_cast<long double>(c.Next() >> 1) / 0x1p63L;
  const int exponent = static_cast<int>(c.Below(16383 + 16445 + 1)) - 16445;
  const long double v = std::ldexp(significand, exponent);
  return c.Below(2) ? -v : v;
}

// From -4 to 4. The cast to int comes before the subtraction, since an unsigned 0 - 4 would wrap
// round to a large positive number.
long double Whole(CaseChoices& c) { return static_cast<long double>(static_cast<int>(c.Below(9)) - 4); }

// Tenths and hundredths, as a user types them: no double holds most exactly.
long double Decimal(CaseChoices& c) {
  // k runs from -200 to 200, so 37 becomes 3.7 or 0.37.
  const long double k = static_cast<long double>(static_cast<int>(c.Below(401)) - 200);
  return c.Below(2) ? k / 10 : k / 100;
}

// From 1e4000 to 9e4000 in size: each fits an extended real, but the product of two overflows.
long double Huge(CaseChoices& c) { return (static_cast<long double>(c.Below(9)) + 1) * (c.Below(2) ? 1e4000L : -1e4000L); }

// One zero in four is negative. The results are compared by their bytes, so a path that loses the
// sign of a zero is noticed.
long double Zero(CaseChoices& c) { return c.Below(4) == 0 ? -0.0L : 0.0L; }

// Systems of one style each: coefficients that doubles hold exactly (the
// fast path's cheaper form), decimals, or everything mixed.
long double Coefficient(CaseChoices& c, unsigned style) {
  switch (style) {
    case 0:
      switch (c.Below(6)) {
        case 0:
        case 1: return Zero(c);
        case 2: return Whole(c) / 2;
        default: return Whole(c);
      }
    case 1:
      switch (c.Below(6)) {
        case 0: return Zero(c);
        case 1: return Whole(c);
        default: return Decimal(c);
      }
    default:
      switch (c.Below(10)) {
        case 0:
        case 1: return Zero(c);
        case 2:
        case 3:
        case 4: return Whole(c);
        case 5:
        case 6: return Decimal(c);
        case 7: return Huge(c);
        default: return Extreme(c);
      }
  }
}

long double Start(CaseChoices& c) {
  switch (c.Below(12)) {
    case 0: return 0.0L;
    case 1: return -0.0L;
    // The square, 1e4932, still fits below the largest extended real, about 1.19e4932. A
    // coefficient of 1 therefore passes, and one of 2 overflows.
    case 2: return c.Below(2) ? 1e2466L : -1e2466L;
    case 3: return Decimal(c);
    case 4: return Extreme(c);
    default: return Whole(c);
  }
}

// Limits of 0 and below belong here: the reference tests its limit after each round, so it still
// does one iteration.
int Limit(CaseChoices& c) {
  const unsigned kind = c.Below(20);
  if (kind < 14) return static_cast<int>(c.Below(26)) - 5;   // -5 to 20
  if (kind < 19) return static_cast<int>(c.Below(40)) + 21;  // 21 to 60
  return static_cast<int>(c.Below(140)) + 61;                // 61 to 200
}

// Tolerance 0 asks for residuals of exactly zero, and -1 can never be met, so such a solve runs to
// its limit unless something else ends it. DrawSolverCase picks with Below(5), which has to match
// the number of entries.
constexpr long double kTolerances[] = {1e-4L, 0.0L, -1.0L, 1e-30L, 1e4000L};

long double Signed(CaseChoices& c, long double v) { return c.Below(2) ? -v : v; }

// In [1, 2): with the 53 significant bits of a double, or the 64 of an
// extended real.
long double DoubleSignificand(CaseChoices& c) { return 1 + static_cast<long double>(c.Next() >> 12) / 0x1p52L; }
long double ExtendedSignificand(CaseChoices& c) {
  return static_cast<long double>(c.Next() | (std::uint64_t{1} << 63)) / 0x1p63L;
}

// Doubles at the ends of their range, which the fast path takes as doubles:
// the top binade (twice one is no double), the one below it, the lowest
// normal one, and 2^512 and above, whose squares no double holds.
long double DoubleEdge(CaseChoices& c) {
  switch (c.Below(7)) {
    case 0: return Signed(c, DoubleSignificand(c) * 0x1p1023L);
    case 1: return Signed(c, DoubleSignificand(c) * 0x1p1022L);
    case 2: return Signed(c, DoubleSignificand(c) * 0x1p-1022L);
    case 3: return Signed(c, DoubleSignificand(c) * 0x1p512L);
    case 4: return Signed(c, DBL_MAX);
    case 5: return Signed(c, 0x1p1023L);
    default: return Signed(c, DBL_MIN);
  }
}

// Just beyond what a double holds, which the fast path must not take as one:
// the binade above the top, the subnormal doubles, and one significant bit
// more than a double has, at either end of its range.
long double BeyondDouble(CaseChoices& c) {
  switch (c.Below(6)) {
    case 0: return Signed(c, DoubleSignificand(c) * 0x1p1024L);
    case 1: return Signed(c, static_cast<long double>((c.Next() >> 12) | 1) * 0x1p-1074L);
    case 2: return Signed(c, (DoubleSignificand(c) + 0x1p-53L) * 0x1p1023L);
    case 3: return Signed(c, (DoubleSignificand(c) + 0x1p-53L) * 0x1p-1022L);
    case 4: return Signed(c, 0x1p1024L);
    default: return Signed(c, 0x1p-1023L);
  }
}

// The ends of the extended range: the top binade, whose double overflows;
// 2^8192 and above, whose square overflows; the subnormals.
long double ExtendedEdge(CaseChoices& c) {
  switch (c.Below(5)) {
    case 0: return Signed(c, ExtendedSignificand(c) * 0x1p16383L);
    case 1: return Signed(c, LDBL_MAX);
    case 2: return Signed(c, ExtendedSignificand(c) * 0x1p8192L);
    case 3: return Signed(c, static_cast<long double>(c.Next() >> 1) * 0x1p-16445L);
    default: return Signed(c, 0x1p-16445L);
  }
}

// What keeps a system of edge values a system: zeros and small whole and
// half numbers, all doubles.
long double Plain(CaseChoices& c) {
  switch (c.Below(4)) {
    case 0: return Zero(c);
    case 1: return Whole(c) / 2;
    default: return Whole(c);
  }
}

// Systems of one style each: doubles at the edges of their range; the same
// with one coefficient just beyond what a double holds; or every edge mixed.
long double EdgeCoefficient(CaseChoices& c, unsigned style) {
  if (style < 2) return c.Below(3) == 0 ? DoubleEdge(c) : Plain(c);
  switch (c.Below(8)) {
    case 0:
    case 1:
    case 2: return Plain(c);
    case 3: return Decimal(c);
    case 4:
    case 5: return DoubleEdge(c);
    case 6: return BeyondDouble(c);
    default: return ExtendedEdge(c);
  }
}

long double EdgeStart(CaseChoices& c) {
  switch (c.Below(8)) {
    case 0: return Zero(c);
    case 1: return DoubleEdge(c);
    case 2: return BeyondDouble(c);
    case 3: return ExtendedEdge(c);
    default: return Whole(c);
  }
}

long double Damping(CaseChoices& c) {
  switch (c.Below(10)) {
    case 0:
    case 1: return 1;
    case 2: return 0.5L;
    case 3: return 0x1p-64L;
    case 4:
      switch (c.Below(4)) {
        case 0: return 0;
        case 1: return -0.5L;
        case 2: return 2;
        default: return std::nanl("");
      }
    default: return static_cast<long double>((c.Next() >> 11) + 1) / 0x1p53L;
  }
}

// The coefficients and starts row by row from the two sources, then (with
// cross terms) the cross coefficients of the pairs in use, then the limit,
// the tolerance, the ways of calling and the method.
template <class CoefficientSource, class StartSource>
SolverCase DrawCase(CaseChoices& choices, int n, const CoefficientSource& coefficient, const StartSource& start,
                    bool cross = false) {
  SolverCase c;
  c.n = n;
  for (int i = 0; i < c.n; ++i) {
    for (int j = 0; j < c.n; ++j) {
      c.quad[i][j] = coefficient();
      c.lin[i][j] = coefficient();
    }
    c.cons[i] = coefficient();
    c.start[i] = start();
  }
  if (cross)
    for (int i = 0; i < c.n; ++i)
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(c.n, p)) c.cross[i][p] = coefficient();
  c.maxIter = Limit(choices);
  c.tol = kTolerances[choices.Below(5)];
  c.traced = choices.Below(100) == 0;
  c.withControl = choices.Below(4) == 0;
  c.raiseBefore = choices.Below(10) == 0 ? choices.Below(3) + 1 : 0;
  c.method.kind = static_cast<MethodKind>(choices.Below(4));
  c.method.lambda = Damping(choices);
  return c;
}

// Flags that someone else left raised: of the x87 unit, of the SSE unit.
void RaiseBefore(unsigned which) {
  // The volatile operands keep the arithmetic at run time, where it raises the flags; folded by
  // the compiler it would raise none.
  if (which & 1) {
    volatile long double big = 1e4000L, zero = 0.0L;
    volatile long double overflow = big * big;
    volatile long double invalid = zero / zero;
    (void)overflow;
    (void)invalid;
  }
  if (which & 2) {
    volatile double big = 1e300, zero = 0.0;
    volatile double overflow = big * big;
    volatile double divide = big / zero;
    (void)overflow;
    (void)divide;
  }
}

void LoadModel(const SolverCase& c) {
  ClearModel();
  NbrVars = c.n;
  for (int i = 1; i <= kMaxVars; ++i) {
    // What lies beyond the system's size is never read: fill it with values
    // that would change any result they reached.
    long double row[kCoeffColumns];
    for (int k = 0; k < kCoeffColumns; ++k) row[k] = 7.25L + k;
    long double cross[kCrossPairs];
    for (int p = 0; p < kCrossPairs; ++p) cross[p] = 3.5L + p;
    if (i <= c.n) {
      for (int j = 1; j <= c.n; ++j) {
        row[2 * j - 2] = c.quad[i - 1][j - 1];
        row[2 * j - 1] = c.lin[i - 1][j - 1];
      }
      row[kCoeffColumns - 1] = c.cons[i - 1];
      for (int p = 0; p < kCrossPairs; ++p)
        if (CrossPairUsed(c.n, p)) cross[p] = c.cross[i - 1][p];
    }
    SetModelRow(i, row);
    SetModelCrossRow(i, cross);
  }
}

// Entries of X beyond N, which no path may touch.
constexpr long double kBeyond = 99.5L;

TVector StartVector(const SolverCase& c) {
  TVector x;
  for (int i = 1; i <= kMaxDim; ++i) x[i] = i <= c.n ? c.start[i - 1] : kBeyond;
  return x;
}

// What a path of the program made of a case, in the reference's terms.
struct PathOutcome {
  bool raised = false;
  std::string error;
  bool solved = false;
  int iterations = 0;
  TVector x;
  std::vector<std::string> trace;
  std::vector<std::string> messages;
  bool flagsLeft = false;  // an error flag still raised after a return
};

// Stands for a count that was never written. RunProgram starts from it, and Compare expects it
// back when a path throws.
constexpr int kUnset = -123456;

// NewtonMulti with EvalQuadratics, or Solve's own paths: the fast untraced
// solve, and NewtonMulti traced on the snapshot it takes; with or without a
// control.
PathOutcome RunProgram(const SolverCase& c, bool solves, bool traced, SolveControl* control) {
  PathOutcome out;
  RecordedMessages messages;
  RecordedLines trace;
  out.x = StartVector(c);
  const QuadraticSnapshot snapshot = TakeSnapshot(c.n);
  const ThreadSnapshot evaluated(snapshot);
  int iterations = kUnset;
  // Raised only after the snapshot is taken, so that the flags are there for the solve itself to
  // meet.
  RaiseBefore(c.raiseBefore);
  try {
    rtl::LineList* box = traced ? &trace : nullptr;
    // Only the untraced solve takes the fast path. The other three combinations go through
    // NewtonMulti and differ in the evaluator and the trace box.
    if (solves && !traced)
      out.solved = NewtonQuadratics(snapshot, c.maxIter, out.x, c.tol, iterations, control);
    else
      out.solved = NewtonMulti(c.n, c.maxIter, out.x, c.tol, iterations, box,
                               solves ? EvalThreadSnapshot : EvalQuadratics, control);
    // Read inside the try, so flags are judged only after a normal return; after a throw flagsLeft
    // stays false.
    out.flagsLeft = rtl::FloatErrorPending();
  } catch (const rtl::FloatError& error) {
    out.raised = true;
    out.error = error.what();
  }
  // Keeps this run's flags from reaching the next path.
  rtl::ClearFloatErrors();
  out.iterations = iterations;
  out.trace = trace.lines;
  out.messages = messages.shown;
  return out;
}

// What a quiet solve's result and the flags it left say, right after it,
// and a note of any message it showed (it must show none).
void TakeQuietResult(const QuietResult& result, const RecordedMessages& messages, PathOutcome& out) {
  out.flagsLeft = rtl::FloatErrorPending();
  rtl::ClearFloatErrors();
  out.x = result.X;
  out.iterations = result.iterations;
  out.solved = result.outcome == SolveOutcome::Solved;
  out.raised = result.outcome == SolveOutcome::FloatError;
  out.error = rtl::FloatErrorText(result.error);
  if (!messages.shown.empty()) out.messages.emplace_back("(a message was shown)");
}

// The quiet solve on the snapshot, or on the snapshot prepared (before the
// flags are raised, as a map prepares once for many solves).
PathOutcome RunQuiet(const SolverCase& c, bool prepared, SolveControl* control) {
  PathOutcome out;
  RecordedMessages messages;
  const QuadraticSnapshot snapshot = TakeSnapshot(c.n);
  const PreparedSnapshot ready = PrepareSnapshot(snapshot);
  RaiseBefore(c.raiseBefore);
  const QuietResult result = prepared ? QuietSolve(ready, StartVector(c), c.maxIter, c.tol, control)
                                      : QuietSolve(snapshot, StartVector(c), c.maxIter, c.tol, control);
  TakeQuietResult(result, messages, out);
  // The quiet solve shows nothing; its outcome says what the box would have.
  if (result.outcome == SolveOutcome::Singular) out.messages.emplace_back(kJacobianFailedText);
  if (result.outcome == SolveOutcome::Stopped) out.messages.emplace_back("(stopped)");
  return out;
}

// The ten bytes of an extended real, highest first: sign and exponent, a point, then the
// significand. 1.0 reads 3fff.8000000000000000.
std::string Bytes(long double v) {
  unsigned char b[10];
  std::memcpy(b, &v, sizeof b);
  char text[32];
  std::snprintf(text, sizeof text, "%02x%02x.%02x%02x%02x%02x%02x%02x%02x%02x", b[9], b[8], b[7], b[6], b[5], b[4],
                b[3], b[2], b[1], b[0]);
  return text;
}

// Ten bytes, not sizeof: the rest of a long double is padding with no defined content. Unlike ==,
// this tells -0 from 0 and finds a NaN equal to the same NaN.
bool SameBytes(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Holds the reference outcome by reference, so that outcome must outlive it.
struct Expectation {
  const ReferenceOutcome& ref;
  int n;
  bool iterationsOnError;  // the path reports the iteration of an error
  bool compareTrace;
};

std::string Compare(const char* path, const Expectation& e, const PathOutcome& got) {
  std::string diff;
  auto note = [&](const std::string& what) { diff += std::string(path) + ": " + what + "\n"; };
  const ReferenceOutcome& ref = e.ref;
  if (got.raised != ref.raised || got.error != ref.error)
    note("error \"" + got.error + "\", expected \"" + ref.error + "\"");
  if (!ref.raised && got.solved != ref.solved) note(std::string("result ") + (got.solved ? "true" : "false"));
  // If the reference raised an error in iteration 3, the quiet paths must report 3 and the
  // throwing ones must leave kUnset. Without an error all must give the reference's count.
  const int expectedIterations = ref.raised ? (e.iterationsOnError ? ref.iterations : kUnset) : ref.iterations;
  if (got.iterations != expectedIterations)
    note("iterations " + std::to_string(got.iterations) + ", expected " + std::to_string(expectedIterations));
  for (int i = 1; i <= kMaxDim; ++i) {
    const long double expected = i <= e.n ? ref.x[i] : kBeyond;
    if (!SameBytes(got.x[i], expected))
      note("X[" + std::to_string(i) + "] " + Bytes(got.x[i]) + ", expected " + Bytes(expected));
  }
  // The texts are compared but only the counts are printed, so "1 message(s), expected 1" means
  // that the texts differ.
  if (got.messages != ref.messages)
    note(std::to_string(got.messages.size()) + " message(s), expected " + std::to_string(ref.messages.size()));
  if (e.compareTrace && got.trace != ref.trace) {
    std::size_t at = 0;
    while (at < got.trace.size() && at < ref.trace.size() && got.trace[at] == ref.trace[at]) ++at;
    note("trace differs at line " + std::to_string(at + 1) + " of " + std::to_string(ref.trace.size()));
  }
  if (got.flagsLeft) note("an error flag left raised");
  return diff;
}

// An iteration counts once begun, so the one that raised an error is included. Nothing here asks
// for a stop, so the control must not say there was one.
std::string CheckControl(const char* path, const ReferenceOutcome& ref, const SolveControl& control) {
  std::string diff;
  const int begun = control.begun.load();
  if (begun != ref.iterations)
    diff += std::string(path) + ": control counts " + std::to_string(begun) + " iterations begun, expected " +
            std::to_string(ref.iterations) + "\n";
  if (control.stopped) diff += std::string(path) + ": stopped without a request\n";
  return diff;
}

// The case's method by its fast path (on the prepared snapshot, as a map
// solves), by its general path, or by the command line's solver.
enum class MethodPath { Fast, General, Multi };

// With `asNewton` the messages are those the quiet solve stands for;
// otherwise the outcome itself, which the general path's must match.
PathOutcome RunMethod(const SolverCase& c, MethodPath path, SolveControl* control, bool asNewton = false) {
  PathOutcome out;
  RecordedMessages messages;
  const QuadraticSnapshot snapshot = TakeSnapshot(c.n);
  const PreparedSnapshot ready = PrepareSnapshot(snapshot);
  RaiseBefore(c.raiseBefore);
  QuietResult result;
  switch (path) {
    case MethodPath::Fast: result = QuietSolve(ready, c.method, StartVector(c), c.maxIter, c.tol, control); break;
    case MethodPath::General:
      result = GeneralQuietSolve(snapshot, c.method, StartVector(c), c.maxIter, c.tol, control);
      break;
    case MethodPath::Multi: {
      const ThreadSnapshot evaluated(snapshot);
      result.X = StartVector(c);
      NewtonRun run;
      try {
        MethodMulti(c.n, c.maxIter, result.X, c.tol, c.method, nullptr, EvalThreadSnapshot, ResidualsThreadSnapshot,
                    run, control);
      } catch (const rtl::FloatError& error) {
        run.outcome = SolveOutcome::FloatError;
        result.error = rtl::FloatErrorKindOf(error);
      }
      result.outcome = run.outcome;
      result.iterations = run.iterations;
      break;
    }
  }
  TakeQuietResult(result, messages, out);
  if (!asNewton)
    out.messages.emplace_back(std::to_string(static_cast<int>(result.outcome)));
  else if (result.outcome == SolveOutcome::Singular)
    out.messages.emplace_back(kJacobianFailedText);
  return out;
}

// The method's paths against its general one.
std::string CompareMethodPaths(const SolverCase& c, const ReferenceOutcome& ref) {
  const PathOutcome general = RunMethod(c, MethodPath::General, nullptr);
  ReferenceOutcome plain;
  plain.raised = general.raised;
  plain.error = general.error;
  plain.solved = general.solved;
  plain.iterations = general.iterations;
  for (int i = 1; i <= c.n; ++i) plain.x[i] = general.x[i];
  plain.messages = general.messages;
  const Expectation expected{plain, c.n, true, false};
  std::string diff;
  if (general.flagsLeft) diff += "general method: an error flag left raised\n";
  diff += Compare("fast method", expected, RunMethod(c, MethodPath::Fast, nullptr));
  diff += Compare("method solve", expected, RunMethod(c, MethodPath::Multi, nullptr));
  if (c.withControl) {
    SolveControl control;
    diff += Compare("fast method with a control", expected, RunMethod(c, MethodPath::Fast, &control));
    diff += CheckControl("fast method with a control", plain, control);
  }
  if (c.method.kind == MethodKind::Damped && c.method.lambda == 1) {
    const Expectation newton{ref, c.n, true, false};
    diff += Compare("damped Newton at lambda 1", newton, RunMethod(c, MethodPath::Fast, nullptr, true));
    diff += Compare("damped Newton at lambda 1, general", newton, RunMethod(c, MethodPath::General, nullptr, true));
  }
  return diff;
}

}  // namespace

SolverCase DrawSolverCase(CaseChoices& choices) {
  const int n = static_cast<int>(choices.Below(4)) + 1;
  const unsigned style = choices.Below(3);
  return DrawCase(
      choices, n, [&] { return Coefficient(choices, style); }, [&] { return Start(choices); });
}

namespace {

SolverCase DrawEdgeCase(CaseChoices& choices, int n, bool cross) {
  const unsigned style = choices.Below(3);
  // In the second style, the one coefficient that no double holds.
  const unsigned pairs = cross ? static_cast<unsigned>(n * (n - 1) / 2) : 0;
  const unsigned beyond = choices.Below(static_cast<unsigned>(2 * n * n + n) + n * pairs);
  unsigned drawn = 0;
  return DrawCase(
      choices, n,
      [&] { return style == 1 && drawn++ == beyond ? BeyondDouble(choices) : EdgeCoefficient(choices, style); },
      [&] { return EdgeStart(choices); }, cross);
}

}  // namespace

SolverCase DrawEdgeSolverCase(CaseChoices& choices) {
  const int n = static_cast<int>(choices.Below(4)) + 1;
  return DrawEdgeCase(choices, n, false);
}

SolverCase DrawCrossSolverCase(CaseChoices& choices) {
  const int n = static_cast<int>(choices.Below(3)) + 2;
  const unsigned style = choices.Below(3);
  return DrawCase(
      choices, n, [&] { return Coefficient(choices, style); }, [&] { return Start(choices); }, true);
}

SolverCase DrawEdgeCrossSolverCase(CaseChoices& choices) {
  const int n = static_cast<int>(choices.Below(3)) + 2;
  return DrawEdgeCase(choices, n, true);
}

SolverCase DrawHalvingSolverCase(CaseChoices& choices) {
  const int n = static_cast<int>(choices.Below(4)) + 1;
  const bool cross = n > 1 && choices.Below(2) == 0;
  // Most at scale 1; the others about the ends of the range where the fast
  // search rules trials out (coefficients summing to 2^-400, points and
  // steps to 2^400, terms to 2^500).
  static constexpr int kCoefficientScales[] = {0, 0, 0, 0, -1, 1, -398, -400, -402, 100, 200};
  static constexpr int kStartScales[] = {0, 0, 0, 0, 0, 1, 190, 200, 249, 250, 251, 399, 401};
  const int coefficientScale = kCoefficientScales[choices.Below(std::size(kCoefficientScales))];
  const int startScale = kStartScales[choices.Below(std::size(kStartScales))];
  SolverCase c = DrawCase(
      choices, n, [&] { return std::ldexp(Plain(choices), coefficientScale); },
      [&] {
        const long double near = (static_cast<int>(choices.Below(5)) - 2) / 2.0L;
        const long double hair = Signed(choices, std::ldexp(1.0L, -static_cast<int>(choices.Below(64))));
        return std::ldexp(near + hair, startScale);
      },
      cross);
  c.method = {MethodKind::LineSearch};
  return c;
}

std::string CompareSolverPaths(const SolverCase& c) {
  ReferenceSystem system;
  system.n = c.n;
  long double start[5] = {};
  for (int i = 1; i <= c.n; ++i) {
    for (int j = 1; j <= c.n; ++j) {
      system.quad[i][j] = c.quad[i - 1][j - 1];
      system.lin[i][j] = c.lin[i - 1][j - 1];
    }
    system.cons[i] = c.cons[i - 1];
    for (int p = 0; p < kCrossPairs; ++p)
      system.cross[i][CrossPairFirst(p) + 1][CrossPairSecond(p) + 1] = c.cross[i - 1][p];
    start[i] = c.start[i - 1];
  }
  const ReferenceOutcome ref = ReferenceSolve(system, start, c.maxIter, c.tol, c.traced);

  LoadModel(c);
  const Expectation program{ref, c.n, false, false};
  const Expectation traced{ref, c.n, false, true};
  const Expectation quiet{ref, c.n, true, false};
  std::string diff;
  diff += Compare("NewtonMulti", program, RunProgram(c, false, false, nullptr));
  diff += Compare("fast solve", program, RunProgram(c, true, false, nullptr));
  diff += Compare("quiet solve", quiet, RunQuiet(c, false, nullptr));
  diff += Compare("prepared quiet solve", quiet, RunQuiet(c, true, nullptr));
  if (c.traced) {
    diff += Compare("NewtonMulti traced", traced, RunProgram(c, false, true, nullptr));
    diff += Compare("Solve's traced solve", traced, RunProgram(c, true, true, nullptr));
  }
  if (c.withControl) {
    SolveControl fastControl;
    diff += Compare("fast solve with a control", program, RunProgram(c, true, false, &fastControl));
    diff += CheckControl("fast solve with a control", ref, fastControl);
    SolveControl quietControl;
    diff += Compare("quiet solve with a control", quiet, RunQuiet(c, false, &quietControl));
    diff += CheckControl("quiet solve with a control", ref, quietControl);
    SolveControl preparedControl;
    diff += Compare("prepared quiet solve with a control", quiet, RunQuiet(c, true, &preparedControl));
    diff += CheckControl("prepared quiet solve with a control", ref, preparedControl);
  }
  if (c.method.kind != MethodKind::Newton) diff += CompareMethodPaths(c, ref);
  return diff;
}

std::string DescribeSolverCase(const SolverCase& c) {
  std::string text = "N = " + std::to_string(c.n) + ", MaxIter = " + std::to_string(c.maxIter) + ", Tol = " +
                     std::to_string(static_cast<double>(c.tol)) + " (" + Bytes(c.tol) + ")" +
                     (c.traced ? ", traced" : "") + (c.withControl ? ", with a control" : "") + ", flags raised before: " + std::to_string(c.raiseBefore) +
                     ", method " + MethodName(c.method.kind) + " lambda " + Bytes(c.method.lambda) + "\n";
  char value[64];
  for (int i = 0; i < c.n; ++i) {
    text += "  row " + std::to_string(i + 1) + ":";
    for (int j = 0; j < c.n; ++j) {
      std::snprintf(value, sizeof value, " %.21Lg %.21Lg", c.quad[i][j], c.lin[i][j]);
      text += value;
    }
    std::snprintf(value, sizeof value, " | %.21Lg", c.cons[i]);
    text += value;
    for (int p = 0; p < kCrossPairs; ++p)
      if (CrossPairUsed(c.n, p) && c.cross[i][p] != 0) {
        std::snprintf(value, sizeof value, " %s %.21Lg", kCrossPairNames[p], c.cross[i][p]);
        text += value;
      }
    text += "\n";
  }
  text += "  start:";
  for (int i = 0; i < c.n; ++i) {
    std::snprintf(value, sizeof value, " %.21Lg", c.start[i]);
    text += value;
  }
  return text + "\n";
}
