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
// The edges of the fast path's forms, drawn on purpose: beside the cases
// above, not instead of any.
constexpr long kEdgeCases = kCases / 4;
// Systems with cross terms, of both families: beside the others too.
constexpr long kCrossCases = kCases / 4;
constexpr long kEdgeCrossCases = kCases / 8;
// Line searches that halve far, for the trials the fast one passes over.
constexpr long kHalvingCases = kCases / 8;
constexpr int kShards = 16;
constexpr int kMostReported = 5;

// splitmix64, seeded with the case's index and the family's salt.
class SeededChoices : public CaseChoices {
 public:
  SeededChoices(std::uint64_t index, std::uint64_t salt)
      : state_(0x5eed0f5017e55eedULL ^ (index * 0x9E3779B97F4A7C15ULL) ^ salt) {}
  std::uint64_t Next() override {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// The shard's part of `cases` cases of one family.
void CheckShard(int shard, long cases, std::uint64_t salt, SolverCase (*draw)(CaseChoices&), const char* family) {
  const long first = cases * shard / kShards, last = cases * (shard + 1) / kShards;
  int reported = 0;
  for (long index = first; index < last && reported < kMostReported; ++index) {
    SeededChoices choices(static_cast<std::uint64_t>(index), salt);
    const SolverCase c = draw(choices);
    const std::string diff = CompareSolverPaths(c);
    if (!diff.empty()) {
      ++reported;
      ADD_FAILURE() << family << " " << index << ": " << DescribeSolverCase(c) << diff;
    }
  }
}

class SolverPaths : public testing::TestWithParam<int> {};

TEST_P(SolverPaths, AgreeWithTheReference) { CheckShard(GetParam(), kCases, 0, DrawSolverCase, "case"); }

TEST_P(SolverPaths, AgreeWithTheReferenceAtTheEdgesOfTheFastForms) {
  CheckShard(GetParam(), kEdgeCases, 0xED6E5ULL << 32, DrawEdgeSolverCase, "edge case");
}

TEST_P(SolverPaths, AgreeWithTheReferenceWithCrossTerms) {
  CheckShard(GetParam(), kCrossCases, 0xC4055ULL << 32, DrawCrossSolverCase, "cross case");
}

TEST_P(SolverPaths, AgreeWithTheReferenceWithCrossTermsAtTheEdgesOfTheFastForms) {
  CheckShard(GetParam(), kEdgeCrossCases, 0xC405ED6EULL << 24, DrawEdgeCrossSolverCase, "cross edge case");
}

TEST_P(SolverPaths, AgreeWithTheReferenceWhereLineSearchesHalveFar) {
  CheckShard(GetParam(), kHalvingCases, 0x4A1FULL << 40, DrawHalvingSolverCase, "halving case");
}

INSTANTIATE_TEST_SUITE_P(Shards, SolverPaths, testing::Range(0, kShards));

}  // namespace
