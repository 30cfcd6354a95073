/*
 * Checks which floating-point error is reported when several flags are up, and that reporting
 * lowers them. One test raises flags directly, the other through long double arithmetic. Both
 * clear the flags first, since flags stay up until cleared and an earlier operation would
 * otherwise be reported.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <string>

#include "rtl/FloatErrors.h"

namespace {

// Returns the text of the error that the check throws for these flags, or "none" when it returns
// normally.
std::string Raised(int flags) {
  rtl::ClearFloatErrors();
  std::feraiseexcept(flags);
  try {
    rtl::CheckFloatErrors();
  } catch (const rtl::FloatError& e) {
    return e.what();
  }
  return "none";
}

TEST(FloatErrors, ReportsTheCauseAheadOfItsEcho) {
  struct Case {
    int flags;
    const char* text;
  };
  // Overflow and division by zero win over the invalid flag, and overflow wins over both.
  // Underflow and inexact alone report nothing.
  for (const Case& c : {
           Case{0, "none"},
           Case{FE_INEXACT, "none"},
           Case{FE_UNDERFLOW | FE_INEXACT, "none"},
           Case{FE_OVERFLOW, "Floating point overflow"},
           Case{FE_DIVBYZERO, "Floating point division by zero"},
           Case{FE_INVALID, "Invalid floating point operation"},
           Case{FE_OVERFLOW | FE_INVALID, "Floating point overflow"},
           Case{FE_DIVBYZERO | FE_INVALID, "Floating point division by zero"},
           Case{FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID | FE_INEXACT, "Floating point overflow"},
       }) {
    EXPECT_EQ(Raised(c.flags), c.text) << "flags " << c.flags;
    EXPECT_FALSE(rtl::FloatErrorPending()) << "a check lowers what it reported";
  }
}

TEST(FloatErrors, SeesExtendedPrecisionArithmetic) {
  // long double arithmetic runs on the x87 unit, whose flags live apart from
  // the SSE ones.
  struct Case {
    long double a, b;
    char op;
    const char* text;
  };
  for (const Case& c : {Case{1e4000L, 1e4000L, '*', "Floating point overflow"},
                        Case{1, 0, '/', "Floating point division by zero"},
                        Case{0, 0, '/', "Invalid floating point operation"},
                        Case{1e-4000L, 1e-4000L, '*', "none"},
                        Case{1, 3, '/', "none"}}) {
    // volatile makes the operation run here; folded at compile time, it would raise no flag.
    volatile long double a = c.a, b = c.b;
    rtl::ClearFloatErrors();
    volatile long double r = c.op == '*' ? a * b : a / b;
    (void)r;
    std::string got = "none";
    try {
      rtl::CheckFloatErrors();
    } catch (const rtl::FloatError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.text);
  }
}

}  // namespace
