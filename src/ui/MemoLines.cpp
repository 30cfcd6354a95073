#include "ui/MemoLines.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

TMemoLines::TMemoLines(QPlainTextEdit* memo) : memo_(memo) {}

void TMemoLines::Clear() {
  pending_.clear();
  pendingLines_ = 0;
  wroteSinceClear_ = false;
  memo_->clear();
}

void TMemoLines::Append(std::string_view line) {
  if (pendingLines_ > 0) {
    pending_ += '\n';
  } else if (pending_.capacity() < 4096) {
    pending_.reserve(4096);
  }
  pending_.append(line);
  ++pendingLines_;
}

void TMemoLines::Flush() {
  if (pendingLines_ == 0) return;
  const QString batch =
      QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size()));
  pending_.clear();
  pendingLines_ = 0;

  QTextDocument* document = memo_->document();
  const bool newLine = wroteSinceClear_ || !document->isEmpty();
  // Undo records of a long trace would cost as much as the text itself.
  const bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  if (newLine) cursor.insertBlock();
  cursor.insertText(batch);
  cursor.endEditBlock();
  document->setUndoRedoEnabled(undo);
  wroteSinceClear_ = true;

  // Like a memo's own append: the caret goes to the end and the end shows.
  memo_->setTextCursor(cursor);
  memo_->ensureCursorVisible();
}
