#include "ui/ResultsBoxWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ui/ResultsBoxAccessible.h"

namespace {

// The space a plain text box leaves between its frame and its text.
constexpr int kMargin = 4;

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

TResultsBox::TResultsBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(1);
  UpdateScrollBar();
  results_box_accessible::Install();
}

TResultsBox::~TResultsBox() = default;

void TResultsBox::setPlainText(const QString& text) {
  const QString before = results_box_accessible::Listening() ? toPlainText() : QString();
  store_.Clear();
  undo_.clear();
  redo_.clear();
  caret_ = anchor_ = {};
  topLine_ = 0;
  AppendAtEnd(text, false, false);
  caret_ = anchor_ = {};
  verticalScrollBar()->setValue(0);
  results_box_accessible::TextChanged(this, 0, before, text);
  results_box_accessible::CaretMoved(this);
}

void TResultsBox::AppendAtEnd(QStringView text, bool newLine) { AppendAtEnd(text, newLine, true); }

void TResultsBox::AppendAtEnd(QStringView text, bool newLine, bool told) {
  const bool tell = told && results_box_accessible::Listening();
  const long end = tell ? CharacterCount() : 0;
  qsizetype begin = 0;
  bool first = true;
  for (;;) {
    const qsizetype end = text.indexOf(u'\n', begin);
    const QStringView piece = text.mid(begin, (end < 0 ? text.size() : end) - begin);
    if (first && !newLine) {
      const long last = store_.Count() - 1;
      QString joined = store_.Line(last).toString();
      joined += piece;
      store_.Replace(last, 1, {store_.Add(joined)});
    } else {
      store_.Push(piece);
    }
    first = false;
    if (end < 0) break;
    begin = end + 1;
  }
  // Like a plain box's own append: the caret goes to the end and the end shows.
  caret_ = anchor_ = DocumentEnd();
  UpdateScrollBar();
  EnsureCaretVisible();
  viewport()->update();
  if (tell) {
    QString appended = newLine ? QStringLiteral("\n") : QString();
    appended += text;
    results_box_accessible::TextChanged(this, end, {}, appended);
    results_box_accessible::CaretMoved(this);
  }
}

void TResultsBox::SetSelection(Position anchor, Position caret) {
  const auto inText = [this](Position p) {
    p.line = std::clamp(p.line, 0L, store_.Count() - 1);
    p.column = std::clamp(p.column, 0L, static_cast<long>(store_.Line(p.line).size()));
    return p;
  };
  anchor_ = inText(anchor);
  MoveCaret(inText(caret), true);
}

TResultsBox::Position TResultsBox::PositionOf(long offset) const {
  offset = std::clamp(offset, 0L, CharacterCount());
  const long line = store_.LineAt(offset);
  return {line, offset - store_.StartOf(line)};
}

QRect TResultsBox::CharacterRect(Position p) const {
  if (p.line < topLine_) return {};
  int y = kMargin;
  for (long line = topLine_; line < p.line; ++line) {
    y += LineHeight(line);
    if (y >= viewport()->height()) return {};
  }
  const std::unique_ptr<QTextLayout> layout = Layout(p.line);
  const QTextLine row = layout->lineForTextPosition(static_cast<int>(p.column));
  if (!row.isValid()) return {};
  const qreal x = row.cursorToX(static_cast<int>(p.column));
  const qreal next = p.column < store_.Line(p.line).size() ? row.cursorToX(static_cast<int>(p.column) + 1) : x + 1;
  const QRect inViewport(static_cast<int>(kMargin + x), static_cast<int>(y + row.y()),
                         std::max(1, static_cast<int>(next - x)), static_cast<int>(std::ceil(row.height())));
  return QRect(viewport()->mapTo(this, inViewport.topLeft()), inViewport.size());
}

TResultsBox::Position TResultsBox::DocumentEnd() const {
  const long last = store_.Count() - 1;
  return {last, static_cast<long>(store_.Line(last).size())};
}

QString TResultsBox::SelectedText() const { return Between(Start(), End()); }

QString TResultsBox::Between(Position from, Position to) const {
  if (from.line == to.line) return store_.Line(from.line).mid(from.column, to.column - from.column).toString();
  QString text = store_.Line(from.line).mid(from.column).toString();
  for (long i = from.line + 1; i < to.line; ++i) text += u'\n' + store_.Line(i).toString();
  text += u'\n' + store_.Line(to.line).left(to.column).toString();
  return text;
}

void TResultsBox::selectAll() {
  anchor_ = {};
  caret_ = DocumentEnd();
  viewport()->update();
}

void TResultsBox::copy() const {
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void TResultsBox::cut() {
  if (readOnly_ || !HasSelection()) return;
  copy();
  DeleteSelection();
}

void TResultsBox::paste() {
  if (readOnly_) return;
  QString text = QGuiApplication::clipboard()->text();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  if (!text.isEmpty()) InsertText(text);
}

void TResultsBox::undo() { Revert(undo_, redo_); }
void TResultsBox::redo() { Revert(redo_, undo_); }

void TResultsBox::Replace(Position from, Position to, QStringView text) {
  const bool told = results_box_accessible::Listening();
  const long offset = told ? OffsetOf(from) : 0;
  const QString removed = told ? Between(from, to) : QString();
  const QStringView last = store_.Line(to.line);
  QString joined = store_.Line(from.line).left(from.column).toString();
  joined += text;
  joined += last.mid(to.column);
  std::vector<TLineStore::LineRef> refs;
  qsizetype begin = 0;
  for (;;) {
    const qsizetype end = joined.indexOf(u'\n', begin);
    refs.push_back(store_.Add(QStringView(joined).mid(begin, (end < 0 ? joined.size() : end) - begin)));
    if (end < 0) break;
    begin = end + 1;
  }
  Edit edit;
  edit.first = from.line;
  edit.count = static_cast<long>(refs.size());
  edit.caretBefore = caret_;
  edit.anchorBefore = anchor_;
  // The caret ends behind the inserted text, before the old rest of the line.
  const long restLength = static_cast<long>(last.size()) - to.column;
  edit.removed = store_.Replace(from.line, to.line - from.line + 1, std::move(refs));
  const long endLine = from.line + edit.count - 1;
  edit.caretAfter = {endLine, static_cast<long>(store_.Line(endLine).size()) - restLength};
  caret_ = anchor_ = edit.caretAfter;
  undo_.push_back(std::move(edit));
  redo_.clear();
  UpdateScrollBar();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  if (told) {
    results_box_accessible::TextChanged(this, offset, removed, text.toString());
    results_box_accessible::CaretMoved(this);
  }
}

void TResultsBox::InsertText(QStringView text) {
  if (readOnly_) return;
  Replace(Start(), End(), text);
}

void TResultsBox::DeleteSelection() {
  if (HasSelection()) Replace(Start(), End(), {});
}

void TResultsBox::Revert(std::vector<Edit>& from, std::vector<Edit>& to) {
  if (readOnly_ || from.empty()) return;
  // An undo is told as the whole text changed: it is rare, and its lines
  // may lie anywhere.
  const QString before = results_box_accessible::Listening() ? toPlainText() : QString();
  Edit edit = std::move(from.back());
  from.pop_back();
  Edit back;
  back.first = edit.first;
  back.count = static_cast<long>(edit.removed.size());
  back.removed = store_.Replace(edit.first, edit.count, std::move(edit.removed));
  back.caretBefore = back.anchorBefore = edit.caretAfter;
  back.caretAfter = edit.caretBefore;
  caret_ = edit.caretBefore;
  anchor_ = edit.anchorBefore;
  to.push_back(std::move(back));
  UpdateScrollBar();
  EnsureCaretVisible();
  viewport()->update();
  if (results_box_accessible::Listening()) {
    results_box_accessible::TextChanged(this, 0, before, toPlainText());
    results_box_accessible::CaretMoved(this);
  }
}

TResultsBox::Position TResultsBox::NextChar(Position p) const {
  if (p.column < store_.Line(p.line).size()) return {p.line, p.column + 1};
  return p.line + 1 < store_.Count() ? Position{p.line + 1, 0} : p;
}

TResultsBox::Position TResultsBox::PreviousChar(Position p) const {
  if (p.column > 0) return {p.line, p.column - 1};
  return p.line > 0 ? Position{p.line - 1, static_cast<long>(store_.Line(p.line - 1).size())} : p;
}

TResultsBox::Position TResultsBox::NextWord(Position p) const {
  const QStringView line = store_.Line(p.line);
  if (p.column >= line.size()) return NextChar(p);
  long c = p.column;
  while (c < line.size() && IsWordChar(line[c])) ++c;
  while (c < line.size() && !IsWordChar(line[c])) ++c;
  return {p.line, std::max(c, p.column + 1)};
}

TResultsBox::Position TResultsBox::PreviousWord(Position p) const {
  if (p.column == 0) return PreviousChar(p);
  const QStringView line = store_.Line(p.line);
  long c = p.column;
  while (c > 0 && !IsWordChar(line[c - 1])) --c;
  while (c > 0 && IsWordChar(line[c - 1])) --c;
  return {p.line, c};
}

TResultsBox::Position TResultsBox::VisualRowMove(Position p, int rows) const {
  std::unique_ptr<QTextLayout> layout = Layout(p.line);
  int row = layout->lineForTextPosition(static_cast<int>(p.column)).lineNumber();
  const qreal x = layout->lineAt(row).cursorToX(static_cast<int>(p.column));
  for (; rows > 0; --rows) {
    if (row + 1 < layout->lineCount()) {
      ++row;
    } else if (p.line + 1 < store_.Count()) {
      layout = Layout(++p.line);
      row = 0;
    } else {
      return DocumentEnd();
    }
  }
  for (; rows < 0; ++rows) {
    if (row > 0) {
      --row;
    } else if (p.line > 0) {
      layout = Layout(--p.line);
      row = layout->lineCount() - 1;
    } else {
      return {};
    }
  }
  return {p.line, layout->lineAt(row).xToCursor(x)};
}

bool TResultsBox::MoveByKey(QKeyEvent* event) {
  const int pageRows = std::max(1, viewport()->height() / fontMetrics().lineSpacing() - 1);
  const struct {
    QKeySequence::StandardKey move, select;
    Position to;
  } moves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, NextChar(caret_)},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, PreviousChar(caret_)},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, NextWord(caret_)},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, PreviousWord(caret_)},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, {caret_.line, 0}},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
       {caret_.line, static_cast<long>(store_.Line(caret_.line).size())}},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, {}},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, DocumentEnd()},
  };
  for (const auto& m : moves) {
    if (event->matches(m.move) || event->matches(m.select)) {
      MoveCaret(m.to, event->matches(m.select));
      return true;
    }
  }
  const struct {
    QKeySequence::StandardKey move, select;
    int rows;
  } rowMoves[] = {
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, 1},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, -1},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, pageRows},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, -pageRows},
  };
  for (const auto& m : rowMoves) {
    if (event->matches(m.move) || event->matches(m.select)) {
      MoveCaret(VisualRowMove(caret_, m.rows), event->matches(m.select));
      return true;
    }
  }
  return false;
}

void TResultsBox::MoveCaret(Position to, bool select) {
  caret_ = to;
  if (!select) anchor_ = to;
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  results_box_accessible::CaretMoved(this);
}

void TResultsBox::keyPressEvent(QKeyEvent* event) {
  const bool editable = !readOnly_;
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::Redo)) {
    redo();
  } else if (MoveByKey(event)) {
  } else if (editable && (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Delete))) {
    if (!HasSelection()) caret_ = event->key() == Qt::Key_Backspace ? PreviousChar(caret_) : NextChar(caret_);
    DeleteSelection();
  } else if (editable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    InsertText(u"\n");
  } else if (const QString text = event->text();
             editable && !text.isEmpty() && text.at(0).isPrint() &&
             !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    InsertText(text);
  } else {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

std::unique_ptr<QTextLayout> TResultsBox::Layout(long line) const {
  auto layout = std::make_unique<QTextLayout>(store_.Line(line).toString(), font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  qreal y = 0;
  for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
    row.setLineWidth(WrapWidth());
    row.setPosition(QPointF(0, y));
    y += row.height();
  }
  layout->endLayout();
  return layout;
}

int TResultsBox::WrapWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

int TResultsBox::LineHeight(long line) const {
  // An empty line is one row of the font, as a laid-out row would be.
  if (store_.Line(line).isEmpty()) return static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
  return static_cast<int>(std::ceil(Layout(line)->boundingRect().height()));
}

void TResultsBox::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const Position from = Start(), to = End();
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));
  int y = kMargin;
  for (long line = topLine_; line < store_.Count() && y < viewport()->height(); ++line) {
    const std::unique_ptr<QTextLayout> layout = Layout(line);
    QList<QTextLayout::FormatRange> selections;
    if (line >= from.line && line <= to.line && from != to) {
      const long begin = line == from.line ? from.column : 0;
      const long end = line == to.line ? to.column : static_cast<long>(store_.Line(line).size());
      selections.push_back({static_cast<int>(begin), static_cast<int>(end - begin), selected});
    }
    layout->draw(&painter, QPointF(kMargin, y), selections);
    if (line == caret_.line && hasFocus() && caretShown_ && !readOnly_)
      layout->drawCursor(&painter, QPointF(kMargin, y), static_cast<int>(caret_.column));
    y += static_cast<int>(std::ceil(layout->boundingRect().height()));
  }
}

TResultsBox::Position TResultsBox::PositionAt(QPoint point) const {
  int y = kMargin;
  for (long line = topLine_; line < store_.Count(); ++line) {
    const std::unique_ptr<QTextLayout> layout = Layout(line);
    const int height = static_cast<int>(std::ceil(layout->boundingRect().height()));
    if (point.y() < y + height || line + 1 == store_.Count()) {
      for (int row = 0; row < layout->lineCount(); ++row) {
        const QTextLine text = layout->lineAt(row);
        if (point.y() < y + text.y() + text.height() || row + 1 == layout->lineCount())
          return {line, text.xToCursor(point.x() - kMargin)};
      }
    }
    y += height;
  }
  return DocumentEnd();
}

void TResultsBox::EnsureCaretVisible() {
  if (caret_.line < topLine_) {
    SetTopLine(caret_.line);
    return;
  }
  const int room = viewport()->height() - kMargin;
  int height = 0;
  for (long line = topLine_; line <= caret_.line; ++line) {
    height += LineHeight(line);
    if (height > room) break;
  }
  if (height <= room) return;
  long top = caret_.line;
  height = LineHeight(top);
  while (top > 0 && height + LineHeight(top - 1) <= room) height += LineHeight(--top);
  SetTopLine(top);
}

void TResultsBox::UpdateScrollBar() {
  // The bar counts lines, as a plain text box's does: the last top line is
  // the one from which the last lines fill the box.
  const int room = viewport()->height() - kMargin;
  long top = store_.Count() - 1;
  int height = LineHeight(top);
  while (top > 0 && height + LineHeight(top - 1) <= room) height += LineHeight(--top);
  const int rows = std::max(1, room / std::max(1, fontMetrics().lineSpacing()));
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(rows);
  bar->setRange(0, static_cast<int>(top));
  topLine_ = std::min<long>(topLine_, top);
}

void TResultsBox::SetTopLine(long line) {
  topLine_ = line;
  verticalScrollBar()->setValue(static_cast<int>(line));
  viewport()->update();
}

void TResultsBox::scrollContentsBy(int, int) {
  topLine_ = verticalScrollBar()->value();
  viewport()->update();
}

void TResultsBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

void TResultsBox::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateScrollBar();
}

void TResultsBox::mousePressEvent(QMouseEvent* event) {
  const Position at = PositionAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton) {
    selecting_ = true;
    MoveCaret(at, event->modifiers() & Qt::ShiftModifier);
  } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !readOnly_) {
    MoveCaret(at, false);
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (!text.isEmpty()) InsertText(text);
  }
}

void TResultsBox::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  QPoint point = event->position().toPoint();
  // Dragging past an edge scrolls the text along.
  if (point.y() < 0 && topLine_ > 0) SetTopLine(topLine_ - 1);
  if (point.y() > viewport()->height() && topLine_ < verticalScrollBar()->maximum()) SetTopLine(topLine_ + 1);
  point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
  MoveCaret(PositionAt(point), true);
}

void TResultsBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  selecting_ = false;
  if (HasSelection() && QGuiApplication::clipboard()->supportsSelection())
    QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
}

void TResultsBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Position at = PositionAt(event->position().toPoint());
  const QStringView line = store_.Line(at.line);
  long begin = at.column, end = at.column;
  while (begin > 0 && IsWordChar(line[begin - 1])) --begin;
  while (end < line.size() && IsWordChar(line[end])) ++end;
  anchor_ = {at.line, begin};
  caret_ = {at.line, end};
  selecting_ = false;
  viewport()->update();
}

std::unique_ptr<QMenu> TResultsBox::CreateContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const bool editable = !readOnly_;
  const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto act) {
    QAction* action = menu->addAction(text, this, act);
    action->setShortcut(key);
    action->setEnabled(enabled);
    action->setObjectName(text);
  };
  add(tr("&Undo"), QKeySequence::Undo, editable && IsUndoAvailable(), [this] { undo(); });
  add(tr("&Redo"), QKeySequence::Redo, editable && IsRedoAvailable(), [this] { redo(); });
  menu->addSeparator();
  add(tr("Cu&t"), QKeySequence::Cut, editable && HasSelection(), [this] { cut(); });
  add(tr("&Copy"), QKeySequence::Copy, HasSelection(), [this] { copy(); });
  add(tr("&Paste"), QKeySequence::Paste, editable && !QGuiApplication::clipboard()->text().isEmpty(),
      [this] { paste(); });
  add(tr("Delete"), QKeySequence::UnknownKey, editable && HasSelection(), [this] { DeleteSelection(); });
  menu->addSeparator();
  add(tr("Select All"), QKeySequence::SelectAll, !IsEmpty(), [this] { selectAll(); });
  return menu;
}

void TResultsBox::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu = CreateContextMenu();
  menu->exec(event->globalPos());
}

void TResultsBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  viewport()->update();
}

void TResultsBox::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  viewport()->update();
}

void TResultsBox::RestartBlink() {
  caretShown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) blink_.start(flash / 2, this);
}

void TResultsBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
  caretShown_ = !caretShown_;
  viewport()->update();
}

void TResultsBox::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) InsertText(event->commitString());
  event->accept();
}

QVariant TResultsBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImEnabled) return !readOnly_;
  return QAbstractScrollArea::inputMethodQuery(query);
}
