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

// Lowers the three error flags (the others are of no interest).
void ClearFloatErrors() noexcept;

// Throws FloatError if any of the three flags is raised, after lowering them.
// Overflow and division by zero are reported ahead of the invalid operation
// that the resulting infinities then cause.
void CheckFloatErrors();

// True when one of the three flags is raised; lowers nothing.
bool FloatErrorPending() noexcept;

}  // namespace rtl
