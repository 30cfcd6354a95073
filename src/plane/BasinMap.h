#pragma once
// Basin maps: for a grid of start points over the plane, what the program's
// own Solve does from each (same limit, tolerance, arithmetic and pivot
// threshold), or another method, and the roots that the solved starts reach.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/QuietSolve.h"
#include "plane/Plane.h"

namespace plane {

// A map solves at most this many iterations from a start, whatever the case's
// limit; the map says when the cap applied.
inline constexpr int kBasinIterationCap = 1000;

// The largest side of a map; a larger request is cut to it (a map of that
// size takes 256 MB).
inline constexpr int kMaxBasinSide = 8192;

// What to map. For n = 1 the map is one row (height is taken as 1); width
// and height are brought into 1 .. kMaxBasinSide.
struct BasinRequest {
  QuadraticSnapshot system;
  PlaneSlice slice;
  PlaneRect rect;
  int width = 512;   // cells along u
  int height = 512;  // cells along v
  int maxIter = 10;  // the case's limit (below 1 acts as 1, as in Solve)
  long double tol = 0.0001L;
  SolveMethod method;  // Newton-Raphson unless told
};

// The limit a map applies for a case's limit: at least 1, at most the cap.
int BasinLimit(int maxIter);

// A cell's outcome is its solve's; a map's solves are never Stopped.
using CellOutcome = SolveOutcome;

inline constexpr std::uint8_t kNoRoot = 0xFF;        // not solved
inline constexpr std::uint8_t kUnlistedRoot = 0xFE;  // solved, but the root table was full
inline constexpr std::uint8_t kStrayRoot = 0xFD;     // solved, but its end point polishes to no root
inline constexpr int kMaxListedRoots = 64;           // 2^N isolated roots at most; more means a curve of roots

// One start point: four bytes.
struct BasinCell {
  CellOutcome outcome = CellOutcome::LimitReached;
  std::uint8_t root = kNoRoot;   // index into BasinMap::roots when solved
  std::uint16_t iterations = 0;  // iterations begun, as Solve reports them
};
static_assert(sizeof(BasinCell) == 4);

// The most Newton steps that polish an end point; a double root, where the
// distance only halves each step, needs about 60 from a loose tolerance.
inline constexpr int kPolishLimit = 100;

// A root found by clustering the polished end points of the solved cells.
struct BasinRoot {
  TVector X;                  // the polished end point of its cells with the smallest max |F_i|
  long double residual = 0;   // that max |F_i|
  std::uint32_t cells = 0;    // how many cells of the map are heading for it
  // Every Newton start within this distance of X (in every coordinate)
  // converges to it; 0 where that cannot be told (a singular Jacobian).
  long double radius = 0;
};

// The tolerance in units of the equations' own size: tol / s, where s is
// the smallest, over the equations, of each one's largest coefficient
// magnitude (an equation of zeros counts as 1). Scaling every equation by a
// factor scales F and tol alike and moves no root.
long double RelativeTolerance(const QuadraticSnapshot& system, long double tol);

// True when two end points belong to one root: every coordinate differs by
// at most 4 sqrt(t) max(1, |a_i|, |b_i|), t the relative tolerance (floored
// at 1e-24). Near a simple root the end point, one Newton step past a point
// within the tolerance, is far closer than that. Near a double root of
// a (x - r)^2 the trial point lies within sqrt(tol / a) of r and the step
// halves that distance, so the cells of both sides end within sqrt(tol / a)
// of each other; the coefficients a, 2ar and ar^2 make s at most
// 2a max(1, |r|)^2, so the bound is at least 2.8 sqrt(tol / a). Roots closer
// than the bound are not told apart by the tolerance itself: between them
// every residual is within it.
bool SameRoot(int n, const TVector& a, const TVector& b, long double tol);

// A solved end point's root is the one that further Newton steps from it
// reach, at a tolerance of a few ulps of the equations' terms there rather
// than the user's: a loose tolerance ends Solve far from the root, nearer to
// another one, perhaps. Polished points agree to about the square root of
// that tolerance even at a double root, so they are told apart by SameRoot
// with kPolishTolerance: roots 1e-6 apart stay two.
inline constexpr long double kPolishTolerance = 0x1p-57L;

// One pass of a map: a grid of width x height cells, row 0 at the lowest v,
// cell (i, j) at cells[j * width + i], centred as CellCentre gives.
struct BasinMap {
  std::uint64_t generation = 0;  // the Start that asked for it
  int pass = 0;                  // 0 .. passCount - 1; the last is full size
  int passCount = 1;
  int width = 0, height = 0;
  PlaneSlice slice;
  PlaneRect rect;
  int limit = 0;             // the limit applied (BasinLimit of the case's)
  long double tol = 0;       // the tolerance of the request
  SolveMethod method;        // the request's
  long double rootTol = 0;   // its RelativeTolerance
  QuadraticSnapshot system;  // the request's, with which end points are polished
  bool limitCapped = false;  // the case's limit was above kBasinIterationCap
  std::vector<BasinCell> cells;
  std::vector<BasinRoot> roots;  // numbered in order of their coordinates (X, then Y, ...)
  bool rootsOverflowed = false;  // some solved cells carry kUnlistedRoot
  std::uint32_t strayCells = 0;  // solved cells that carry kStrayRoot

  bool Final() const { return pass == passCount - 1; }
  const BasinCell& At(int i, int j) const { return cells[static_cast<std::size_t>(j) * width + i]; }
};

// The index of the map's root that the end point X of a solve is heading
// for, as the map decides it for its cells (within a root's radius, or
// polished and then SameRoot with kPolishTolerance), or -1: the root that a
// path from the start point reaches, in the map's numbering.
int FindRoot(const BasinMap& map, const TVector& X);

// The root that Newton's method carried on from a solve's end point X
// reaches, polished as the map polishes its cells' end points; none when it
// reaches none.
std::optional<TVector> PolishEndPoint(const QuadraticSnapshot& system, const TVector& X);

// The whole map at the request's size in one pass, on `threads` threads (0:
// one per core), on the calling thread's return. For tests and benchmarks.
BasinMap ComputeBasinMap(const BasinRequest& request, int threads = 0);

// Maps in the background on a pool of std::jthreads (one per core unless
// told), rows handed out through an atomic counter. Each Start cancels the
// map in progress and computes progressive passes: 1/8, 1/4, 1/2 and full
// size (passes smaller than 8 cells a side are skipped), each delivered when
// complete. Results do not depend on the number of threads.
//
// Delivery, for a Qt window: either poll Latest() (from a timer, on any
// thread), or set a callback; the callback runs on the worker thread that
// completed the pass, with no lock held, so a window forwards it to its own
// thread (QMetaObject::invokeMethod with Qt::QueuedConnection); it must not
// touch widgets and must not throw. A pass is delivered only while its
// generation is the current one, but one may be on its way as a Start or
// Cancel is made: compare its generation with the one Start returned. The
// callbacks of two consecutive passes may run at once on two workers and so
// arrive out of order: keep the pass with the highest number.
// The maps are immutable once delivered and shared, so they may be read on
// any thread. Destroying the mapper cancels and joins its workers; callbacks
// have all returned by then.
class BasinMapper {
 public:
  using PassCallback = std::function<void(std::shared_ptr<const BasinMap>)>;

  explicit BasinMapper(int threads = 0);
  ~BasinMapper();
  BasinMapper(const BasinMapper&) = delete;
  BasinMapper& operator=(const BasinMapper&) = delete;

  int Threads() const;

  // Set before the first Start (not while mapping).
  void SetPassCallback(PassCallback callback);

  // Cancels the map in progress and starts this one; returns its generation.
  std::uint64_t Start(const BasinRequest& request);

  // Cancels the map in progress. Workers look at the generation between
  // rows and every few dozen starts, and the solve in progress ends at its
  // next iteration, so every worker stops within a fraction of a
  // millisecond on an idle machine.
  void Cancel();

  // The last pass delivered (null before the first); after a Start it may
  // be of an earlier generation until the new one's first pass is done.
  std::shared_ptr<const BasinMap> Latest() const;

  // True while a generation is being computed.
  bool Busy() const;

  // Rows completed and rows in all passes of the current (or the cancelled)
  // generation.
  void Progress(long& rowsDone, long& rowsTotal) const;

  // Blocks until the current generation is finished or cancelled, then
  // returns Latest(). For tests and benchmarks.
  std::shared_ptr<const BasinMap> Wait();

  // Blocks until no worker is computing anything; with Cancel, the time to
  // the last worker stopping.
  void WaitIdle();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plane
