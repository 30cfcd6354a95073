#include "ui/ResultsBoxAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>

#include "ui/ResultsBoxWidget.h"

namespace {

using Position = TResultsBox::Position;

class Accessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit Accessible(TResultsBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !Box()->isReadOnly();
    s.readOnly = Box()->isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Box()->toPlainText();
    return QAccessibleWidget::text(t);
  }

  // The selection: at most one.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Box()->HasSelection()) return;
    const long a = Offset(Box()->Anchor()), c = Offset(Box()->Caret());
    *start = static_cast<int>(std::min(a, c));
    *end = static_cast<int>(std::max(a, c));
  }
  int selectionCount() const override { return Box()->HasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Box()->SetSelection(Box()->Caret(), Box()->Caret());
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Box()->SetSelection(Box()->PositionOf(start), Box()->PositionOf(end));
  }

  int cursorPosition() const override { return static_cast<int>(Offset(Box()->Caret())); }
  void setCursorPosition(int position) override {
    const Position p = Box()->PositionOf(position);
    Box()->SetSelection(p, p);
  }

  QString text(int start, int end) const override {
    const long count = Box()->CharacterCount();
    const long from = std::clamp<long>(start, 0, count), to = std::clamp<long>(end, from, count);
    return Box()->Between(Box()->PositionOf(from), Box()->PositionOf(to));
  }
  int characterCount() const override { return static_cast<int>(Box()->CharacterCount()); }

  QRect characterRect(int offset) const override {
    const QRect r = Box()->CharacterRect(Box()->PositionOf(offset));
    return r.isEmpty() ? QRect() : QRect(Box()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = Box()->mapFromGlobal(point);
    if (!Box()->rect().contains(local)) return -1;
    return static_cast<int>(Offset(Box()->PositionAtPoint(local)));
  }
  void scrollToSubstring(int start, int) override { setCursorPosition(start); }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  TResultsBox* Box() const { return static_cast<TResultsBox*>(widget()); }
  long Offset(Position p) const { return Box()->OffsetOf(p); }
};

results_box_accessible::Listener listener = nullptr;

void Deliver(QAccessibleEvent* event) {
  if (listener != nullptr)
    listener(event);
  else
    QAccessible::updateAccessibility(event);
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String("TResultsBox") && object != nullptr && object->isWidgetType())
    return new Accessible(static_cast<TResultsBox*>(object));
  return nullptr;
}

}  // namespace

namespace results_box_accessible {

void Install() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

bool Listening() { return listener != nullptr || QAccessible::isActive(); }

void SetListener(Listener l) { listener = l; }

void TextChanged(TResultsBox* box, long offset, const QString& removed, const QString& inserted) {
  if (!Listening()) return;
  const int at = static_cast<int>(offset);
  if (removed.isEmpty()) {
    QAccessibleTextInsertEvent event(box, at, inserted);
    Deliver(&event);
  } else if (inserted.isEmpty()) {
    QAccessibleTextRemoveEvent event(box, at, removed);
    Deliver(&event);
  } else {
    QAccessibleTextUpdateEvent event(box, at, removed, inserted);
    Deliver(&event);
  }
}

void CaretMoved(TResultsBox* box) {
  if (!Listening()) return;
  QAccessibleTextCursorEvent cursor(box, static_cast<int>(box->OffsetOf(box->Caret())));
  Deliver(&cursor);
  const long a = box->OffsetOf(box->Anchor()), c = box->OffsetOf(box->Caret());
  QAccessibleTextSelectionEvent selection(box, static_cast<int>(std::min(a, c)), static_cast<int>(std::max(a, c)));
  Deliver(&selection);
}

}  // namespace results_box_accessible
