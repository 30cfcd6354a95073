#include "numeric/UNewtonMulti.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "numeric/NewtonStep.h"
#include "rtl/FloatErrors.h"
#include "rtl/Messages.h"
#include "rtl/NumberText.h"

namespace {

constexpr std::string_view kIterationRule = "--------------";
constexpr std::string_view kTrialTitle = "Current trial X,Y";
constexpr std::string_view kResidualsTitle = "Residuals";
constexpr std::string_view kJacobianTitle =
    "Jacobian Matrix (Function partial derivatives with respect to each variable)";
constexpr std::string_view kInverseTitle = "Inverse Jacobian Matrix";
constexpr std::string_view kStepTitle =
    "Change in variable values after multiplying Residuals by inverse Jacobian";

constexpr int kTraceFieldMax = rtl::kMaxFixedText + 8;

// The lines of one whole traced iteration: heading, point, residuals,
// Jacobian, inverse and step.
constexpr std::int64_t IterationLines(int n) { return 3 + 2 + 2 + (1 + n) + (1 + n) + 2; }

// Text is built only when there is a trace box, and then in a stack buffer:
// the trace of a long run is hundreds of thousands of lines.
class Tracer {
 public:
  Tracer(rtl::LineList* box, int n) : box_(box), n_(n) {}

  explicit operator bool() const { return box_ != nullptr; }

  void Line(std::string_view text) const { box_->Append(text); }

  void Heading(int k) const {
    char buf[32] = "Iteration ";
    const auto end = std::to_chars(buf + 10, buf + sizeof buf, k).ptr;
    Line("");
    Line(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    Line(kIterationRule);
  }

  void Values(const long double* v) const {
    char buf[kMaxDim * kTraceFieldMax];
    int len = 0;
    for (int m = 0; m < n_; ++m) len += rtl::FormatTraceTo(buf + len, v[m]);
    Line(std::string_view(buf, static_cast<std::size_t>(len)));
  }

  void Vector(std::string_view title, const TVector& v) const {
    Line(title);
    Values(v.e);
  }

  void Matrix(std::string_view title, const TMatrix& m) const {
    Line(title);
    for (int r = 0; r < n_; ++r) Values(m.e[r]);
  }

 private:
  rtl::LineList* box_;
  int n_;
};

}  // namespace

bool NewtonMulti(int N, int MaxIter, TVector& X, long double Tol, int& Iterations,
                 rtl::LineList* Trace, TEvalProc Eval, SolveControl* Control) {
  assert(N <= kMaxDim);
  const int n = N < 0 ? 0 : N;
  const Tracer trace(Trace, n);

  // The evaluator may see what it left alone in F and J, so their leading
  // parts start at zero; nothing beyond N is read or written by anyone. The
  // inverse and the step are only ever read where this call wrote them.
  TVector F{Uninitialized{}};
  TMatrix J{Uninitialized{}};
  for (int i = 0; i < n; ++i) {
    F.e[i] = 0;
    for (int j = 0; j < n; ++j) J.e[i][j] = 0;
  }
  TMatrix Jinv{Uninitialized{}};
  TVector dX{Uninitialized{}};
  bool converged = false;
  int k = 0;

  // With a trace, flags are checked after every phase (the evaluator, the
  // inversion with its step, the update of X), so that no infinity or NaN is
  // ever written out; the step is formed with the inverse, which is traced
  // only after it. Without one nothing is shown in between, and one check
  // after the inversion and its step, before its outcome is acted on, covers
  // the evaluator as well: the flags are sticky and the cause is reported
  // ahead of its echo, so the error is the same, and each check waits for
  // the floating-point unit to drain. X moves only after that check, and by
  // MoveByStep, so that an error leaves in X what the steps before it wrote.
  // Flags raised by anyone else before a phase are not ours to report.
  rtl::ClearFloatErrors();
  do {
    if (Control != nullptr) {
      if (Control->stopRequested.load(std::memory_order_relaxed)) {
        Control->stopped = true;
        break;
      }
      if (trace && (k + 1) * IterationLines(n) > Control->traceLineLimit) {
        Control->traceFull = true;
        break;
      }
      Control->begun.store(k + 1, std::memory_order_relaxed);
    }
    ++k;
    if (trace) {
      trace.Heading(k);
      trace.Vector(kTrialTitle, X);
      rtl::ClearFloatErrors();
    }

    Eval(N, X, F, J);

    if (trace) {
      rtl::CheckFloatErrors();
      trace.Vector(kResidualsTitle, F);
      trace.Matrix(kJacobianTitle, J);
      rtl::ClearFloatErrors();
    }

    // With a trace the inverse and the step are written out, and X moves
    // only once they have been.
    const std::uint8_t code = N < 1 ? kBadSize : InvertAndStep(N, J, F, trace ? &Jinv : nullptr, &dX);
    rtl::CheckFloatErrors();
    if (code != kInverted) {
      rtl::ShowMessage(kJacobianFailedText);
      break;
    }

    if (trace) {
      trace.Matrix(kInverseTitle, Jinv);
      trace.Vector(kStepTitle, dX);
      rtl::ClearFloatErrors();
    }
    MoveByStep(n, X, dX);

    converged = WithinTolerance(n, F, Tol);
  } while (!converged && k < MaxIter);

  Iterations = k;
  return converged;
}
