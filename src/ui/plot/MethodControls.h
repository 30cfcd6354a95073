#pragma once
// The plot window's choice of method: the one that the map, the path, the
// step mode and the convergence plot follow, damped Newton's factor lambda,
// and Compare, which splits the plane to set plain Newton-Raphson beside it.
// The controls are the window's own (its form); this reads and checks them.

#include <QObject>
#include <QString>
#include <optional>

#include "numeric/SolveMethod.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace plot {

// A typed lambda, read as the start boxes read a number: its value when
// 0 < lambda <= 1, else the message that says what is wrong with it.
struct DampingText {
  std::optional<long double> lambda;
  QString problem;
};
DampingText ReadDamping(const QString& text);

class MethodControls : public QObject {
  Q_OBJECT

 public:
  // Fills the method box; the lambda box starts at the default factor.
  MethodControls(QComboBox* methodBox, QLabel* lambdaLbl, QLineEdit* lambdaEdt, QCheckBox* compareBox,
                 QObject* parent);

  // The method chosen, with the last lambda that was valid.
  SolveMethod Method() const { return method_; }
  bool Compare() const;
  // What is wrong with the lambda typed, or empty.
  const QString& Problem() const { return problem_; }

 signals:
  // The method (a new kind or a new valid lambda) or Compare changed.
  void Changed();
  // A lambda that cannot be taken was typed: the message to show.
  void ProblemFound(const QString& message);

 private:
  void OnMethodChosen(int index);
  void OnLambdaEdited(const QString& text);
  void ShowProblem();

  QComboBox* methodBox_;
  QLabel* lambdaLbl_;
  QLineEdit* lambdaEdt_;
  QCheckBox* compareBox_;
  SolveMethod method_;
  QString problem_;
};

}  // namespace plot
