#include "support/ReferenceNewton.h"

#include <cfenv>
#include <cmath>
#include <string>
#include <utility>

#include "rtl/NumberText.h"

namespace {

// Below this a pivot counts as zero. An entry of exactly 1e-7 still serves as a pivot on the
// diagonal, but is neither swapped in from below nor eliminated.
constexpr long double kThreshold = 1e-7L;

// Thrown by the operation that raised an error flag.
struct RaisedError {
  const char* text;
};

// The x87 unit's status flags, which <cfenv>'s fetestexcept also reads,
// without the call: this runs after every operation. Every operation here is
// on extended reals, which only that unit computes; an SSE flag raised by a
// path under test but missed here would show as a difference, not hide one.
inline int RaisedFlags() {
  unsigned short status;
  asm volatile("fnstsw %0" : "=am"(status));
  return status & (FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
}

// With several flags up, overflow is reported first, then division by zero, then invalid.
// Underflow and inexact results pass.
void CheckFlags() {
  const int raised = RaisedFlags();
  if (raised & FE_OVERFLOW) throw RaisedError{"Floating point overflow"};
  if (raised & FE_DIVBYZERO) throw RaisedError{"Floating point division by zero"};
  if (raised & FE_INVALID) throw RaisedError{"Invalid floating point operation"};
}

// One operation each, in order: the empty asm statements, which the
// compiler keeps in their order, hand over the operands after the previous
// check and take the result before this one, so no operation can be moved
// across another's check.
inline void Operands(long double& a, long double& b) { asm volatile("" : "+t"(a), "+u"(b)); }
inline long double Made(long double r) {
  asm volatile("" : "+t"(r));
  CheckFlags();
  return r;
}
inline long double Mul(long double a, long double b) {
  Operands(a, b);
  return Made(a * b);
}
inline long double Add(long double a, long double b) {
  Operands(a, b);
  return Made(a + b);
}
inline long double Div(long double a, long double b) {
  Operands(a, b);
  return Made(a / b);
}

using Vector = long double[11];
using Matrix = long double[11][11];

void TraceValues(std::vector<std::string>& trace, int n, const long double* v) {
  std::string line;
  for (int i = 1; i <= n; ++i) line += rtl::FormatTrace(v[i]);
  trace.push_back(line);
}

void TraceVector(ReferenceOutcome& out, bool traced, int n, const char* title, const Vector& v) {
  if (!traced) return;
  out.trace.emplace_back(title);
  TraceValues(out.trace, n, v);
}

void TraceMatrix(ReferenceOutcome& out, bool traced, int n, const char* title, const Matrix& m) {
  if (!traced) return;
  out.trace.emplace_back(title);
  for (int r = 1; r <= n; ++r) TraceValues(out.trace, n, m[r]);
}

// A system has cross terms when one of its cross coefficients is not zero;
// without, it is evaluated as one that cannot have them.
bool HasCross(const ReferenceSystem& s) {
  for (int i = 1; i <= s.n; ++i)
    for (int j = 1; j <= s.n; ++j)
      for (int k = j + 1; k <= s.n; ++k)
        if (s.cross[i][j][k] != 0) return true;
  return false;
}

void Evaluate(const ReferenceSystem& s, const Vector& X, Vector& F, Matrix& J) {
  const int n = s.n;
  const bool cross = HasCross(s);
  for (int i = 1; i <= n; ++i) {
    F[i] = s.cons[i];
    for (int j = 1; j <= n; ++j) {
      const long double square = Mul(Mul(s.quad[i][j], X[j]), X[j]);
      const long double partial = Add(square, F[i]);
      const long double linear = Mul(s.lin[i][j], X[j]);
      F[i] = Add(partial, linear);
    }
    if (cross)
      for (int j = 1; j <= n; ++j)
        for (int k = j + 1; k <= n; ++k) F[i] = Add(F[i], Mul(Mul(s.cross[i][j][k], X[j]), X[k]));
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      J[i][j] = Add(Mul(Mul(s.quad[i][j], 2), X[j]), s.lin[i][j]);
      if (cross)
        for (int k = 1; k <= n; ++k)
          if (k != j) J[i][j] = Add(J[i][j], Mul(k < j ? s.cross[i][k][j] : s.cross[i][j][k], X[k]));
    }
}

void SwapRows(Matrix& m, int a, int b) {
  for (int c = 1; c <= 10; ++c) std::swap(m[a][c], m[b][c]);
}

void DivideRow(int n, long double* row, long double divisor) {
  for (int m = 1; m <= n; ++m) row[m] = Div(row[m], divisor);
}

void AddScaledRow(int n, const long double* source, long double* target, long double factor) {
  for (int m = 1; m <= n; ++m) target[m] = Add(Mul(factor, source[m]), target[m]);
}

// Gauss-Jordan: row steps that turn W into the identity turn Result from the identity into the
// inverse. Returns 0 on success, 1 for n below 1, 2 when no usable pivot is found; Result is then
// left half done.
int InvertMatrix(int n, const Matrix& A, Matrix& Result) {
  if (n < 1) return 1;
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 10; ++c) Result[r][c] = 0;
  for (int k = 1; k <= n; ++k) Result[k][k] = 1;
  if (n == 1) {
    if (std::fabs(A[1][1]) < kThreshold) return 2;
    Result[1][1] = Div(1, A[1][1]);
    return 0;
  }
  Matrix W;
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 10; ++c) W[r][c] = A[r][c];
  for (int i = 1; i <= n; ++i) {
    // Rows are swapped only when the diagonal is too small, and with the first usable row below,
    // not the largest. Another choice would round differently and change the last bits.
    if (std::fabs(W[i][i]) < kThreshold) {
      int error = 2;
      for (int k = i + 1; k <= n; ++k) {
        if (std::fabs(W[k][i]) > kThreshold) {
          SwapRows(W, i, k);
          SwapRows(Result, i, k);
          error = 0;
          break;
        }
      }
      if (error != 0) return error;
    }
    // Copied, because dividing W's row sets W[i][i] to 1 before Result's row is divided.
    const long double p = W[i][i];
    DivideRow(n, W[i], p);
    DivideRow(n, Result[i], p);
    for (int j = 1; j <= n; ++j) {
      if (j == i || !(std::fabs(W[j][i]) > kThreshold)) continue;
      const long double f = Div(-W[j][i], W[i][i]);
      AddScaledRow(n, W[i], W[j], f);
      AddScaledRow(n, Result[i], Result[j], f);
    }
  }
  return 0;
}

}  // namespace

ReferenceOutcome ReferenceSolve(const ReferenceSystem& s, const long double (&start)[5], int maxIter,
                                long double tol, bool traced) {
  ReferenceOutcome out;
  const int n = s.n;
  Vector X = {}, F = {}, NegF = {}, dX = {};
  Matrix J = {}, Jinv = {};
  for (int i = 1; i <= n; ++i) X[i] = start[i];
  std::feclearexcept(FE_ALL_EXCEPT);

  bool converged = false;
  int k = 0;
  try {
    do {
      ++k;
      if (traced) {
        out.trace.emplace_back("");
        out.trace.push_back("Iteration " + std::to_string(k));
        out.trace.emplace_back("--------------");
      }
      TraceVector(out, traced, n, "Current trial X,Y", X);
      Evaluate(s, X, F, J);
      TraceVector(out, traced, n, "Residuals", F);
      TraceMatrix(out, traced, n, "Jacobian Matrix (Function partial derivatives with respect to each variable)", J);
      // The loop goes round only while converged is false, so leaving here reports an unsolved
      // system with X at the point whose Jacobian failed.
      if (InvertMatrix(n, J, Jinv) != 0) {
        out.messages.emplace_back("Jacobian invverse calc failed");
        break;
      }
      for (int i = 1; i <= n; ++i) NegF[i] = -F[i];
      for (int r = 1; r <= n; ++r) {
        long double sum = 0;
        for (int m = 1; m <= n; ++m) sum = Add(Mul(Jinv[r][m], NegF[m]), sum);
        dX[r] = sum;
      }
      TraceMatrix(out, traced, n, "Inverse Jacobian Matrix", Jinv);
      TraceVector(out, traced, n, "Change in variable values after multiplying Residuals by inverse Jacobian", dX);
      // An error part way leaves the earlier unknowns moved and the later ones not, and out.x
      // shows that.
      for (int i = 1; i <= n; ++i) X[i] = Add(X[i], dX[i]);
      // F belongs to the point before this step, so X ends one step past the point tested. The
      // negated comparison makes a NaN count as not converged.
      converged = true;
      for (int i = 1; i <= n; ++i)
        if (!(std::fabs(F[i]) <= tol)) converged = false;
    } while (!converged && k < maxIter);
    out.solved = converged;
  } catch (const RaisedError& error) {
    out.raised = true;
    out.error = error.text;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  out.iterations = k;
  for (int i = 1; i <= n; ++i) out.x[i] = X[i];
  return out;
}
