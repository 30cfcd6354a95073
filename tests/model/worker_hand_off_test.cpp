// The hand-off between a worker and the thread that serves it: lines in
// order however they are taken, the worker held back while the server has
// enough, a message after the lines before it and the worker waiting until
// it is shown, and a run given up that frees the worker from every wait.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "model/WorkerHandOff.h"

namespace {

using std::chrono::milliseconds;

class RecordedLines final : public rtl::LineList {
 public:
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

std::string LineText(int k) { return "line " + std::to_string(k); }

TEST(WorkerHandOff, LinesArriveInOrderHoweverTheServerTakesThem) {
  for (long maxLines : {1L, 7L, 1000L}) {
    WorkerHandOff handOff(64);
    std::thread worker([&] {
      HandedLines lines(handOff, 5, 1 << 16);
      for (int k = 0; k < 2000; ++k) lines.Append(LineText(k));
      lines.Flush();
      handOff.Finish();
    });
    RecordedLines shown;
    for (bool finished = false; !finished;) {
      const WorkerHandOff::Taken taken = handOff.Take(milliseconds(50), maxLines);
      for (const LineChunk& chunk : taken.chunks) AppendChunk(shown, chunk);
      finished = taken.finished;
    }
    worker.join();
    ASSERT_EQ(shown.lines.size(), 2000u) << "at most " << maxLines << " a take";
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(shown.lines[k], LineText(k));
  }
}

TEST(WorkerHandOff, ChunksEndAtTheirLineOrByteCount) {
  WorkerHandOff handOff(1000);
  HandedLines lines(handOff, 3, 10);
  for (const char* line : {"a", "b", "c", "d", "0123456789", "e"}) lines.Append(line);
  lines.Flush();
  const WorkerHandOff::Taken taken = handOff.Take(milliseconds(0), 1000);
  ASSERT_EQ(taken.chunks.size(), 3u);
  EXPECT_EQ(taken.chunks[0].text, "a\nb\nc\n");
  EXPECT_EQ(taken.chunks[1].text, "d\n0123456789\n");
  EXPECT_EQ(taken.chunks[1].lines, 2);
  EXPECT_EQ(taken.chunks[2].text, "e\n");
  EXPECT_FALSE(taken.finished);
}

TEST(WorkerHandOff, TheWorkerWaitsWhileTheServerHasEnough) {
  WorkerHandOff handOff(10);
  std::atomic<int> handed = 0;
  std::thread worker([&] {
    for (int k = 0; k < 3; ++k) {
      handOff.Hand(LineChunk{"x\nx\nx\nx\nx\nx\n", 6}, true);
      ++handed;
    }
  });
  // Two chunks fill the room (12 lines of 10); the third waits for a take.
  while (handed < 2) std::this_thread::yield();
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(handed, 2);
  const WorkerHandOff::Taken taken = handOff.Take(milliseconds(0), 1000);
  EXPECT_EQ(taken.chunks.size(), 2u);
  worker.join();
  EXPECT_EQ(handed, 3);
}

TEST(WorkerHandOff, AMessageComesAfterTheLinesBeforeItAndTheWorkerWaitsForIt) {
  WorkerHandOff handOff(1000);
  std::atomic<bool> asked = false, answered = false;
  std::thread worker([&] {
    HandedLines lines(handOff, 100, 1 << 16);
    lines.Append("before");
    lines.Flush();
    asked = true;
    answered = handOff.Ask("Singular");
    lines.Append("after");
    lines.Flush();
    handOff.Finish();
  });
  // However few lines the server asks for, the message brings every line
  // ahead of it.
  WorkerHandOff::Taken taken;
  while (!taken.message) taken = handOff.Take(milliseconds(50), 0);
  RecordedLines shown;
  for (const LineChunk& chunk : taken.chunks) AppendChunk(shown, chunk);
  EXPECT_EQ(shown.lines, std::vector<std::string>{"before"});
  EXPECT_EQ(*taken.message, "Singular");
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(answered);
  handOff.Shown();
  for (bool finished = false; !finished;) {
    taken = handOff.Take(milliseconds(50), 1000);
    for (const LineChunk& chunk : taken.chunks) AppendChunk(shown, chunk);
    finished = taken.finished;
  }
  worker.join();
  EXPECT_TRUE(asked && answered);
  EXPECT_EQ(shown.lines, (std::vector<std::string>{"before", "after"}));
}

TEST(WorkerHandOff, GivingUpFreesTheWorkerFromEitherWait) {
  for (bool waitingOnAMessage : {false, true}) {
    WorkerHandOff handOff(1);
    std::atomic<bool> freed = false;
    bool handedAfter = true, answered = true;
    std::thread worker([&] {
      handOff.Hand(LineChunk{"x\n", 1}, true);
      if (waitingOnAMessage) {
        answered = handOff.Ask("Singular");
      } else {
        handOff.Hand(LineChunk{"y\n", 1}, true);  // waits: the room is full
      }
      handedAfter = handOff.Hand(LineChunk{"z\n", 1}, false);
      freed = true;
    });
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(freed);
    handOff.Abandon();
    worker.join();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(handedAfter);
    if (waitingOnAMessage) {
      EXPECT_FALSE(answered);
    }
    const WorkerHandOff::Taken taken = handOff.Take(milliseconds(0), 1000);
    EXPECT_TRUE(taken.chunks.empty());
  }
}

TEST(WorkerHandOff, TheEndWakesAWaitingServer) {
  WorkerHandOff handOff(1000);
  std::thread worker([&] {
    std::this_thread::sleep_for(milliseconds(20));
    handOff.Finish();
  });
  const auto before = std::chrono::steady_clock::now();
  const WorkerHandOff::Taken taken = handOff.Take(std::chrono::hours(1), 1000);
  worker.join();
  EXPECT_TRUE(taken.finished);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));
}

}  // namespace
