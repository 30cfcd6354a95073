#pragma once
// Floating-point errors. Invalid operations, division by zero and overflow
// are detected from the status flags and raised as FloatError with the text
// the user sees; underflow, denormals and inexact results pass.
//
// The flags are sticky and any code (Qt's own arithmetic among it) may leave
// them raised, so a checked region clears them first and checks them right
// after each phase of its arithmetic.

#include <stdexcept>

namespace rtl {

class FloatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kFloatOverflowText = "Floating point overflow";
inline constexpr const char* kFloatDivideByZeroText = "Floating point division by zero";
inline constexpr const char* kFloatInvalidText = "Invalid floating point operation";

// The checks run several times per Newton iteration, so they read the x87
// status word and the SSE control register directly: the library's fenv
// calls save and reload the whole floating-point environment, which costs
// more than the iteration's arithmetic. Flag bits are the same in both
// registers and in <cfenv>.
inline constexpr unsigned kFloatErrorBits = 0x01 /* invalid */ | 0x04 /* divide */ | 0x08 /* overflow */;

// True when one of the three flags is raised; lowers nothing.
inline bool FloatErrorPending() noexcept {
  unsigned short status;
  unsigned int control;
  asm volatile("fnstsw %0" : "=am"(status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(control) : : "memory");
  return ((status | control) & kFloatErrorBits) != 0;
}

// Lowers the error flags (the x87 unit's others go with them; they are of no
// interest). Inline, so that code which must make no call can use it.
inline void ClearFloatErrors() noexcept {
  asm volatile("fnclex" : : : "memory");
  unsigned int control;
  asm volatile("stmxcsr %0" : "=m"(control) : : "memory");
  if (control & kFloatErrorBits) {
    control &= ~kFloatErrorBits;
    asm volatile("ldmxcsr %0" : : "m"(control) : "memory");
  }
}

// The x87 unit's error flags alone. Reading the status word is cheap and does
// not serialise, but it answers only for code that does no SSE arithmetic.
inline unsigned X87FloatErrors() noexcept {
  unsigned short status;
  asm volatile("fnstsw %0" : "=am"(status) : : "memory");
  return status & kFloatErrorBits;
}

// Makes `value` be computed here, ahead of any later flag check: the
// optimiser may otherwise sink arithmetic whose result only one branch uses
// into that branch, and the other would then miss the flag it raises. Costs
// no instruction.
inline void ComputedBeforeCheck(long double value) noexcept { asm volatile("" : : "f"(value)); }

[[noreturn]] void ThrowPendingFloatError();

// Which error a FloatError reports, for callers that carry it as a value.
enum class FloatErrorKind : unsigned char { None, Overflow, DivideByZero, Invalid };

// The kind of a FloatError's text (None for any other text), and the text of
// a kind (empty for None).
FloatErrorKind FloatErrorKindOf(const FloatError& error) noexcept;
const char* FloatErrorText(FloatErrorKind kind) noexcept;

// Throws FloatError if any of the three flags is raised, after lowering them.
// Overflow and division by zero are reported ahead of the invalid operation
// that the resulting infinities then cause.
inline void CheckFloatErrors() {
  if (FloatErrorPending()) ThrowPendingFloatError();
}

}  // namespace rtl
