#include "ui/plot/MethodControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "rtl/NumberText.h"

namespace plot {

namespace {

constexpr MethodKind kKinds[] = {MethodKind::Newton, MethodKind::Damped, MethodKind::LineSearch,
                                 MethodKind::Broyden};

// Short names in the box, so that the tool row keeps its room; the full name
// is the item's tooltip and the legend's.
const char* const kShortNames[] = {"Newton-Raphson", "Damped Newton", "Line search", "Broyden"};

QString LambdaText(long double lambda) { return QString::fromStdString(rtl::FormatGeneral(lambda)); }

}  // namespace

DampingText ReadDamping(const QString& text) {
  const std::optional<long double> value = rtl::ReadReal(text.toStdString());
  if (value && ValidDamping(*value)) return {value, {}};
  const QString rule = QStringLiteral("lambda must be a number greater than 0 and at most 1");
  if (text.trimmed().isEmpty()) return {std::nullopt, rule};
  return {std::nullopt, QStringLiteral("%1, not \"%2\"").arg(rule, text)};
}

MethodControls::MethodControls(QComboBox* methodBox, QLabel* lambdaLbl, QLineEdit* lambdaEdt, QCheckBox* compareBox,
                               QObject* parent)
    : QObject(parent), methodBox_(methodBox), lambdaLbl_(lambdaLbl), lambdaEdt_(lambdaEdt), compareBox_(compareBox) {
  for (int k = 0; k < 4; ++k) {
    methodBox_->addItem(QString::fromLatin1(kShortNames[k]));
    methodBox_->setItemData(k, QString::fromLatin1(MethodName(kKinds[k])), Qt::ToolTipRole);
  }
  methodBox_->setCurrentIndex(0);
  lambdaEdt_->setText(LambdaText(method_.lambda));
  lambdaEdt_->setToolTip(QStringLiteral("Damped Newton's step factor, 0 < lambda <= 1"));
  lambdaEdt_->setEnabled(false);
  lambdaLbl_->setEnabled(false);
  connect(methodBox_, &QComboBox::activated, this, &MethodControls::OnMethodChosen);
  connect(lambdaEdt_, &QLineEdit::textEdited, this, &MethodControls::OnLambdaEdited);
  connect(compareBox_, &QCheckBox::toggled, this, &MethodControls::Changed);
}

bool MethodControls::Compare() const { return compareBox_->isChecked(); }

void MethodControls::OnMethodChosen(int index) {
  const MethodKind kind = kKinds[index < 0 || index > 3 ? 0 : index];
  const bool damped = kind == MethodKind::Damped;
  lambdaEdt_->setEnabled(damped);
  lambdaLbl_->setEnabled(damped);
  if (kind == method_.kind) return;
  method_.kind = kind;
  emit Changed();
  if (damped && !problem_.isEmpty()) ShowProblem();
}

void MethodControls::OnLambdaEdited(const QString& text) {
  const DampingText read = ReadDamping(text);
  problem_ = read.problem;
  if (!read.lambda) {
    ShowProblem();
    return;
  }
  lambdaEdt_->setStyleSheet(QString());
  lambdaEdt_->setToolTip(QStringLiteral("Damped Newton's step factor, 0 < lambda <= 1"));
  if (*read.lambda == method_.lambda) return;
  method_.lambda = *read.lambda;
  if (method_.kind == MethodKind::Damped) emit Changed();
}

void MethodControls::ShowProblem() {
  // Red as the coefficient dialog marks a cell it cannot take; the picture
  // keeps the last lambda that was valid, and says which.
  lambdaEdt_->setStyleSheet(QStringLiteral("QLineEdit { background-color: #ff8080; color: black; }"));
  const QString message =
      QStringLiteral("%1: the picture keeps lambda = %2").arg(problem_, LambdaText(method_.lambda));
  lambdaEdt_->setToolTip(message);
  emit ProblemFound(message);
}

}  // namespace plot
