// det J = 0 of a system with cross terms: every entry of J is affine in the
// two axis values, so det J is a polynomial of degree N in them, built by
// expansion in minors with polynomial entries. Of degree two it is a conic
// and drawn as one; above that its zero set is traced on a grid.

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "plane/CurveSampling.h"
#include "rtl/FloatErrors.h"

namespace plane {

using namespace curve_detail;

namespace {

// An entry of J in the slice: c0 + cu u + cv v.
struct Affine {
  long double c0 = 0, cu = 0, cv = 0;
};

// sum += sign * entry * minor; the minor has degree below kMaxVars.
void AddProduct(DetPolynomial& sum, const Affine& entry, const DetPolynomial& minor, long double sign) {
  for (int p = 0; p < kMaxVars; ++p)
    for (int q = 0; p + q < kMaxVars; ++q) {
      const long double m = sign * minor.c[p][q];
      if (m == 0) continue;
      sum.c[p][q] += entry.c0 * m;
      sum.c[p + 1][q] += entry.cu * m;
      sum.c[p][q + 1] += entry.cv * m;
    }
}

// The determinant of rows row .. n - 1 and the columns not in `used`.
DetPolynomial MinorPolynomial(const Affine (&m)[kMaxVars][kMaxVars], int n, int row, unsigned used) {
  DetPolynomial sum;
  if (row == n) {
    sum.c[0][0] = 1;
    return sum;
  }
  long double sign = 1;
  for (int col = 0; col < n; ++col) {
    if (used & (1u << col)) continue;
    AddProduct(sum, m[row][col], MinorPolynomial(m, n, row + 1, used | (1u << col)), sign);
    sign = -sign;
  }
  return sum;
}

int Sign(long double value) {
  if (std::isnan(value)) return 0;
  return value >= 0 ? 1 : -1;
}

// The grid of the tracer: nodes (i, j), 0 <= i <= cols, 0 <= j <= rows.
struct TraceGrid {
  PlaneRect rect;
  int cols = 1, rows = 1;
  long double U(int i) const {
    return i >= cols ? rect.umax : rect.umin + (rect.umax - rect.umin) * static_cast<long double>(i) / cols;
  }
  long double V(int j) const {
    return j >= rows ? rect.vmax : rect.vmin + (rect.vmax - rect.vmin) * static_cast<long double>(j) / rows;
  }
};

// The crossings of the traced curve with the grid's edges, each found once
// and joined by the cells on either side of it.
class Crossings {
 public:
  Crossings(const DetPolynomial& p, const TraceGrid& grid) : p_(p), grid_(grid) {}

  // The crossing on the edge from node (i0, j0) to node (i1, j1), one step
  // right or up; the id tells the edges apart.
  int On(long long id, int i0, int j0, int i1, int j1) {
    const auto found = index_.find(id);
    if (found != index_.end()) return found->second;
    long double ua = grid_.U(i0), va = grid_.V(j0), ub = grid_.U(i1), vb = grid_.V(j1);
    const int sa = Sign(p_.At(ua, va));
    // Bisection to far below a pixel: 2^-40 of the edge.
    for (int k = 0; k < 40; ++k) {
      const long double um = ua + (ub - ua) / 2, vm = va + (vb - va) / 2;
      if (Sign(p_.At(um, vm)) == sa) {
        ua = um;
        va = vm;
      } else {
        ub = um;
        vb = vm;
      }
    }
    points_.push_back({static_cast<double>(ua + (ub - ua) / 2), static_cast<double>(va + (vb - va) / 2)});
    links_.push_back({-1, -1});
    const int k = static_cast<int>(points_.size()) - 1;
    index_.emplace(id, k);
    return k;
  }

  void Join(int a, int b) {
    if (!Link(a, b)) return;
    if (!Link(b, a)) links_[a][links_[a][1] == b ? 1 : 0] = -1;
  }

  // The chains of crossings: open ones from their ends first, then loops.
  std::vector<Polyline> Chains() const {
    std::vector<Polyline> out;
    std::vector<bool> seen(points_.size(), false);
    const auto walk = [&](int start) {
      Polyline line;
      int prev = -1, cur = start;
      while (cur >= 0 && !seen[cur]) {
        seen[cur] = true;
        line.points.push_back(points_[cur]);
        const int next = links_[cur][0] != prev ? links_[cur][0] : links_[cur][1];
        prev = cur;
        cur = next;
      }
      if (cur == start && line.points.size() > 2) line.points.push_back(points_[start]);
      if (line.points.size() >= 2) out.push_back(std::move(line));
    };
    for (std::size_t k = 0; k < points_.size(); ++k)
      if (!seen[k] && (links_[k][0] < 0) != (links_[k][1] < 0)) walk(static_cast<int>(k));
    for (std::size_t k = 0; k < points_.size(); ++k)
      if (!seen[k]) walk(static_cast<int>(k));
    return out;
  }

 private:
  bool Link(int from, int to) {
    std::array<int, 2>& slots = links_[from];
    if (slots[0] < 0) {
      slots[0] = to;
    } else if (slots[1] < 0) {
      slots[1] = to;
    } else {
      return false;
    }
    return true;
  }

  const DetPolynomial& p_;
  const TraceGrid& grid_;
  std::vector<CurvePoint> points_;
  std::vector<std::array<int, 2>> links_;
  std::unordered_map<long long, int> index_;
};

}  // namespace

int DetPolynomial::Degree() const {
  int degree = -1;
  for (int p = 0; p <= kMaxVars; ++p)
    for (int q = 0; p + q <= kMaxVars; ++q)
      if (c[p][q] != 0) degree = std::max(degree, p + q);
  return degree;
}

long double DetPolynomial::At(long double u, long double v) const {
  long double sum = 0;
  for (int p = kMaxVars; p >= 0; --p) {
    long double inV = 0;
    for (int q = kMaxVars - p; q >= 0; --q) inV = inV * v + c[p][q];
    sum = sum * u + inV;
  }
  return sum;
}

DetPolynomial DetJPolynomial(const QuadraticSnapshot& system, const PlaneSlice& raw) {
  PlaneSlice slice = raw;
  slice.n = system.n;
  slice = NormalizedSlice(slice);
  const int n = slice.n, u = slice.uAxis - 1, v = slice.vAxis - 1;
  TVector X = slice.point, F;
  X.e[u] = 0;
  X.e[v] = 0;
  TMatrix J;
  EvaluateSnapshot(system, X, F, J);
  // d J_ij / d x_k: 2 quad[i][j] for k = j, the cross coefficient of j and k
  // otherwise.
  const auto slope = [&](int i, int j, int k) {
    return j == k ? 2 * system.quad[i][j] : system.cross[i][CrossPairIndex(std::min(j, k), std::max(j, k))];
  };
  Affine m[kMaxVars][kMaxVars];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m[i][j] = {J.e[i][j], slope(i, j, u), n > 1 ? slope(i, j, v) : 0};
  DetPolynomial det = MinorPolynomial(m, n, 0, 0);
  rtl::ClearFloatErrors();
  return det;
}

std::vector<Polyline> TracedPolylines(const DetPolynomial& p, const PlaneRect& rect, double flatness) {
  std::vector<Polyline> out;
  for (const long double edge : {rect.umin, rect.umax, rect.vmin, rect.vmax})
    if (!std::isfinite(edge)) return out;
  if (!(rect.umin < rect.umax && rect.vmin < rect.vmax)) return out;
  flatness = UsableFlatness(flatness, rect);
  // A pixel a cell, as many as the picture has pixels and no more.
  const long double cell = 3 * static_cast<long double>(flatness);
  const auto count = [&](long double span) {
    const long double cells = std::ceil(span / cell);
    return cells >= kMaxTraceCells ? kMaxTraceCells : std::max(1, static_cast<int>(cells));
  };
  TraceGrid grid{rect, count(rect.umax - rect.umin), count(rect.vmax - rect.vmin)};
  const int cols = grid.cols, rows = grid.rows;
  const long long vertical = static_cast<long long>(rows + 1) * cols;  // ids of the vertical edges follow
  const auto hId = [&](int i, int j) { return static_cast<long long>(j) * cols + i; };
  const auto vId = [&](int i, int j) { return vertical + static_cast<long long>(j) * (cols + 1) + i; };
  Crossings crossings(p, grid);
  std::vector<long double> below(cols + 1), above(cols + 1);
  for (int i = 0; i <= cols; ++i) below[i] = p.At(grid.U(i), grid.V(0));
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i <= cols; ++i) above[i] = p.At(grid.U(i), grid.V(j + 1));
    for (int i = 0; i < cols; ++i) {
      const long double fbl = below[i], fbr = below[i + 1], ftl = above[i], ftr = above[i + 1];
      const int bl = Sign(fbl), br = Sign(fbr), tl = Sign(ftl), tr = Sign(ftr);
      if (bl == 0 || br == 0 || tl == 0 || tr == 0) continue;  // not a number at a corner
      const bool bottom = bl != br, right = br != tr, top = tl != tr, left = bl != tl;
      const auto B = [&] { return crossings.On(hId(i, j), i, j, i + 1, j); };
      const auto R = [&] { return crossings.On(vId(i + 1, j), i + 1, j, i + 1, j + 1); };
      const auto T = [&] { return crossings.On(hId(i, j + 1), i, j + 1, i + 1, j + 1); };
      const auto L = [&] { return crossings.On(vId(i, j), i, j, i, j + 1); };
      if (bottom && right && top && left) {
        // A saddle: the sign at the saddle point of the corners' bilinear
        // interpolant says which diagonal pair of corners is joined (the
        // asymptotic decider); the centre's sign can fall on either side.
        const long double saddle = (fbl * ftr - fbr * ftl) / (fbl + ftr - fbr - ftl);
        if (Sign(saddle) != bl) {
          crossings.Join(B(), L());
          crossings.Join(R(), T());
        } else {
          crossings.Join(B(), R());
          crossings.Join(T(), L());
        }
        continue;
      }
      int ends[2], found = 0;
      if (bottom) ends[found++] = B();
      if (right) ends[found++] = R();
      if (top && found < 2) ends[found++] = T();
      if (left && found < 2) ends[found++] = L();
      if (found == 2) crossings.Join(ends[0], ends[1]);
    }
    std::swap(below, above);
  }
  out = crossings.Chains();
  rtl::ClearFloatErrors();
  return out;
}

DetCurve SliceDetCurve(const QuadraticSnapshot& system, const PlaneSlice& slice, const PlaneRect& rect,
                       double flatness) {
  if (system.n < 2 || !HasCrossTerms(system.n, system))
    return DetJCurve(DetJCoefficients(system, slice), rect, flatness);
  const DetPolynomial p = DetJPolynomial(system, slice);
  DetCurve curve;
  if (p.Degree() <= 2) {
    const Conic k{p.c[2][0], p.c[1][0], p.c[0][2], p.c[0][1], p.c[0][0], p.c[1][1]};
    curve.cls = DetCurveClass::Conic;
    curve.conic = ClassifyConic(k).cls;
    curve.polylines = ConicPolylines(k, rect, flatness);
  } else {
    curve.cls = DetCurveClass::Traced;
    curve.polylines = TracedPolylines(p, rect, flatness);
  }
  return curve;
}

}  // namespace plane
