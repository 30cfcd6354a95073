#pragma once
// The trace of the iteration core: the lines of the traced NewtonMulti, and
// the observer that writes them, for NewtonMulti and the other methods'
// traced solves alike. Only the numeric core's own solvers include it.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "numeric/NewtonCore.h"
#include "numeric/TraceTitles.h"
#include "numeric/UMatrix.h"
#include "rtl/FloatErrors.h"
#include "rtl/LineList.h"
#include "rtl/NumberText.h"

namespace trace_lines {

constexpr int kTraceFieldMax = rtl::kMaxFixedText + 8;

// The lines of one whole traced iteration: heading, point, residuals,
// Jacobian, inverse and step.
constexpr std::int64_t IterationLines(int n) { return 3 + 2 + 2 + (1 + n) + (1 + n) + 2; }

// Text is built only when there is a trace box, and then in a stack buffer:
// the trace of a long run is hundreds of thousands of lines.
class Tracer {
 public:
  Tracer(rtl::LineList* box, int n) : box_(box), n_(n) {}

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

  // One value, in the form of every other.
  void Value(long double v) const {
    char buf[kTraceFieldMax];
    const int len = rtl::FormatTraceTo(buf, v);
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

// The trace as an observer of the iteration core, with the stop request and
// the line cap when the solve has a control. Its values are written only
// once the flags are checked, so that no infinity or NaN is ever written
// out, and what its own formatting raises is lowered again.
class TraceWriter : public NewtonObserver {
 public:
  static constexpr bool kReadsInverse = true;

  // `extraLines`: the most lines a method adds to an iteration's.
  TraceWriter(const Tracer& trace, int n, SolveControl* control, std::int64_t extraLines = 0)
      : trace_(trace), n_(n), control_(control), lines_(IterationLines(n) + extraLines) {}

  bool Begin(int k) {
    if (control_ == nullptr) return true;
    StopWatch watch(*control_);
    if (watch.StopRequested()) return false;
    if ((k + 1) * lines_ > control_->traceLineLimit) {
      control_->traceFull = true;
      return false;
    }
    watch.Publish(k);
    return true;
  }

  template <class M>
  void TrialPoint(int k, const M& m) {
    trace_.Heading(k);
    trace_.Vector(kTrialTitle, m.X());
    rtl::ClearFloatErrors();
  }

  template <class M>
  void Evaluated(const M& m) {
    rtl::CheckFloatErrors();
    trace_.Vector(kResidualsTitle, m.F());
    trace_.Matrix(kJacobianTitle, m.J());
    rtl::ClearFloatErrors();
  }

  // X moves only once the inverse and the step have been written out.
  template <class M>
  void Stepped(const M& m) {
    trace_.Matrix(kInverseTitle, m.Jinv());
    trace_.Vector(kStepTitle, m.dX());
    rtl::ClearFloatErrors();
  }

 protected:
  const Tracer& trace_;
  int n_;
  SolveControl* control_;
  std::int64_t lines_;
};

// A run of the general path with the one observer its caller asked for: the
// trace's writer (of type Writer, made from the tracer, the size, the control
// and `extra`), the stop request alone, or none.
template <class Writer = TraceWriter, class Method, class... Extra>
void RunObserved(Method& method, int maxIter, long double tol, rtl::LineList* lines, int n, SolveControl* control,
                 NewtonRun& run, Extra... extra) {
  if (lines != nullptr) {
    const Tracer trace(lines, n);
    Writer writer(trace, n, control, extra...);
    RunNewton(method, maxIter, tol, writer, run);
  } else if (control != nullptr) {
    StopWatch watch(*control);
    RunNewton(method, maxIter, tol, watch, run);
  } else {
    NewtonObserver none;
    RunNewton(method, maxIter, tol, none, run);
  }
}

}  // namespace trace_lines
