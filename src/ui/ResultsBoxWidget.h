#pragma once
// The results box Memo1: an editable box of text lines that wraps them at its
// width and has a vertical scroll bar, like a plain text box, but over a line
// store: a line is laid out only while it is shown, so a trace of millions
// of lines costs about what its text costs. An editor made for large texts
// (QScintilla), set up to wrap and to follow the end as this box does, took
// 77 s for the 1.5 million lines of a 100,000-iteration trace, against 0.2 s
// here, and its cost a line grew fivefold from 150,000 lines to 1.5 million.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

#include "ui/LineStore.h"

class QMenu;
class QTextLayout;

class TResultsBox : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText)

 public:
  // A place in the text: a line and a character in it.
  struct Position {
    long line = 0;
    long column = 0;
    auto operator<=>(const Position&) const = default;
  };

  explicit TResultsBox(QWidget* parent = nullptr);
  ~TResultsBox() override;

  // The text as a whole, lines joined by "\n"; setting it starts afresh and
  // forgets the edits to undo.
  QString toPlainText() const { return store_.Text(); }
  void setPlainText(const QString& text);
  void clear() { setPlainText(QString()); }
  // Puts `text` (lines joined by "\n") at the end: on a line of its own when
  // `newLine`, else on the end of the last line. The caret follows it and the
  // end comes into view. Not an edit of the user's: nothing to undo.
  void AppendAtEnd(QStringView text, bool newLine);
  bool IsEmpty() const { return store_.Count() == 1 && store_.Line(0).isEmpty(); }

  long blockCount() const { return store_.Count(); }
  QStringView Line(long i) const { return store_.Line(i); }

  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Tab moves the focus on, as in the other boxes of the window.
  bool tabChangesFocus() const { return true; }

  Position Caret() const { return caret_; }
  Position Anchor() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  // Selects from `anchor` to `caret` (each brought into the text), the
  // caret shown.
  void SetSelection(Position anchor, Position caret);

  // Places as offsets into toPlainText(), for assistive tools.
  long CharacterCount() const { return store_.Characters(); }
  long OffsetOf(Position p) const { return store_.StartOf(p.line) + p.column; }
  Position PositionOf(long offset) const;
  // The place of the character at p on the box, empty where it is not shown;
  // and the place at a point of the box.
  QRect CharacterRect(Position p) const;
  Position PositionAtPoint(QPoint point) const { return PositionAt(viewport()->mapFrom(this, point)); }
  QString SelectedText() const;
  // The text from `from` to `to` (in that order), lines joined by "\n".
  QString Between(Position from, Position to) const;
  void selectAll();
  void copy() const;
  void cut();
  void paste();
  void undo();
  void redo();
  bool IsUndoAvailable() const { return !undo_.empty(); }
  bool IsRedoAvailable() const { return !redo_.empty(); }
  // The standard menu of an editable box: undo, redo, cut, copy, paste,
  // delete, select all.
  std::unique_ptr<QMenu> CreateContextMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // One edit of the user's, as the line places before and after it.
  struct Edit {
    long first = 0;
    long count = 0;  // lines the edit left
    std::vector<TLineStore::LineRef> removed;
    Position caretBefore, anchorBefore, caretAfter;
  };

  // `told`: assistive tools hear of the lines appended.
  void AppendAtEnd(QStringView text, bool newLine, bool told);
  void Replace(Position from, Position to, QStringView text);
  void InsertText(QStringView text);
  void DeleteSelection();
  void Revert(std::vector<Edit>& from, std::vector<Edit>& to);
  void MoveCaret(Position to, bool select);
  Position Start() const { return std::min(caret_, anchor_); }
  Position End() const { return std::max(caret_, anchor_); }
  Position DocumentEnd() const;
  Position NextChar(Position p) const;
  Position PreviousChar(Position p) const;
  Position NextWord(Position p) const;
  Position PreviousWord(Position p) const;
  Position VisualRowMove(Position p, int rows) const;
  bool MoveByKey(QKeyEvent* event);

  std::unique_ptr<QTextLayout> Layout(long line) const;
  int WrapWidth() const;
  int LineHeight(long line) const;
  Position PositionAt(QPoint point) const;
  void EnsureCaretVisible();
  void UpdateScrollBar();
  void SetTopLine(long line);
  void RestartBlink();

  TLineStore store_;
  Position caret_, anchor_;
  long topLine_ = 0;
  bool readOnly_ = false;
  bool caretShown_ = true;
  bool selecting_ = false;
  std::vector<Edit> undo_, redo_;
  QBasicTimer blink_;
};
