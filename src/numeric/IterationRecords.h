#pragma once
// The iterations of one Newton-Raphson solve as data: for each iteration the
// trial point, the residuals, the Jacobian, its inverse and the step, exactly
// the numbers that the traced NewtonMulti writes, and how the solve ended.
// A solve by another method records its own numbers beside them: the step
// factor of each move, the points a line search tried, and Broyden's matrix
// in use (in place of the Jacobian) with its inverse, as the traced
// MethodMulti writes them.
// The step mode and the convergence plot read them. No message is shown and
// nothing is thrown: a singular Jacobian and a floating-point error end the
// records as they end the solve.

#include <cstdint>
#include <functional>
#include <vector>

#include "numeric/SolveControl.h"
#include "numeric/SolveMethod.h"
#include "numeric/SolveOutcome.h"
#include "numeric/UMatrix.h"
#include "numeric/UNewtonMulti.h"
#include "rtl/FloatErrors.h"

// At most this many iterations are recorded; a solve that runs longer goes on
// to its end unrecorded, and the records say that the cap applied.
inline constexpr int kRecordCap = 10000;

// How far an iteration got, in the order of the trace: the trial point is
// always there; the residuals and the Jacobian once the evaluation succeeded;
// the inverse and the step once the inversion succeeded.
enum class RecordPart : std::uint8_t {
  TrialPoint,  // the evaluation failed (floating-point error)
  Evaluated,   // residuals and Jacobian; the inversion failed or raised an error
  Stepped,     // inverse and step as well
};

// One iteration, indexed from 1 in its matrices and vectors as the solver's.
struct IterationRecord {
  int k = 0;  // the iteration number, from 1, as in "Iteration k"
  RecordPart reached = RecordPart::TrialPoint;
  TVector X;     // "Current trial X,Y"
  TVector F;     // "Residuals"
  TMatrix J;     // "Jacobian Matrix ..."
  TMatrix Jinv;  // "Inverse Jacobian Matrix"
  TVector dX;    // "Change in variable values ..."
};

// One point a line search tried: x + lambda * step, with phi = 1/2 |F|^2 there.
struct LineSearchTry {
  long double lambda = 1;
  long double phi = 0;
  TVector X;
};

// The records of a solve. They are kept compactly (only the leading N
// entries of each vector and N x N block of each matrix), so 10,000
// iterations of a small system cost a few megabytes.
class IterationRecords {
 public:
  IterationRecords() = default;

  int N() const { return n_; }
  // Records held (at most kRecordCap).
  int Count() const { return count_; }
  IterationRecord Record(int index) const;  // index 0 .. Count() - 1: iteration index + 1
  RecordPart Reached(int index) const;

  // Single entries without copying a whole record (i, j from 1).
  long double X(int index, int i) const;
  long double F(int index, int i) const;
  long double J(int index, int i, int j) const;
  long double Jinv(int index, int i, int j) const;
  long double dX(int index, int i) const;

  // Whether the record holds the matrix of its step (J, or for Broyden the
  // matrix in use): once stepped, and once evaluated but for Broyden's
  // iterations after the first, which evaluate no Jacobian.
  bool HasMatrix(int index) const;
  // Whether the point was moved (or, for a line search, a move attempted)
  // after the step; then the factor the step was taken by (1 for Newton and
  // Broyden, lambda for damped Newton, the accepted one for the line search)
  // and the line search's halvings (-1: it accepted none).
  bool Moved(int index) const;
  long double StepFactor(int index) const;
  int Halvings(int index) const;
  // The points the line search of the record tried, in order (try 0 at lambda = 1).
  int TryCount(int index) const;
  LineSearchTry Try(int index, int t) const;

  SolveMethod method;  // the method the solve ran
  SolveOutcome outcome = SolveOutcome::LimitReached;
  rtl::FloatErrorKind error = rtl::FloatErrorKind::None;  // with FloatError
  int iterations = 0;  // iterations begun, as NewtonMulti reports them (also past the cap)
  bool capped = false;  // more iterations were made than kRecordCap
  TVector finalX;       // the point the solve returned

 private:
  friend class IterationRecorder;
  int n_ = 0;
  int count_ = 0;
  int stride_ = 0;
  std::vector<long double> values_;
  std::vector<RecordPart> reached_;
  struct Move {
    bool moved = false;
    int halvings = 0;
    long double factor = 1;
    std::size_t firstTry = 0;  // into tries_, in units of a try's n + 2 values
    int tries = 0;
  };
  std::vector<Move> moves_;
  std::vector<long double> tries_;  // lambda, phi, then the point, a try after another
};

// An evaluator with a context, for systems that are not the model (a
// snapshot, a test's closure). It has the contract of TEvalProc.
using RecordEvaluator = std::function<void(int N, const TVector& X, TVector& F, TMatrix& J)>;
// The same system's residuals alone, as TResidualsProc gives them.
using RecordResiduals = std::function<void(int N, const TVector& X, TVector& F)>;

// Solves as the traced NewtonMulti does, from Start with MaxIter and Tol, and
// records every iteration up to kRecordCap. With a control, a stop request
// ends the solve before its next iteration (outcome Stopped).
IterationRecords RecordIterations(int N, int MaxIter, const TVector& Start, long double Tol,
                                  const RecordEvaluator& Eval, SolveControl* Control = nullptr);

// The same by `Method`, as the traced MethodMulti solves; with Newton-Raphson
// it is the solve above.
IterationRecords RecordIterations(int N, int MaxIter, const TVector& Start, long double Tol, const SolveMethod& Method,
                                  const RecordEvaluator& Eval, const RecordResiduals& Residuals,
                                  SolveControl* Control = nullptr);

// The convergence figures of iteration k (index k - 1):
//   residualMax = e_k = max |F_i| at the trial point of iteration k,
//   stepLength  = the Euclidean length of its step (with RecordPart::Stepped),
//   order       = p_k = log(e_{k+1} / e_k) / log(e_k / e_{k-1}), defined where
//                 e_{k-1}, e_k and e_{k+1} are recorded, positive and finite
//                 and the denominator is not zero.
struct ConvergenceFigure {
  long double residualMax = 0;
  bool hasResidual = false;  // false when the evaluation failed
  long double stepLength = 0;
  bool hasStep = false;
  long double order = 0;
  bool hasOrder = false;
};

std::vector<ConvergenceFigure> ConvergenceFigures(const IterationRecords& records);
