#include "model/WorkerHandOff.h"

#include <utility>

bool WorkerHandOff::Hand(LineChunk chunk, bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) workerWake_.wait(lock, [this] { return queuedLines_ < capacity_ || abandoned_; });
  if (abandoned_) return false;
  queuedLines_ += chunk.lines;
  chunks_.push_back(std::move(chunk));
  lock.unlock();
  serverWake_.notify_one();
  return true;
}

bool WorkerHandOff::Ask(std::string_view message) {
  std::unique_lock lock(mutex_);
  if (abandoned_) return false;
  message_.emplace(message);
  shown_ = false;
  serverWake_.notify_one();
  workerWake_.wait(lock, [this] { return shown_ || abandoned_; });
  return shown_;
}

void WorkerHandOff::Finish() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  serverWake_.notify_one();
}

WorkerHandOff::Taken WorkerHandOff::Take(std::chrono::nanoseconds wait, long maxLines) {
  Taken taken;
  {
    std::unique_lock lock(mutex_);
    serverWake_.wait_for(lock, wait,
                         [&] { return finished_ || message_.has_value() || (maxLines > 0 && !chunks_.empty()); });
    const bool all = finished_ || message_.has_value();
    long takenLines = 0;
    while (!chunks_.empty() && (all || takenLines < maxLines)) {
      takenLines += chunks_.front().lines;
      taken.chunks.push_back(std::move(chunks_.front()));
      chunks_.pop_front();
    }
    queuedLines_ -= takenLines;
    taken.message.swap(message_);
    taken.finished = finished_;
  }
  workerWake_.notify_one();
  return taken;
}

void WorkerHandOff::Shown() {
  {
    const std::lock_guard lock(mutex_);
    shown_ = true;
  }
  workerWake_.notify_one();
}

void WorkerHandOff::Abandon() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    chunks_.clear();
    queuedLines_ = 0;
  }
  workerWake_.notify_all();
}

void HandedLines::Append(std::string_view line) {
  if (local_.text.empty()) local_.text.reserve(chunkBytes_ + 256);
  local_.text.append(line);
  local_.text.push_back('\n');
  ++local_.lines;
  if (local_.lines >= chunkLines_ || local_.text.size() >= chunkBytes_) Hand(true);
}

void HandedLines::Hand(bool wait) {
  if (local_.lines == 0) return;
  handOff_.Hand(std::move(local_), wait);
  local_ = LineChunk{};
}

void AppendChunk(rtl::LineList& lines, const LineChunk& chunk) {
  std::string_view text = chunk.text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.Append(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
}
