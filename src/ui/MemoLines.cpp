/*
 * Gathers appended lines in one string and moves them, whole or in slices, into the text widget.
 * pendingLines_ counts what still waits, while lineCount_ includes what is shown, so Flush lowers
 * only the first. Clear resets both along with the widget.
 */
#include "ui/MemoLines.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

TMemoLines::TMemoLines(QPlainTextEdit* memo) : memo_(memo) {}

void TMemoLines::Clear() {
  pending_.clear();
  pendingLines_ = 0;
  lineCount_ = 0;
  wroteSinceClear_ = false;
  memo_->clear();
}

void TMemoLines::Append(std::string_view line) {
  // The count decides, because a first pending line may be empty text.
  if (pendingLines_ > 0) {
    pending_ += '\n';
  } else if (pending_.capacity() < 4096) {
    pending_.reserve(4096);
  }
  pending_.append(line);
  ++pendingLines_;
  ++lineCount_;
}

void TMemoLines::DropPending() {
  lineCount_ -= pendingLines_;
  pendingLines_ = 0;
  // Swapping gives the buffer's memory back, which clear() need not do.
  std::string().swap(pending_);
}

void TMemoLines::Flush(long maxLines) {
  if (pendingLines_ == 0 || maxLines <= 0) return;
  std::size_t end = pending_.size();
  if (maxLines < pendingLines_) {
    end = 0;
    // With "a\nb\nc" and maxLines 2, end goes 2, 4, then 3: the batch is "a\nb" and "c" stays
    // pending.
    for (long i = 0; i < maxLines; ++i) end = pending_.find('\n', end) + 1;
    --end;
  }
  const QString batch = QString::fromUtf8(pending_.data(), static_cast<qsizetype>(end));
  if (end == pending_.size()) {
    pending_.clear();
    pendingLines_ = 0;
  } else {
    pending_.erase(0, end + 1);
    pendingLines_ -= maxLines;
  }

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
