#include "ui/plot/PlotKeys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>

namespace plot {

namespace {

constexpr Qt::Key kStepKeys[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};

bool IsStepKey(const QKeyEvent& event) {
  if (event.modifiers() != Qt::NoModifier && event.modifiers() != Qt::KeypadModifier) return false;
  for (const Qt::Key key : kStepKeys)
    if (event.key() == key) return true;
  return false;
}

}  // namespace

TPlotKeys::TPlotKeys(QWidget* window, QPlainTextEdit* stepPanel) : QObject(window), stepPanel_(stepPanel) {
  // Reached by Tab still, but a click leaves the focus where it was.
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) button->setFocusPolicy(Qt::TabFocus);
  for (QComboBox* box : window->findChildren<QComboBox*>()) {
    box->setFocusPolicy(Qt::TabFocus);
    // A choice box chooses with these keys: the Method box's Home is its
    // first entry, not the first step.
    box->installEventFilter(this);
  }

  for (const Qt::Key key : kStepKeys) {
    auto* shortcut = new QShortcut(QKeySequence(key), window);
    shortcut->setEnabled(false);
    connect(shortcut, &QShortcut::activated, this, [this, key] { emit StepKey(key); });
    stepShortcuts_.push_back(shortcut);
  }
  // The panel claims the keys back while it has text to scroll.
  stepPanel_->installEventFilter(this);

  auto* copy = new QShortcut(QKeySequence::Copy, window);
  connect(copy, &QShortcut::activated, this, [this] {
    if (stepPanel_->hasFocus() && stepPanel_->textCursor().hasSelection()) {
      stepPanel_->copy();
    } else {
      emit CopyPicture();
    }
  });
}

void TPlotKeys::SetStepMode(bool on) {
  for (QShortcut* shortcut : stepShortcuts_) shortcut->setEnabled(on);
}

bool TPlotKeys::PanelScrolls() const {
  const QScrollBar* bar = stepPanel_->verticalScrollBar();
  return bar != nullptr && bar->maximum() > bar->minimum();
}

bool TPlotKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool claims = watched == stepPanel_ ? PanelScrolls() : qobject_cast<QComboBox*>(watched) != nullptr;
    if (IsStepKey(*key) && claims) key->accept();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace plot
