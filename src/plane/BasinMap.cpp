#include "plane/BasinMap.h"

namespace plane {

// Unfinished: the mapping and the pool come next; these return empty maps.

int BasinLimit(int maxIter) { return maxIter < 1 ? 1 : (maxIter > kBasinIterationCap ? kBasinIterationCap : maxIter); }
bool SameRoot(int, const TVector&, const TVector&, long double) { return false; }
BasinMap ComputeBasinMap(const BasinRequest&, int) { return {}; }

struct BasinMapper::Impl {
  int threads = 1;
  std::uint64_t generation = 0;
};

BasinMapper::BasinMapper(int threads) : impl_(std::make_unique<Impl>()) { impl_->threads = threads < 1 ? 1 : threads; }
BasinMapper::~BasinMapper() = default;
int BasinMapper::Threads() const { return impl_->threads; }
void BasinMapper::SetPassCallback(PassCallback) {}
std::uint64_t BasinMapper::Start(const BasinRequest&) { return ++impl_->generation; }
void BasinMapper::Cancel() {}
std::shared_ptr<const BasinMap> BasinMapper::Latest() const { return nullptr; }
bool BasinMapper::Busy() const { return false; }
void BasinMapper::Progress(long& rowsDone, long& rowsTotal) const { rowsDone = rowsTotal = 0; }
std::shared_ptr<const BasinMap> BasinMapper::Wait() { return nullptr; }
void BasinMapper::WaitIdle() {}

}  // namespace plane
