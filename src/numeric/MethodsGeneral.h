#pragma once
// The methods beside Newton-Raphson on the general types, for the iteration
// core: any size up to 10, any evaluator, the floating-point flags checked
// before an outcome is acted on, as GeneralNewton checks them. Their
// arithmetic is method_steps', which the fast path runs too.
//
// Eval is called as eval(N, X, F, J), with the contract of TEvalProc;
// Residuals as residuals(N, X, F), the same residuals without the Jacobian,
// for the points where the method wants no Jacobian.

#include "numeric/MethodSteps.h"
#include "numeric/NewtonStep.h"
#include "numeric/SolveOutcome.h"

// x <- x + lambda * step: with lambda = 1 every value is Newton's, since
// 1 * step is step.
template <class Eval>
class GeneralDamped : public GeneralNewton<Eval> {
 public:
  GeneralDamped(int N, TVector& X, const Eval& eval, long double lambda)
      : GeneralNewton<Eval>(N, X, eval), lambda_(lambda) {}

  void Move() {
    TVector damped(Uninitialized{});
    for (int i = 0; i < this->n_; ++i) damped.e[i] = lambda_ * this->dX_.e[i];
    MoveByStep(this->n_, this->X_, damped);
  }

  long double Lambda() const { return lambda_; }

 private:
  long double lambda_;
};

// Newton's step, shortened by halving until |F|^2 falls enough. A search
// that accepts no length leaves the point where it was. OnTry hears of each
// point tried, as method_steps::LineSearch tells it.
template <class Eval, class Residuals, class OnTry = method_steps::NoTries>
class GeneralLineSearch : public GeneralNewton<Eval> {
 public:
  GeneralLineSearch(int N, TVector& X, const Eval& eval, const Residuals& residuals, const OnTry& onTry = OnTry{})
      : GeneralNewton<Eval>(N, X, eval), residuals_(residuals), onTry_(onTry) {}

  bool Move() {
    TVector trial(Uninitialized{});
    TVector ftrial(Uninitialized{});
    const auto evaluate = [&](const auto&, const auto&) { residuals_(this->N_, trial, ftrial); };
    halvings_ = method_steps::LineSearch(this->n_, this->X_.e, this->F_.e, this->dX_.e, evaluate, trial.e,
                                         ftrial.e, lambda_, onTry_);
    rtl::CheckFloatErrors();
    if (halvings_ < 0) return false;
    for (int i = 0; i < this->n_; ++i) this->X_.e[i] = trial.e[i];
    return true;
  }

  // The last search's halvings (-1: none accepted) and the factor it ended at.
  int Halvings() const { return halvings_; }
  long double Lambda() const { return lambda_; }

 private:
  const Residuals& residuals_;
  OnTry onTry_;
  int halvings_ = 0;
  long double lambda_ = 1;
};

// "Good" Broyden: the inverse of the Jacobian at the start, then rank-one
// updates of it, with no Jacobian evaluated after the first iteration. The
// matrix it approximates is kept beside it only for observers that read it.
template <class Eval, class Residuals>
class GeneralBroyden {
 public:
  GeneralBroyden(int N, TVector& X, const Eval& eval, const Residuals& residuals)
      : N_(N), n_(N < 0 ? 0 : N), X_(X), eval_(eval), residuals_(residuals), F_(Uninitialized{}),
        J_(Uninitialized{}), B_(Uninitialized{}), H_(Uninitialized{}), dX_(Uninitialized{}),
        previousF_(Uninitialized{}) {
    for (int i = 0; i < n_; ++i) {
      F_.e[i] = 0;
      for (int j = 0; j < n_; ++j) J_.e[i][j] = 0;
    }
    rtl::ClearFloatErrors();
  }

  void Evaluate() {
    if (first_)
      eval_(N_, X_, F_, J_);
    else
      residuals_(N_, X_, F_);
  }

  bool InvertAndStep(bool keepMatrix) {
    if (first_) {
      const std::uint8_t code = N_ < 1 ? kBadSize : ::InvertAndStep(N_, J_, F_, &H_, &dX_);
      rtl::CheckFloatErrors();
      if (code != kInverted) {
        failure_ = SolveOutcome::Singular;
        return false;
      }
      first_ = false;
      if (keepMatrix) B_ = J_;
    } else {
      TVector y(Uninitialized{}), hy(Uninitialized{}), sh(Uninitialized{});
      for (int i = 0; i < n_; ++i) y.e[i] = F_.e[i] - previousF_.e[i];
      const bool updated = method_steps::BroydenUpdate(n_, H_.e, dX_.e, y.e, hy.e, sh.e);
      rtl::CheckFloatErrors();
      if (!updated) {
        failure_ = SolveOutcome::BroydenVanished;
        return false;
      }
      if (keepMatrix) UpdateShownMatrix(y);
      method_steps::StepFrom(n_, H_.e, F_.e, dX_.e);
      rtl::CheckFloatErrors();
    }
    for (int i = 0; i < n_; ++i) previousF_.e[i] = F_.e[i];
    return true;
  }

  SolveOutcome StepFailure() const { return failure_; }
  void Move() { MoveByStep(n_, X_, dX_); }
  bool Within(long double tol) const { return WithinTolerance(n_, F_, tol); }

  int N() const { return n_; }
  // Whether this iteration evaluated the Jacobian (the first does).
  bool EvaluatesJacobian() const { return first_; }
  const TVector& X() const { return X_; }
  const TVector& F() const { return F_; }
  const TMatrix& J() const { return J_; }
  const TMatrix& B() const { return B_; }     // "Broyden matrix (approximate Jacobian)"
  const TMatrix& Jinv() const { return H_; }  // its inverse, the one the step is made with
  const TVector& dX() const { return dX_; }

 private:
  // B <- B + (y - B s) s^T / (s^T s), for the observer alone: what it
  // raises is no error of the solve's, whose own values are checked already.
  void UpdateShownMatrix(const TVector& y) {
    long double ss = 0;
    for (int i = 0; i < n_; ++i) ss = dX_.e[i] * dX_.e[i] + ss;
    if (ss != 0) {
      for (int r = 0; r < n_; ++r) {
        long double bs = 0;
        for (int m = 0; m < n_; ++m) bs = B_.e[r][m] * dX_.e[m] + bs;
        const long double u = (y.e[r] - bs) / ss;
        for (int c = 0; c < n_; ++c) B_.e[r][c] = u * dX_.e[c] + B_.e[r][c];
      }
    }
    rtl::ClearFloatErrors();
  }

  int N_;
  int n_;
  TVector& X_;
  const Eval& eval_;
  const Residuals& residuals_;
  TVector F_;
  TMatrix J_;
  TMatrix B_;
  TMatrix H_;
  TVector dX_;
  TVector previousF_;
  bool first_ = true;
  SolveOutcome failure_ = SolveOutcome::Singular;
};
