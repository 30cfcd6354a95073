#pragma once
// The iteration core's method on the general types: any size up to 10, any
// evaluator, with the floating-point flags checked where NewtonMulti checks
// them. NewtonMulti, the iteration records and the quiet solve's general
// path all run it.

#include <cmath>
#include <cstdint>

#include "numeric/UMatrix.h"
#include "rtl/FloatErrors.h"

// X[i] := X[i] + dX[i] for i = 1 .. N, and where a component overflows, X is
// left as that error found it: the components before it moved, it and the
// rest did not, and the error is thrown. The flags are low on entry.
inline void MoveByStep(int n, TVector& X, const TVector& dX) {
  long double moved[kMaxDim];
  for (int i = 0; i < n; ++i) {
    moved[i] = X.e[i] + dX.e[i];
    rtl::ComputedBeforeCheck(moved[i]);
  }
  if (rtl::FloatErrorPending()) {
    rtl::ClearFloatErrors();
    for (int i = 0; i < n; ++i) {
      const long double next = X.e[i] + dX.e[i];
      rtl::ComputedBeforeCheck(next);
      rtl::CheckFloatErrors();
      X.e[i] = next;
    }
  }
  for (int i = 0; i < n; ++i) X.e[i] = moved[i];
}

// Every residual within the tolerance (a NaN never is).
inline bool WithinTolerance(int n, const TVector& F, long double Tol) {
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(F.e[i]) <= Tol)) return false;
  return true;
}

// The state of one solve from X, which it moves. Eval is called as
// eval(N, X, F, J), with the contract of TEvalProc. Flags raised before the
// solve are not its own and are lowered here; one check after the inversion
// and its step, before its outcome is acted on, covers the evaluator as
// well (the flags are sticky), and X moves only after that check. An
// observer that writes values out checks before it does and lowers what
// its own arithmetic raised.
template <class Eval>
class GeneralNewton {
 public:
  GeneralNewton(int N, TVector& X, const Eval& eval)
      : N_(N), n_(N < 0 ? 0 : N), X_(X), eval_(eval), F_(Uninitialized{}), J_(Uninitialized{}),
        Jinv_(Uninitialized{}), dX_(Uninitialized{}) {
    // The evaluator may see what it left alone in F and J, so their leading
    // parts start at zero; nothing beyond N is read or written by anyone. The
    // inverse and the step are only ever read where the solve wrote them.
    for (int i = 0; i < n_; ++i) {
      F_.e[i] = 0;
      for (int j = 0; j < n_; ++j) J_.e[i][j] = 0;
    }
    rtl::ClearFloatErrors();
  }

  void Evaluate() { eval_(N_, X_, F_, J_); }

  bool InvertAndStep(bool keepInverse) {
    const std::uint8_t code = N_ < 1 ? kBadSize : ::InvertAndStep(N_, J_, F_, keepInverse ? &Jinv_ : nullptr, &dX_);
    rtl::CheckFloatErrors();
    return code == kInverted;
  }

  void Move() { MoveByStep(n_, X_, dX_); }
  bool Within(long double tol) const { return WithinTolerance(n_, F_, tol); }

  int N() const { return n_; }
  const TVector& X() const { return X_; }
  const TVector& F() const { return F_; }
  const TMatrix& J() const { return J_; }
  const TMatrix& Jinv() const { return Jinv_; }
  const TVector& dX() const { return dX_; }

 protected:
  int N_;  // as the caller gave it, for the evaluator
  int n_;  // the entries that take part
  TVector& X_;
  const Eval& eval_;
  TVector F_;
  TMatrix J_;
  TMatrix Jinv_;
  TVector dX_;
};
