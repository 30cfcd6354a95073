// Every path of the solver against the plain reference, on cases drawn from
// the fuzzer's bytes: the same comparison as the tests' seeded check, bit for
// bit on the result, the iterations, X, the error, the messages and the trace.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "support/SolverPaths.h"

namespace {

class FuzzedChoices : public CaseChoices {
 public:
  explicit FuzzedChoices(FuzzedDataProvider& in) : in_(in) {}
  std::uint64_t Next() override { return in_.ConsumeIntegral<std::uint64_t>(); }

 private:
  FuzzedDataProvider& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  FuzzedChoices choices(in);
  const SolverCase c = DrawSolverCase(choices);
  const std::string diff = CompareSolverPaths(c);
  if (!diff.empty()) {
    std::fprintf(stderr, "%s%s", DescribeSolverCase(c).c_str(), diff.c_str());
    __builtin_trap();
  }
  return 0;
}
