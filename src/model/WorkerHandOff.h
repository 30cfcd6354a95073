#pragma once
// The hand-off between a worker that writes lines and now and then has a
// message to show, and the thread that serves it (the one that owns the
// results box and the message boxes):
// - lines reach the server in order, in chunks; the worker is held back
//   while `capacity` lines wait, so that a run given up leaves no seconds of
//   lines still to be shown;
// - a message is a rendezvous: the server receives it after every line
//   written before it, and the worker waits until the server has shown it;
// - the worker's end wakes the server;
// - the server may give the run up, which frees the worker from every wait
//   and makes whatever it hands over from then on go nowhere.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/LineList.h"

// Lines, each ended by '\n'.
struct LineChunk {
  std::string text;
  long lines = 0;
};

class WorkerHandOff {
 public:
  explicit WorkerHandOff(long capacity) : capacity_(capacity) {}
  WorkerHandOff(const WorkerHandOff&) = delete;
  WorkerHandOff& operator=(const WorkerHandOff&) = delete;

  // The worker's side. Hand passes a chunk on; with `wait`, it first waits
  // while the server has `capacity` lines or more to take. Ask returns once
  // the server has shown the message. Both return false when the run was
  // given up (the chunk or the message then goes nowhere). Finish is the
  // worker's last call; what it wrote before it is seen by the server that
  // takes `finished`.
  bool Hand(LineChunk chunk, bool wait);
  bool Ask(std::string_view message);
  void Finish();

  // The server's side. Take waits up to `wait` for something to do, then
  // takes chunks of about `maxLines` lines at most (every one, when a
  // message or the end is waiting behind them), the message and whether the
  // worker has finished. After showing a message it calls Shown.
  struct Taken {
    std::deque<LineChunk> chunks;
    std::optional<std::string> message;
    bool finished = false;
  };
  Taken Take(std::chrono::nanoseconds wait, long maxLines);
  void Shown();
  void Abandon();

 private:
  const long capacity_;
  std::mutex mutex_;
  std::condition_variable serverWake_;
  std::condition_variable workerWake_;
  std::deque<LineChunk> chunks_;
  long queuedLines_ = 0;
  std::optional<std::string> message_;
  bool shown_ = false;
  bool finished_ = false;
  bool abandoned_ = false;
};

// The worker's line list: lines gathered into chunks of at most
// `chunkLines` lines or about `chunkBytes` bytes, each handed over when
// full, the last by Flush.
class HandedLines final : public rtl::LineList {
 public:
  HandedLines(WorkerHandOff& handOff, long chunkLines, std::size_t chunkBytes)
      : handOff_(handOff), chunkLines_(chunkLines), chunkBytes_(chunkBytes) {}

  // A worker's list is never shown, so it has nothing to clear but what it
  // has not handed over yet.
  void Clear() override { local_ = LineChunk{}; }
  void Append(std::string_view line) override;

  // Hands over what is gathered, without waiting for room.
  void Flush() { Hand(false); }

 private:
  void Hand(bool wait);

  WorkerHandOff& handOff_;
  const long chunkLines_;
  const std::size_t chunkBytes_;
  LineChunk local_;
};

// The chunk's lines appended to `lines` one by one.
void AppendChunk(rtl::LineList& lines, const LineChunk& chunk);
