/*
 * Turns raised x87 and SSE flags into a FloatError and maps its text to a kind and back; the text
 * alone carries the kind.
 */
#include "rtl/FloatErrors.h"

#include <cfenv>
#include <string_view>

namespace rtl {

// Call only with a flag raised: with none, it still throws the invalid-operation error.
void ThrowPendingFloatError() {
  unsigned short status;
  unsigned int control;
  asm volatile("fnstsw %0" : "=am"(status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(control) : : "memory");
  const unsigned raised = (status | control) & kFloatErrorBits;
  // Lowered before the throw, so the next check does not report this error again.
  ClearFloatErrors();
  // An overflow or a division by zero is the cause; the invalid operation that
  // the resulting infinities then produce is only its echo.
  if (raised & FE_OVERFLOW) throw FloatError(kFloatOverflowText);
  if (raised & FE_DIVBYZERO) throw FloatError(kFloatDivideByZeroText);
  throw FloatError(kFloatInvalidText);
}

FloatErrorKind FloatErrorKindOf(const FloatError& error) noexcept {
  // A string_view compares characters; what() need not return the constant's own pointer.
  const std::string_view text = error.what();
  if (text == kFloatOverflowText) return FloatErrorKind::Overflow;
  if (text == kFloatDivideByZeroText) return FloatErrorKind::DivideByZero;
  if (text == kFloatInvalidText) return FloatErrorKind::Invalid;
  return FloatErrorKind::None;
}

const char* FloatErrorText(FloatErrorKind kind) noexcept {
  switch (kind) {
    case FloatErrorKind::Overflow: return kFloatOverflowText;
    case FloatErrorKind::DivideByZero: return kFloatDivideByZeroText;
    case FloatErrorKind::Invalid: return kFloatInvalidText;
    case FloatErrorKind::None: break;
  }
  return "";
}

// Keeps the header's literal bits equal to the names tested above.
static_assert(kFloatErrorBits == (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));

}  // namespace rtl
