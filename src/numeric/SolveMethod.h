#pragma once
// The methods the iteration core runs beside Newton-Raphson, as a value that
// a map's request, the command line and a solve pass along.

#include <cstdint>

enum class MethodKind : std::uint8_t {
  Newton,      // Newton-Raphson, as Solve runs it
  Damped,      // x <- x + lambda * step, lambda fixed
  LineSearch,  // backtracking on phi = 1/2 |F|^2 from lambda = 1
  Broyden,     // "good" Broyden: the inverse updated by a rank-one correction
};

inline constexpr long double kDefaultDamping = 0.5L;

struct SolveMethod {
  MethodKind kind = MethodKind::Newton;
  long double lambda = kDefaultDamping;  // damped Newton's factor, 0 < lambda <= 1

  bool operator==(const SolveMethod&) const = default;
};

// A damping factor the methods take: 0 < lambda <= 1 (a NaN is not).
inline bool ValidDamping(long double lambda) { return lambda > 0 && lambda <= 1; }

// The line search's sufficient-decrease rule phi(x + lambda d) <=
// (1 - kArmijo lambda) phi(x), tried from lambda = 1 and at most
// kMostHalvings times halved.
inline constexpr long double kArmijo = 2e-4L;
inline constexpr int kMostHalvings = 30;

// The method's name as the report and the legend give it.
inline const char* MethodName(MethodKind kind) {
  switch (kind) {
    case MethodKind::Newton: return "Newton-Raphson";
    case MethodKind::Damped: return "Damped Newton";
    case MethodKind::LineSearch: return "Newton with a backtracking line search";
    case MethodKind::Broyden: return "Broyden's method";
  }
  return "";
}
