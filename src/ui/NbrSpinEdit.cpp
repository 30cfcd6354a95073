/*
 * Holds a small count as editable text and works it out afresh from that text on each read, so no
 * separate number can drift from what is shown. Buttons and arrow keys go through StepBy to
 * SetValue, which writes clamped text; the edit box's textChanged signal then reaches TextChanged,
 * which raises Change. Typed keys and input-method commits are filtered by character, while
 * out-of-range numbers are rewritten once focus moves to another control.
 */
#include "ui/NbrSpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>
#include <string>

#include "rtl/NumberText.h"

namespace {
constexpr int kButtonWidth = 15;

int ClampCount(long long value) {
  return static_cast<int>(std::clamp<long long>(value, TNbrSpinEdit::kMinValue,
                                                TNbrSpinEdit::kMaxValue));
}
}  // namespace

int VariableCountFromText(std::string_view text) {
  const auto whole = rtl::ReadWhole(text);
  return ClampCount(whole ? *whole : TNbrSpinEdit::kMinValue);
}

TNbrSpinEdit::TNbrSpinEdit(QWidget* parent)
    : QLineEdit(parent),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)),
      beep_([] { QApplication::beep(); }) {
  for (QToolButton* button : {up_, down_}) {
    // Without a focus of their own, the buttons cannot pull it out of the box and set off the
    // rewrite in focusOutEvent.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setCursor(Qt::ArrowCursor);
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  setTextMargins(0, 0, kButtonWidth, 0);
  // A press on a button puts the focus into the box, as typing would.
  connect(up_, &QToolButton::clicked, this, [this] {
    setFocus(Qt::MouseFocusReason);
    StepBy(1);
  });
  connect(down_, &QToolButton::clicked, this, [this] {
    setFocus(Qt::MouseFocusReason);
    StepBy(-1);
  });
  connect(this, &QLineEdit::textChanged, this, &TNbrSpinEdit::TextChanged);
  PlaceButtons();
}

int TNbrSpinEdit::Value() const { return VariableCountFromText(text().toStdString()); }

void TNbrSpinEdit::SetValue(int value) { setText(QString::number(ClampCount(value))); }

// Steps from the clamped count, not the raw text: "9" counts as 4, so a step down writes 3. At 4 a
// step up writes 4 again, which raises no Change.
void TNbrSpinEdit::StepBy(int steps) { SetValue(Value() + steps); }

void TNbrSpinEdit::TextChanged(const QString& text) {
  if (text == lastText_) return;
  // Stored before the signal, so a Change handler that sets the text again is compared with the
  // current text.
  lastText_ = text;
  emit Change();
}

bool TNbrSpinEdit::IsTypeable(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
         c == QLatin1Char('-') || c == QLatin1Char('.');
}

// True (after the beep) when `typed` holds a printable character that may
// not be typed; control characters are left to the edit box.
bool TNbrSpinEdit::RefuseTyped(const QString& typed) {
  for (QChar c : typed) {
    if (c.isPrint() && !IsTypeable(c)) {
      beep_();
      return true;
    }
  }
  return false;
}

void TNbrSpinEdit::keyPressEvent(QKeyEvent* event) {
  // Shift is left out, so shifted characters are still checked, while shortcuts such as Ctrl+V go
  // straight to the edit box.
  const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if ((event->modifiers() & chord) == 0) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
      StepBy(event->key() == Qt::Key_Up ? 1 : -1);
      event->accept();
      return;
    }
    if (RefuseTyped(event->text())) {
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TNbrSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (RefuseTyped(event->commitString())) {
    event->accept();
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

void TNbrSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The focus only leaves the box when it moves to another control of the
  // window: not for a context menu, nor while another window is active.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
    return;
  const auto whole = rtl::ReadWhole(text().toStdString());
  // A 7 becomes 4 here; text that is no whole number stays as written.
  if (whole && (*whole < kMinValue || *whole > kMaxValue)) SetValue(*whole);
}

void TNbrSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceButtons();
}

void TNbrSpinEdit::PlaceButtons() {
  // One pixel stays free at top and bottom, and the lower button takes the odd pixel: height 25
  // gives 23, split into 11 and 12.
  const int inner = height() - 2;
  const int upHeight = inner / 2;
  const int left = width() - kButtonWidth - 1;
  up_->setGeometry(left, 1, kButtonWidth, upHeight);
  down_->setGeometry(left, 1 + upHeight, kButtonWidth, inner - upHeight);
}
