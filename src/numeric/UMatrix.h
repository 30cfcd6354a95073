#pragma once
// Fixed-capacity vector and matrix types of the numerical core, and the
// Gauss-Jordan inversion of a matrix's leading block.

#include <cassert>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Rootwise computes in 80-bit extended precision (x86-64 long double)");

inline constexpr int kMaxDim = 10;

// Asks for storage whose elements the owner writes before it reads them; the
// solver's scratch matrices need no clearing that no one could observe.
struct Uninitialized {};

// 10 extended reals indexed 1 to 10, zero when made. A plain value type.
struct TVector {
  long double e[kMaxDim];

  TVector() : e{} {}
  explicit TVector(Uninitialized) {}

  long double& operator[](int i) {
    assert(i >= 1 && i <= kMaxDim);
    return e[i - 1];
  }
  const long double& operator[](int i) const {
    assert(i >= 1 && i <= kMaxDim);
    return e[i - 1];
  }
};

// 10 x 10 extended reals indexed [row, column] from 1, stored row after row,
// zero when made. A plain value type.
struct TMatrix {
  long double e[kMaxDim][kMaxDim];

  TMatrix() : e{} {}
  explicit TMatrix(Uninitialized) {}

  long double& operator()(int r, int c) {
    assert(r >= 1 && r <= kMaxDim && c >= 1 && c <= kMaxDim);
    return e[r - 1][c - 1];
  }
  const long double& operator()(int r, int c) const {
    assert(r >= 1 && r <= kMaxDim && c >= 1 && c <= kMaxDim);
    return e[r - 1][c - 1];
  }
};

// The one threshold of all three pivot tests: the extended value nearest 1e-7.
inline constexpr long double kPivotThreshold = 1e-7L;

// InvertMatrix outcomes.
inline constexpr std::uint8_t kInverted = 0;
inline constexpr std::uint8_t kBadSize = 1;   // N below 1: Result untouched
inline constexpr std::uint8_t kSingular = 2;  // a pivot column had no usable element

// Inverts the leading N x N block of A into Result (every other element of
// Result zero) and reports the outcome in Error. A is the caller's and is not
// changed. N above 10 is a programming error.
void InvertMatrix(int N, const TMatrix& A, TMatrix& Result, std::uint8_t& Error);

// The same reduction for callers whose Result is already zero outside the
// leading N x N block and stays so: only the leading block is written. N must
// be at least 1.
std::uint8_t InvertLeadingBlock(int N, const TMatrix& A, TMatrix& Result);

// The inversion of InvertLeadingBlock followed, when the block was inverted,
// by the Newton step Result * -V (each component summed from zero in
// increasing column order), formed while the inverse is still at hand. The
// inverse is stored in Result and the step in Step where they are given:
// what no one reads need not be written out and read back.
std::uint8_t InvertAndStep(int N, const TMatrix& A, const TVector& V, TMatrix* Result, TVector* Step);
