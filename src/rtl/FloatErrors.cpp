#include "rtl/FloatErrors.h"

#include <cfenv>

namespace rtl {

void ClearFloatErrors() noexcept {
  asm volatile("fnclex" : : : "memory");
  unsigned int control;
  asm volatile("stmxcsr %0" : "=m"(control) : : "memory");
  if (control & kFloatErrorBits) {
    control &= ~kFloatErrorBits;
    asm volatile("ldmxcsr %0" : : "m"(control) : "memory");
  }
}

void ThrowPendingFloatError() {
  unsigned short status;
  unsigned int control;
  asm volatile("fnstsw %0" : "=am"(status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(control) : : "memory");
  const unsigned raised = (status | control) & kFloatErrorBits;
  ClearFloatErrors();
  // An overflow or a division by zero is the cause; the invalid operation that
  // the resulting infinities then produce is only its echo.
  if (raised & FE_OVERFLOW) throw FloatError(kFloatOverflowText);
  if (raised & FE_DIVBYZERO) throw FloatError(kFloatDivideByZeroText);
  throw FloatError(kFloatInvalidText);
}

static_assert(kFloatErrorBits == (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));

}  // namespace rtl
