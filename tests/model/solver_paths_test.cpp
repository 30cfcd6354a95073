// Every path of the solver against the plain reference, on a fixed set of
// seeded random cases. The set is split into shards that CTest runs side by
// side; each case is drawn from its own index, so a failure names the one
// case to look at, whatever the split.

#include <gtest/gtest.h>

#include <cstdint>

#include "support/SolverPaths.h"

#ifndef ROOTWISE_SOLVER_CASES
#define ROOTWISE_SOLVER_CASES 1000000
#endif

namespace {

constexpr long kCases = ROOTWISE_SOLVER_CASES;
constexpr int kShards = 16;
constexpr int kMostReported = 5;

// splitmix64, seeded with the case's index.
class SeededChoices : public CaseChoices {
 public:
  explicit SeededChoices(std::uint64_t index) : state_(0x5eed0f5017e55eedULL ^ (index * 0x9E3779B97F4A7C15ULL)) {}
  std::uint64_t Next() override {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

class SolverPaths : public testing::TestWithParam<int> {};

TEST_P(SolverPaths, AgreeWithTheReference) {
  const long first = kCases * GetParam() / kShards, last = kCases * (GetParam() + 1) / kShards;
  int reported = 0;
  for (long index = first; index < last && reported < kMostReported; ++index) {
    SeededChoices choices(static_cast<std::uint64_t>(index));
    const SolverCase c = DrawSolverCase(choices);
    const std::string diff = CompareSolverPaths(c);
    if (!diff.empty()) {
      ++reported;
      ADD_FAILURE() << "case " << index << ": " << DescribeSolverCase(c) << diff;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, SolverPaths, testing::Range(0, kShards));

}  // namespace
