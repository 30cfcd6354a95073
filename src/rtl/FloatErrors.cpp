#include "rtl/FloatErrors.h"

#include <cfenv>

namespace rtl {

namespace {
constexpr int kErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}

void ClearFloatErrors() noexcept { std::feclearexcept(kErrorFlags); }

bool FloatErrorPending() noexcept { return std::fetestexcept(kErrorFlags) != 0; }

void CheckFloatErrors() {
  const int raised = std::fetestexcept(kErrorFlags);
  if (raised == 0) return;
  std::feclearexcept(kErrorFlags);
  // An overflow or a division by zero is the cause; the invalid operation that
  // the resulting infinities then produce is only its echo.
  if (raised & FE_OVERFLOW) throw FloatError(kFloatOverflowText);
  if (raised & FE_DIVBYZERO) throw FloatError(kFloatDivideByZeroText);
  throw FloatError(kFloatInvalidText);
}

}  // namespace rtl
