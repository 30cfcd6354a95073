#include "plane/BasinMap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <optional>
#include <mutex>
#include <thread>

#include "plane/RootPolisher.h"
#include "rtl/FloatErrors.h"

namespace plane {

namespace {

// Rows are checked for a cancel this often within a row; a start that runs
// long is stopped inside the solve through its control.
constexpr int kCancelCheckCells = 32;

// Coarse passes, as divisors of the full size.
constexpr int kPassDivisors[] = {8, 4, 2};
constexpr int kMinPassCells = 8;

struct Cluster {
  TVector X;
  long double residual = 0;
  std::uint64_t bestCell = 0;  // row-order index of the cell whose polished end point X is
  std::uint32_t cells = 0;
  // RootPolisher::Radius of the cluster's first point, which a better one
  // leaves: the two differ by a few ulps, the radius has room for that.
  long double radius = 0;
};

// The better representative: the smaller max |F_i|, then the earlier cell,
// so that the choice does not depend on the order in which cells are seen.
bool Better(long double residual, std::uint64_t cell, const Cluster& than) {
  if (residual < than.residual) return true;
  if (than.residual < residual) return false;
  return cell < than.bestCell;
}

void Absorb(Cluster& into, const Cluster& from) {
  into.cells += from.cells;
  if (Better(from.residual, from.bestCell, into)) {
    into.X = from.X;
    into.residual = from.residual;
    into.bestCell = from.bestCell;
  }
}

// 4 sqrt(tol), tol floored at 1e-24: the root bound per unit of size.
long double RootFactor(long double tol) { return 4 * std::sqrt(tol > 1e-24L ? tol : 1e-24L); }

long double RootBound(long double factor, long double a, long double b) {
  const long double fa = std::fabs(a), fb = std::fabs(b);
  const long double scale = fa > fb ? (fa > 1 ? fa : 1) : (fb > 1 ? fb : 1);
  return factor * scale;
}

bool SameRootScaled(int n, const TVector& a, const TVector& b, long double factor) {
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(a.e[i] - b.e[i]) <= RootBound(factor, a.e[i], b.e[i]))) return false;
  return true;
}

// True when X lies inside the root's radius, every coordinate.
bool WithinRadius(int n, const TVector& root, long double radius, const TVector& X) {
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(X.e[i] - root.e[i]) < radius)) return false;
  return true;
}

long double MaxResidual(const QuadraticSnapshot& system, const TVector& X) {
  TVector F;
  SnapshotResiduals(system, X, F);
  long double e = 0;
  for (int i = 0; i < system.n; ++i) {
    const long double a = std::fabs(F.e[i]);
    if (!(a <= e)) e = a > e ? a : HUGE_VALL;  // NaN counts as the worst
  }
  return e;
}

// One pass: a grid of cells computed row by row by any number of workers,
// then finished by one of them.
class PassJob {
 public:
  PassJob(const BasinRequest& request, std::uint64_t generation, int pass, int passCount, int width, int height)
      : request_(request),
        prepared_(PrepareSnapshot(request.system)),
        limit_(BasinLimit(request.maxIter)),
        polisher_(request.system),
        height_(height),
        factor_(RootFactor(kPolishTolerance)) {
    map_ = std::make_shared<BasinMap>();
    map_->generation = generation;
    map_->pass = pass;
    map_->passCount = passCount;
    map_->width = width;
    map_->height = height;
    map_->slice = request.slice;
    map_->rect = request.rect;
    map_->limit = limit_;
    map_->tol = request.tol;
    map_->method = request.method;
    map_->rootTol = RelativeTolerance(request.system, request.tol);
    map_->system = request.system;
    map_->limitCapped = request.maxIter > kBasinIterationCap;
    map_->cells.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    rowRoots_.resize(static_cast<std::size_t>(height));
    rowOverflowed_.resize(static_cast<std::size_t>(height));
  }

  // Computes rows until none is left or `cancelled` says so; a stop request
  // on `control` ends the solve in progress. Returns true to the one caller
  // that completed the last row, which then calls Finish. A worker may
  // arrive after the pass is finished and its map handed out: it finds no
  // row left and touches nothing else.
  template <typename Cancelled>
  bool Work(const Cancelled& cancelled, SolveControl* control) {
    const bool last = WorkRows(cancelled, control);
    // The end points' residuals may overflow; no flag is left to the thread.
    rtl::ClearFloatErrors();
    return last;
  }

  int RowsDone() const { return rowsDone_.load(std::memory_order_relaxed); }

  // Numbers the roots by their coordinates and hands out the map.
  std::shared_ptr<BasinMap> Finish() {
    const int n = request_.system.n;
    const long double factor = factor_;
    const int width = map_->width;

    // The rows' roots join the pass's table in row order, so that which
    // roots are listed, and where crowded ones go, does not depend on the
    // order in which the workers finished their rows.
    std::vector<Cluster> clusters;
    bool overflowed = false;
    std::vector<std::array<std::uint8_t, kMaxListedRoots>> global(static_cast<std::size_t>(height_));
    for (std::size_t row = 0; row < global.size(); ++row) {
      if (rowOverflowed_[row] != 0) overflowed = true;
      const std::vector<Cluster>& local = rowRoots_[row];
      for (std::size_t r = 0; r < local.size(); ++r) {
        int found = -1;
        for (std::size_t g = 0; g < clusters.size() && found < 0; ++g)
          if (SameRootScaled(n, clusters[g].X, local[r].X, factor)) found = static_cast<int>(g);
        if (found >= 0) {
          Absorb(clusters[static_cast<std::size_t>(found)], local[r]);
        } else if (clusters.size() < kMaxListedRoots) {
          found = static_cast<int>(clusters.size());
          clusters.push_back(local[r]);
        } else {
          overflowed = true;
        }
        global[row][r] = found < 0 ? kUnlistedRoot : static_cast<std::uint8_t>(found);
      }
    }

    // Coordinates within the root bound count as equal, so that roots on a
    // line keep their order along it whatever the rounding of the shared
    // coordinate. That order need not be transitive when roots crowd, which
    // std::sort must not be given; an insertion sort of at most 64 is as
    // quick and always ends.
    const auto before = [&](int a, int b) {
      const Cluster& p = clusters[static_cast<std::size_t>(a)];
      const Cluster& q = clusters[static_cast<std::size_t>(b)];
      for (int i = 0; i < n; ++i) {
        const long double x = p.X.e[i], y = q.X.e[i];
        if (!(std::fabs(x - y) <= RootBound(factor, x, y))) return x < y;
      }
      return p.bestCell < q.bestCell;
    };
    // The roots go in by their representatives' cells, an order that does
    // not depend on which thread found them first.
    std::vector<int> first(clusters.size());
    for (std::size_t r = 0; r < first.size(); ++r) first[r] = static_cast<int>(r);
    std::sort(first.begin(), first.end(), [&](int a, int b) {
      return clusters[static_cast<std::size_t>(a)].bestCell < clusters[static_cast<std::size_t>(b)].bestCell;
    });
    std::vector<int> order;
    for (const int r : first) {
      std::size_t k = order.size();
      order.push_back(r);
      for (; k > 0 && before(order[k], order[k - 1]); --k) std::swap(order[k], order[k - 1]);
    }
    std::uint8_t renumber[kMaxListedRoots];
    for (std::size_t r = 0; r < order.size(); ++r) renumber[order[r]] = static_cast<std::uint8_t>(r);
    std::uint32_t stray = 0;
    for (std::size_t row = 0; row < global.size(); ++row) {
      BasinCell* cells = map_->cells.data() + row * static_cast<std::size_t>(width);
      for (int i = 0; i < width; ++i) {
        stray += cells[i].root == kStrayRoot ? 1 : 0;
        if (cells[i].root >= kMaxListedRoots) continue;
        const std::uint8_t g = global[row][cells[i].root];
        cells[i].root = g < kMaxListedRoots ? renumber[g] : g;
      }
    }
    map_->roots.resize(order.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
      const Cluster& c = clusters[static_cast<std::size_t>(order[r])];
      BasinRoot& root = map_->roots[r];
      root.X = TVector();
      for (int i = 0; i < n; ++i) root.X.e[i] = c.X.e[i];
      root.residual = c.residual;
      root.cells = c.cells;
      root.radius = c.radius;
    }
    map_->rootsOverflowed = overflowed;
    map_->strayCells = stray;
    rtl::ClearFloatErrors();
    return std::move(map_);
  }

 private:
  template <typename Cancelled>
  bool WorkRows(const Cancelled& cancelled, SolveControl* control) {
    const int height = height_;
    for (;;) {
      if (cancelled()) return false;
      const int row = nextRow_.fetch_add(1, std::memory_order_relaxed);
      if (row >= height) return false;
      if (!MapRow(row, cancelled, control)) return false;
      if (rowsDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == height) return true;
    }
  }

  template <typename Cancelled>
  bool MapRow(int row, const Cancelled& cancelled, SolveControl* control) {
    const BasinMap& map = *map_;
    const int width = map.width;
    const int n = request_.system.n;
    const long double tol = request_.tol;
    const long double factor = factor_;
    const long double v = n == 1 ? 0 : CellCentre(request_.rect.vmin, request_.rect.vmax, map.height, row);
    BasinCell* cells = map_->cells.data() + static_cast<std::size_t>(row) * width;
    Cluster local[kMaxListedRoots];
    int localCount = 0;
    bool localOverflow = false;

    for (int i = 0; i < width; ++i) {
      if (i % kCancelCheckCells == kCancelCheckCells - 1 && cancelled()) return false;
      const long double u = CellCentre(request_.rect.umin, request_.rect.umax, width, i);
      const QuietResult result =
          QuietSolve(prepared_, request_.method, SlicePoint(request_.slice, u, v), limit_, tol, control);
      if (result.outcome == SolveOutcome::Stopped) return false;
      BasinCell& cell = cells[i];
      cell.outcome = result.outcome;
      cell.iterations = static_cast<std::uint16_t>(result.iterations);
      cell.root = kNoRoot;
      if (cell.outcome != CellOutcome::Solved) continue;

      // An end point inside a known root's radius is heading for it: most
      // cells are told without polishing.
      int found = -1;
      for (int r = 0; r < localCount && found < 0; ++r)
        if (WithinRadius(n, local[r].X, local[r].radius, result.X)) found = r;
      if (found >= 0) {
        ++local[found].cells;
        cell.root = static_cast<std::uint8_t>(found);
        continue;
      }
      const std::optional<TVector> polished = polisher_.Polish(result.X);
      if (!polished) {
        cell.root = kStrayRoot;
        continue;
      }
      const std::uint64_t index = static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(width) + i;
      for (int r = 0; r < localCount && found < 0; ++r)
        if (SameRootScaled(n, local[r].X, *polished, factor)) found = r;
      if (found < 0) {
        if (localCount == kMaxListedRoots) {
          cell.root = kUnlistedRoot;
          localOverflow = true;
          continue;
        }
        found = localCount++;
        local[found] = {*polished, MaxResidual(request_.system, *polished), index, 1, polisher_.Radius(*polished)};
      } else {
        Absorb(local[found], {*polished, MaxResidual(request_.system, *polished), index, 1, 0});
      }
      cell.root = static_cast<std::uint8_t>(found);
    }

    // The row's roots join the pass's table when the pass is finished.
    rowRoots_[static_cast<std::size_t>(row)].assign(local, local + localCount);
    rowOverflowed_[static_cast<std::size_t>(row)] = localOverflow ? 1 : 0;
    return true;
  }

  const BasinRequest request_;
  // The request's system, looked at once for all the pass's solves.
  const PreparedSnapshot prepared_;
  const int limit_;
  const RootPolisher polisher_;
  const int height_;
  const long double factor_;  // of the root bound
  std::shared_ptr<BasinMap> map_;
  std::atomic<int> nextRow_{0};
  std::atomic<int> rowsDone_{0};
  // Each row's roots, numbered as its cells have them, written by the
  // worker that mapped it and read by Finish.
  std::vector<std::vector<Cluster>> rowRoots_;
  std::vector<std::uint8_t> rowOverflowed_;
};

BasinRequest Normalized(BasinRequest request) {
  request.system.n = request.system.n < 1 ? 1 : (request.system.n > kMaxVars ? kMaxVars : request.system.n);
  request.slice.n = request.system.n;
  request.slice = NormalizedSlice(request.slice);
  request.width = std::clamp(request.width, 1, kMaxBasinSide);
  request.height = request.system.n == 1 ? 1 : std::clamp(request.height, 1, kMaxBasinSide);
  return request;
}

struct PassSize {
  int width, height;
};

std::vector<PassSize> PassSizes(const BasinRequest& request) {
  std::vector<PassSize> sizes;
  for (int divisor : kPassDivisors) {
    const int w = (request.width + divisor - 1) / divisor;
    const int h = request.system.n == 1 ? 1 : (request.height + divisor - 1) / divisor;
    if (w >= kMinPassCells && (request.system.n == 1 || h >= kMinPassCells)) sizes.push_back({w, h});
  }
  sizes.push_back({request.width, request.height});
  return sizes;
}

int DefaultThreads(int threads) {
  if (threads > 0) return threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace

int BasinLimit(int maxIter) { return maxIter < 1 ? 1 : (maxIter > kBasinIterationCap ? kBasinIterationCap : maxIter); }

long double RelativeTolerance(const QuadraticSnapshot& system, long double tol) {
  long double smallest = HUGE_VALL;
  for (int i = 0; i < system.n; ++i) {
    long double largest = std::fabs(system.cons[i]);
    for (int j = 0; j < system.n; ++j)
      largest = std::max({largest, std::fabs(system.quad[i][j]), std::fabs(system.lin[i][j])});
    for (int p = 0; p < kCrossPairs; ++p) largest = std::max(largest, std::fabs(system.cross[i][p]));
    if (!(largest > 0) || !std::isfinite(largest)) largest = 1;
    smallest = std::min(smallest, largest);
  }
  const long double t = std::isfinite(smallest) ? tol / smallest : tol;
  rtl::ClearFloatErrors();
  return t;
}

bool SameRoot(int n, const TVector& a, const TVector& b, long double tol) {
  return SameRootScaled(n, a, b, RootFactor(tol));
}

int FindRoot(const BasinMap& map, const TVector& X) {
  const int n = map.slice.n;
  for (std::size_t r = 0; r < map.roots.size(); ++r)
    if (WithinRadius(n, map.roots[r].X, map.roots[r].radius, X)) return static_cast<int>(r);
  const std::optional<TVector> polished = RootPolisher(map.system).Polish(X);
  if (!polished) return -1;
  for (std::size_t r = 0; r < map.roots.size(); ++r)
    if (SameRootScaled(n, map.roots[r].X, *polished, RootFactor(kPolishTolerance))) return static_cast<int>(r);
  return -1;
}

std::optional<TVector> PolishEndPoint(const QuadraticSnapshot& system, const TVector& X) {
  return RootPolisher(system).Polish(X);
}

BasinMap ComputeBasinMap(const BasinRequest& raw, int threads) {
  const BasinRequest request = Normalized(raw);
  PassJob job(request, 0, 0, 1, request.width, request.height);
  const auto never = [] { return false; };
  const int count = std::min(DefaultThreads(threads), request.height);
  {
    std::vector<std::jthread> pool;
    for (int t = 1; t < count; ++t) pool.emplace_back([&] { job.Work(never, nullptr); });
    job.Work(never, nullptr);
  }
  return std::move(*job.Finish());
}

struct BasinMapper::Impl {
  int threads = 1;
  PassCallback callback;

  std::atomic<std::uint64_t> generation{0};

  mutable std::mutex mutex;
  std::condition_variable workReady;
  std::condition_variable stateChanged;
  bool stopping = false;
  std::shared_ptr<PassJob> job;  // the pass being computed, or null
  std::uint64_t jobSeq = 0;
  std::uint64_t activeGeneration = 0;  // 0 when nothing is being computed
  int working = 0;                     // workers inside a pass
  BasinRequest request;                // of the active generation
  std::vector<PassSize> passes;
  long rowsBase = 0;   // rows of the passes done (and of a cancelled one)
  long rowsTotal = 0;  // rows of all passes of the generation
  std::shared_ptr<const BasinMap> latest;
  // One per worker: a cancel raises them all, so that a long start ends
  // within its next iteration.
  std::vector<std::unique_ptr<SolveControl>> controls;
  std::vector<std::jthread> pool;

  // Under the lock.
  void StopSolves() {
    for (const auto& c : controls) c->stopRequested.store(true, std::memory_order_relaxed);
  }

  // Under the lock: makes pass `pass` of generation `gen` the job.
  void PostPass(std::uint64_t gen, int pass) {
    const PassSize size = passes[static_cast<std::size_t>(pass)];
    job = std::make_shared<PassJob>(request, gen, pass, static_cast<int>(passes.size()), size.width, size.height);
    ++jobSeq;
    workReady.notify_all();
  }

  void Run(int index) {
    SolveControl& control = *controls[static_cast<std::size_t>(index)];
    std::uint64_t seenSeq = 0;
    std::unique_lock lock(mutex);
    for (;;) {
      workReady.wait(lock, [&] { return stopping || (job != nullptr && jobSeq != seenSeq); });
      if (stopping) return;
      seenSeq = jobSeq;
      const std::shared_ptr<PassJob> mine = job;
      const std::uint64_t gen = activeGeneration;
      control.stopRequested.store(false, std::memory_order_relaxed);
      control.stopped = false;
      ++working;
      lock.unlock();

      const auto cancelled = [&] { return generation.load(std::memory_order_relaxed) != gen; };
      std::shared_ptr<const BasinMap> done;
      if (mine->Work(cancelled, &control)) done = mine->Finish();

      bool deliver = false;
      if (done != nullptr) {
        lock.lock();
        if (activeGeneration == gen && !cancelled()) {
          latest = done;
          deliver = true;
          rowsBase += done->height;
          if (done->Final()) {
            job = nullptr;
            activeGeneration = 0;
          } else {
            PostPass(gen, done->pass + 1);
          }
        }
        lock.unlock();
      }
      if (deliver && callback) callback(done);

      lock.lock();
      --working;
      stateChanged.notify_all();
    }
  }
};

BasinMapper::BasinMapper(int threads) : impl_(std::make_unique<Impl>()) {
  impl_->threads = DefaultThreads(threads);
  for (int t = 0; t < impl_->threads; ++t) impl_->controls.push_back(std::make_unique<SolveControl>());
  for (int t = 0; t < impl_->threads; ++t) impl_->pool.emplace_back([this, t] { impl_->Run(t); });
}

BasinMapper::~BasinMapper() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->generation.fetch_add(1, std::memory_order_relaxed);
    impl_->StopSolves();
  }
  impl_->workReady.notify_all();
  impl_->pool.clear();
}

int BasinMapper::Threads() const { return impl_->threads; }

void BasinMapper::SetPassCallback(PassCallback callback) {
  const std::lock_guard lock(impl_->mutex);
  impl_->callback = std::move(callback);
}

std::uint64_t BasinMapper::Start(const BasinRequest& raw) {
  const BasinRequest request = Normalized(raw);
  const std::lock_guard lock(impl_->mutex);
  const std::uint64_t gen = impl_->generation.fetch_add(1, std::memory_order_relaxed) + 1;
  impl_->StopSolves();
  impl_->request = request;
  impl_->passes = PassSizes(request);
  long total = 0;
  for (const PassSize& p : impl_->passes) total += p.height;
  impl_->rowsTotal = total;
  impl_->rowsBase = 0;
  impl_->activeGeneration = gen;
  impl_->PostPass(gen, 0);
  impl_->stateChanged.notify_all();
  return gen;
}

void BasinMapper::Cancel() {
  const std::lock_guard lock(impl_->mutex);
  impl_->generation.fetch_add(1, std::memory_order_relaxed);
  impl_->StopSolves();
  if (impl_->job != nullptr) impl_->rowsBase += impl_->job->RowsDone();
  impl_->job = nullptr;
  impl_->activeGeneration = 0;
  impl_->stateChanged.notify_all();
}

std::shared_ptr<const BasinMap> BasinMapper::Latest() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->latest;
}

bool BasinMapper::Busy() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->activeGeneration != 0;
}

void BasinMapper::Progress(long& rowsDone, long& rowsTotal) const {
  const std::lock_guard lock(impl_->mutex);
  rowsDone = impl_->rowsBase + (impl_->job != nullptr ? impl_->job->RowsDone() : 0);
  rowsTotal = impl_->rowsTotal;
}

std::shared_ptr<const BasinMap> BasinMapper::Wait() {
  std::unique_lock lock(impl_->mutex);
  const std::uint64_t gen = impl_->activeGeneration;
  if (gen != 0) impl_->stateChanged.wait(lock, [&] { return impl_->activeGeneration != gen; });
  return impl_->latest;
}

void BasinMapper::WaitIdle() {
  std::unique_lock lock(impl_->mutex);
  impl_->stateChanged.wait(lock, [&] { return impl_->working == 0 && impl_->activeGeneration == 0; });
}

}  // namespace plane
