#include "numeric/MethodSolve.h"

#include <cassert>
#include <string>

#include "numeric/MethodsGeneral.h"
#include "numeric/NewtonCore.h"
#include "numeric/TraceTitles.h"
#include "numeric/TraceWriter.h"
#include "rtl/NumberText.h"

namespace {

using trace_lines::Tracer;
using trace_lines::TraceWriter;

constexpr std::string_view kDampingTitle = "Damping factor lambda";

// The trace of NewtonMulti with each method's own numbers, in its style: a
// title line, then the values.
class MethodTraceWriter : public TraceWriter {
 public:
  MethodTraceWriter(const Tracer& trace, int n, SolveControl* control, MethodKind kind)
      : TraceWriter(trace, n, control, ExtraLines(kind, n)) {}

  static std::int64_t ExtraLines(MethodKind kind, int n) {
    switch (kind) {
      case MethodKind::Newton: return 0;
      case MethodKind::Damped:
      case MethodKind::LineSearch: return 2;
      case MethodKind::Broyden: return 1 + n;
    }
    return 0;
  }

  // Broyden evaluates the Jacobian in its first iteration alone.
  template <class M>
  void Evaluated(const M& m) {
    if constexpr (requires { m.EvaluatesJacobian(); }) {
      rtl::CheckFloatErrors();
      trace_.Vector(trace_lines::kResidualsTitle, m.F());
      if (m.EvaluatesJacobian()) trace_.Matrix(trace_lines::kJacobianTitle, m.J());
      rtl::ClearFloatErrors();
    } else {
      TraceWriter::Evaluated(m);
    }
  }

  template <class M>
  void Stepped(const M& m) {
    if constexpr (requires { m.B(); }) {
      trace_.Matrix(kBroydenMatrixTitle, m.B());
      trace_.Matrix(trace_lines::kBroydenInverseTitle, m.Jinv());
      trace_.Vector(trace_lines::kBroydenStepTitle, m.dX());
      rtl::ClearFloatErrors();
    } else {
      TraceWriter::Stepped(m);
    }
  }

  template <class M>
  void Moved(const M& m) {
    if constexpr (requires { m.Halvings(); }) {
      if (m.Halvings() < 0) {
        trace_.Line("Line search failed: no step factor lowered the residuals enough in " +
                    std::to_string(kMostHalvings) + " halvings");
      } else {
        trace_.Line("Line search: step factor lambda after " + std::to_string(m.Halvings()) + " halvings");
        trace_.Value(m.Lambda());
      }
    } else if constexpr (requires { m.Lambda(); }) {
      trace_.Line(kDampingTitle);
      trace_.Value(m.Lambda());
    }
    rtl::ClearFloatErrors();
  }

};

template <class Method>
void Run(Method& method, int MaxIter, long double Tol, rtl::LineList* Trace, int n, MethodKind kind,
         SolveControl* Control, NewtonRun& run) {
  trace_lines::RunObserved<MethodTraceWriter>(method, MaxIter, Tol, Trace, n, Control, run, kind);
}

}  // namespace

void MethodMulti(int N, int MaxIter, TVector& X, long double Tol, const SolveMethod& Method, rtl::LineList* Trace,
                 TEvalProc Eval, TResidualsProc Residuals, NewtonRun& Run, SolveControl* Control) {
  assert(N <= kMaxDim);
  const int n = N < 0 ? 0 : N;
  switch (Method.kind) {
    case MethodKind::Newton: {
      GeneralNewton<TEvalProc> method(N, X, Eval);
      return ::Run(method, MaxIter, Tol, Trace, n, Method.kind, Control, Run);
    }
    case MethodKind::Damped: {
      GeneralDamped<TEvalProc> method(N, X, Eval, Method.lambda);
      return ::Run(method, MaxIter, Tol, Trace, n, Method.kind, Control, Run);
    }
    case MethodKind::LineSearch: {
      GeneralLineSearch<TEvalProc, TResidualsProc> method(N, X, Eval, Residuals);
      return ::Run(method, MaxIter, Tol, Trace, n, Method.kind, Control, Run);
    }
    case MethodKind::Broyden: {
      GeneralBroyden<TEvalProc, TResidualsProc> method(N, X, Eval, Residuals);
      return ::Run(method, MaxIter, Tol, Trace, n, Method.kind, Control, Run);
    }
  }
}
