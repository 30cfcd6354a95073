#include "numeric/IterationRecords.h"

#include <cassert>
#include <cmath>

#include "numeric/MethodsGeneral.h"
#include "numeric/NewtonCore.h"
#include "numeric/NewtonStep.h"

// Fills the compact storage of IterationRecords as the solve goes.
class IterationRecorder {
 public:
  // Storage for all the iterations that can be recorded is taken at once,
  // so that the solve itself allocates nothing.
  IterationRecorder(IterationRecords& records, int n, int maxIter, const SolveMethod& method) : r_(records) {
    r_.n_ = n;
    r_.stride_ = 3 * n + 2 * n * n;
    r_.method = method;
    const std::size_t count = static_cast<std::size_t>(maxIter < 1 ? 1 : (maxIter < kRecordCap ? maxIter : kRecordCap));
    r_.values_.reserve(count * static_cast<std::size_t>(r_.stride_));
    r_.reached_.reserve(count);
    r_.moves_.reserve(count);
    if (method.kind == MethodKind::LineSearch)
      r_.tries_.reserve(count * static_cast<std::size_t>(kMostHalvings + 1) * TryStride());
  }

  void TrialPoint(const TVector& X) {
    r_.values_.resize(r_.values_.size() + static_cast<std::size_t>(r_.stride_));
    r_.reached_.push_back(RecordPart::TrialPoint);
    r_.moves_.push_back({});
    r_.moves_.back().firstTry = r_.tries_.size() / TryStride();
    ++r_.count_;
    long double* p = Last();
    for (int i = 0; i < r_.n_; ++i) p[i] = X.e[i];
  }

  void Evaluated(const TVector& F, const TMatrix& J) {
    const int n = r_.n_;
    long double* p = Last() + n;
    for (int i = 0; i < n; ++i) p[i] = F.e[i];
    p += n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) p[i * n + j] = J.e[i][j];
    r_.reached_.back() = RecordPart::Evaluated;
  }

  void Stepped(const TMatrix& Jinv, const TVector& dX) {
    const int n = r_.n_;
    long double* p = Last() + 2 * n + n * n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) p[i * n + j] = Jinv.e[i][j];
    p += n * n;
    for (int i = 0; i < n; ++i) p[i] = dX.e[i];
    r_.reached_.back() = RecordPart::Stepped;
  }

  // Broyden's iterations after the first evaluate the residuals alone.
  void EvaluatedResiduals(const TVector& F) {
    long double* p = Last() + r_.n_;
    for (int i = 0; i < r_.n_; ++i) p[i] = F.e[i];
    r_.reached_.back() = RecordPart::Evaluated;
  }

  // The matrix the step was made with, where the Jacobian is kept.
  void Matrix(const TMatrix& B) {
    const int n = r_.n_;
    long double* p = Last() + 2 * n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) p[i * n + j] = B.e[i][j];
  }

  void Moved(long double factor, int halvings) {
    IterationRecords::Move& move = r_.moves_.back();
    move.moved = true;
    move.factor = factor;
    move.halvings = halvings;
  }

  // Within the room reserved: a search tries at most kMostHalvings + 1 points.
  void Tried(long double lambda, const long double* X, long double phi) {
    if (r_.tries_.size() + TryStride() > r_.tries_.capacity()) return;
    r_.tries_.push_back(lambda);
    r_.tries_.push_back(phi);
    for (int i = 0; i < r_.n_; ++i) r_.tries_.push_back(X[i]);
    ++r_.moves_.back().tries;
  }

 private:
  std::size_t TryStride() const { return static_cast<std::size_t>(r_.n_) + 2; }
  long double* Last() { return r_.values_.data() + static_cast<std::size_t>(r_.count_ - 1) * r_.stride_; }

  IterationRecords& r_;
};


RecordPart IterationRecords::Reached(int index) const {
  assert(index >= 0 && index < count_);
  return reached_[static_cast<std::size_t>(index)];
}

long double IterationRecords::X(int index, int i) const {
  assert(index >= 0 && index < count_ && i >= 1 && i <= n_);
  return values_[static_cast<std::size_t>(index) * stride_ + (i - 1)];
}

long double IterationRecords::F(int index, int i) const {
  assert(index >= 0 && index < count_ && i >= 1 && i <= n_);
  return values_[static_cast<std::size_t>(index) * stride_ + n_ + (i - 1)];
}

long double IterationRecords::J(int index, int i, int j) const {
  assert(index >= 0 && index < count_ && i >= 1 && i <= n_ && j >= 1 && j <= n_);
  return values_[static_cast<std::size_t>(index) * stride_ + 2 * n_ + (i - 1) * n_ + (j - 1)];
}

long double IterationRecords::Jinv(int index, int i, int j) const {
  assert(index >= 0 && index < count_ && i >= 1 && i <= n_ && j >= 1 && j <= n_);
  return values_[static_cast<std::size_t>(index) * stride_ + 2 * n_ + n_ * n_ + (i - 1) * n_ + (j - 1)];
}

long double IterationRecords::dX(int index, int i) const {
  assert(index >= 0 && index < count_ && i >= 1 && i <= n_);
  return values_[static_cast<std::size_t>(index) * stride_ + 2 * n_ + 2 * n_ * n_ + (i - 1)];
}

bool IterationRecords::HasMatrix(int index) const {
  const RecordPart reached = Reached(index);
  if (reached == RecordPart::Stepped) return true;
  return reached == RecordPart::Evaluated && (method.kind != MethodKind::Broyden || index == 0);
}

bool IterationRecords::Moved(int index) const {
  assert(index >= 0 && index < count_);
  return moves_[static_cast<std::size_t>(index)].moved;
}

long double IterationRecords::StepFactor(int index) const {
  assert(index >= 0 && index < count_);
  return moves_[static_cast<std::size_t>(index)].factor;
}

int IterationRecords::Halvings(int index) const {
  assert(index >= 0 && index < count_);
  return moves_[static_cast<std::size_t>(index)].halvings;
}

int IterationRecords::TryCount(int index) const {
  assert(index >= 0 && index < count_);
  return moves_[static_cast<std::size_t>(index)].tries;
}

LineSearchTry IterationRecords::Try(int index, int t) const {
  assert(t >= 0 && t < TryCount(index));
  const std::size_t stride = static_cast<std::size_t>(n_) + 2;
  const long double* p = tries_.data() + (moves_[static_cast<std::size_t>(index)].firstTry + t) * stride;
  LineSearchTry out;
  out.lambda = p[0];
  out.phi = p[1];
  for (int i = 0; i < n_; ++i) out.X.e[i] = p[2 + i];
  return out;
}

// Entries of phases the iteration did not reach keep the zeros they start with, so a caller has to
// look at reached before using them.
IterationRecord IterationRecords::Record(int index) const {
  IterationRecord record;
  record.k = index + 1;
  record.reached = Reached(index);
  for (int i = 1; i <= n_; ++i) record.X[i] = X(index, i);
  if (record.reached == RecordPart::TrialPoint) return record;
  for (int i = 1; i <= n_; ++i) {
    record.F[i] = F(index, i);
    for (int j = 1; j <= n_; ++j) record.J(i, j) = J(index, i, j);
  }
  if (record.reached == RecordPart::Evaluated) return record;
  for (int i = 1; i <= n_; ++i) {
    record.dX[i] = dX(index, i);
    for (int j = 1; j <= n_; ++j) record.Jinv(i, j) = Jinv(index, i, j);
  }
  return record;
}

namespace {

// The record taker, an observer of the iteration core that checks the flags
// where the traced NewtonMulti does, so that what is recorded is what it
// writes, and an error ends the records where it would end the trace.
class RecordTaker : public NewtonObserver {
 public:
  static constexpr bool kReadsInverse = true;

  RecordTaker(IterationRecords& records, int n, int maxIter, const SolveMethod& method, SolveControl* control)
      : records_(records), recorder_(records, n, maxIter, method), control_(control) {}

  bool Begin(int k) {
    if (control_ == nullptr) return true;
    StopWatch watch(*control_);
    if (watch.StopRequested()) return false;
    watch.Publish(k);
    return true;
  }

  template <class M>
  void TrialPoint(int k, const M& m) {
    recorded_ = k <= kRecordCap;
    if (recorded_)
      recorder_.TrialPoint(m.X());
    else
      records_.capped = true;
    rtl::ClearFloatErrors();
  }

  template <class M>
  void Evaluated(const M& m) {
    rtl::CheckFloatErrors();
    if (!recorded_) return;
    if constexpr (requires { m.EvaluatesJacobian(); }) {
      if (!m.EvaluatesJacobian()) {
        recorder_.EvaluatedResiduals(m.F());
        return;
      }
    }
    recorder_.Evaluated(m.F(), m.J());
  }

  template <class M>
  void Stepped(const M& m) {
    if (!recorded_) return;
    recorder_.Stepped(m.Jinv(), m.dX());
    if constexpr (requires { m.B(); }) recorder_.Matrix(m.B());
  }

  template <class M>
  void Moved(const M& m) {
    if (!recorded_) return;
    if constexpr (requires { m.Halvings(); })
      recorder_.Moved(m.Lambda(), m.Halvings());
    else if constexpr (requires { m.Lambda(); })
      recorder_.Moved(m.Lambda(), 0);
    else
      recorder_.Moved(1, 0);
  }

  // The line search's tries, as it makes them.
  struct Tries {
    RecordTaker* taker;
    template <class Point>
    void operator()(long double lambda, const Point& X, long double phi) const {
      if (taker->recorded_) taker->recorder_.Tried(lambda, X, phi);
    }
  };

 private:
  IterationRecords& records_;
  IterationRecorder recorder_;
  SolveControl* control_;
  bool recorded_ = false;
};

}  // namespace

IterationRecords RecordIterations(int N, int MaxIter, const TVector& Start, long double Tol,
                                  const RecordEvaluator& Eval, SolveControl* Control) {
  return RecordIterations(N, MaxIter, Start, Tol, SolveMethod{}, Eval, nullptr, Control);
}

IterationRecords RecordIterations(int N, int MaxIter, const TVector& Start, long double Tol, const SolveMethod& Method,
                                  const RecordEvaluator& Eval, const RecordResiduals& Residuals,
                                  SolveControl* Control) {
  assert(N <= kMaxDim);
  IterationRecords records;
  RecordTaker taker(records, N < 0 ? 0 : N, MaxIter, Method, Control);
  TVector X = Start;
  NewtonRun run;
  try {
    switch (Method.kind) {
      case MethodKind::Newton: {
        GeneralNewton<RecordEvaluator> method(N, X, Eval);
        RunNewton(method, MaxIter, Tol, taker, run);
        break;
      }
      case MethodKind::Damped: {
        GeneralDamped<RecordEvaluator> method(N, X, Eval, Method.lambda);
        RunNewton(method, MaxIter, Tol, taker, run);
        break;
      }
      case MethodKind::LineSearch: {
        GeneralLineSearch<RecordEvaluator, RecordResiduals, RecordTaker::Tries> method(N, X, Eval, Residuals,
                                                                                       RecordTaker::Tries{&taker});
        RunNewton(method, MaxIter, Tol, taker, run);
        break;
      }
      case MethodKind::Broyden: {
        GeneralBroyden<RecordEvaluator, RecordResiduals> method(N, X, Eval, Residuals);
        RunNewton(method, MaxIter, Tol, taker, run);
        break;
      }
    }
  } catch (const rtl::FloatError& error) {
    run.outcome = SolveOutcome::FloatError;
    records.error = rtl::FloatErrorKindOf(error);
  }
  records.outcome = run.outcome;
  records.iterations = run.iterations;
  records.finalX = X;
  return records;
}

std::vector<ConvergenceFigure> ConvergenceFigures(const IterationRecords& records) {
  const int count = records.Count();
  const int n = records.N();
  std::vector<ConvergenceFigure> figures(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    ConvergenceFigure& f = figures[static_cast<std::size_t>(k)];
    const RecordPart reached = records.Reached(k);
    if (reached != RecordPart::TrialPoint) {
      long double e = 0;
      for (int i = 1; i <= n; ++i) e = std::fmax(e, std::fabs(records.F(k, i)));
      f.residualMax = e;
      f.hasResidual = true;
    }
    if (reached == RecordPart::Stepped) {
      long double s = 0;
      for (int i = 1; i <= n; ++i) s += records.dX(k, i) * records.dX(k, i);
      f.stepLength = std::sqrt(s);
      // Squaring can overflow for a huge finite step, and the length is then marked as not
      // available.
      f.hasStep = std::isfinite(f.stepLength);
    }
  }
  const auto usable = [&](int k) {
    const ConvergenceFigure& f = figures[static_cast<std::size_t>(k)];
    return f.hasResidual && f.residualMax > 0 && std::isfinite(f.residualMax);
  };
  // An order needs a neighbour on both sides, so the first and last iterations get none, and fewer
  // than three records give no orders.
  for (int k = 1; k + 1 < count; ++k) {
    if (!usable(k - 1) || !usable(k) || !usable(k + 1)) continue;
    const long double prev = figures[static_cast<std::size_t>(k - 1)].residualMax;
    const long double cur = figures[static_cast<std::size_t>(k)].residualMax;
    const long double next = figures[static_cast<std::size_t>(k + 1)].residualMax;
    // Residuals 1e-1, 1e-2 and 1e-4 give log(0.01) / log(0.1) = 2, quadratic convergence. Equal
    // prev and cur make the denominator zero, and the order is left unset.
    const long double den = std::log(cur / prev);
    if (!(den != 0) || !std::isfinite(den)) continue;
    const long double p = std::log(next / cur) / den;
    if (!std::isfinite(p)) continue;
    figures[static_cast<std::size_t>(k)].order = p;
    figures[static_cast<std::size_t>(k)].hasOrder = true;
  }
  // The figures' own arithmetic (ratios of tiny residuals) may raise flags
  // that are no error of the solve's.
  rtl::ClearFloatErrors();
  return figures;
}
