#include "ui/MemoLines.h"

#include <QString>

#include "ui/ResultsBoxWidget.h"

TMemoLines::TMemoLines(TResultsBox* memo) : memo_(memo) {}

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

  memo_->AppendAtEnd(batch, wroteSinceClear_ || !memo_->IsEmpty());
  wroteSinceClear_ = true;
}
