/*
 * Pins down, case by case and against the standard library, how long double values become text and
 * how text becomes numbers again through the rtl functions. Fixed tables hold the exact spellings
 * and edge cases, while loops with constant seeds, repeatable from run to run, feed RandomFinite
 * or RandomModerate values through a formatter and compare the outcome with a reader, with
 * std::to_chars or with strtold. The random bit patterns and several limits assume the 80-bit x87
 * long double with its 64-bit significand. Two kinds of process state get tests of their own, the
 * floating-point flags with errno and the numeric locale; both are put back so that later tests
 * start unaffected.
 */
#include <gtest/gtest.h>
#include <unistd.h>


#include <cerrno>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "rtl/NumberText.h"

namespace {

using Limits = std::numeric_limits<long double>;
constexpr long double kMax = Limits::max();
// The smallest positive denormal, not Limits::min(), which is the smallest normal value.
constexpr long double kTrueMin = Limits::denorm_min();
constexpr long double kInf = Limits::infinity();
const long double kNan = Limits::quiet_NaN();

// Inexact and underflow are left out, because ordinary rounding and tiny results raise them
// legitimately.
constexpr int kErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Used for failure messages. With no format given, to_chars picks the shortest text that reads
// back to the same value, in fixed or scientific form, so even a value with exponent 4932 fits
// well within 64 characters. The result is not terminated, hence the length taken from r.ptr.
std::string Text(std::optional<long double> v) {
  if (!v) return "none";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, *v);
  return std::string(buf, r.ptr);
}

// Finite values spread over the whole extended range, denormals included,
// from random bit patterns.
long double RandomFinite(std::mt19937_64& rng) {
  // Repeats only when the draw hits the exponent field 0x7fff, which encodes infinities and NaNs.
  for (;;) {
    // The value occupies ten bytes of the object; the rest is padding, which stays zero.
    unsigned char bytes[sizeof(long double)] = {};
    const std::uint64_t m = rng();
    const std::uint64_t top = rng();
    // On this little-endian layout bytes 0 to 7 are the significand, with its explicit integer bit
    // as the top bit of byte 7. Bytes 8 and 9 hold the 15-bit exponent, with the sign as the top
    // bit of byte 9. The integer bit has to agree with the exponent, as a mismatch would be an
    // encoding the processor treats as invalid.
    std::memcpy(bytes, &m, 8);
    bytes[8] = static_cast<unsigned char>(top);
    bytes[9] = static_cast<unsigned char>(top >> 8);
    // An exponent field of zero is a denormal only without the integer bit.
    if ((bytes[8] | ((bytes[9] & 0x7f) << 8)) == 0) bytes[7] &= 0x7f;
    else bytes[7] |= 0x80;
    long double v;
    std::memcpy(&v, bytes, sizeof v);
    if (std::isfinite(v)) return v;
  }
}

// Values of moderate size, where the fixed formats show digits.
long double RandomModerate(std::mt19937_64& rng) {
  // The top bit of m is set, so m lies in [2^63, 2^64) and scaling by e - 63 gives a magnitude in
  // [2^e, 2^(e+1)). The results run from 2^-70 to just under 2^63, about 9.2e18, so a few of them
  // pass 10^18, where FormatFixed changes to scientific form.
  std::uniform_int_distribution<int> exponent(-70, 62);
  const std::uint64_t m = rng() | (std::uint64_t{1} << 63);
  const long double v = std::ldexp(static_cast<long double>(m), exponent(rng) - 63);
  return (rng() & 1) ? -v : v;
}

// ---------------------------------------------------------------------------

TEST(FormatFixed, RoundsTheEighteenDigitFormHalfAwayFromZero) {
  struct Case {
    long double value;
    int decimals;
    const char* text;
  };
  // Rounding goes in two steps: to 18 significant digits, then half away from zero at the
  // requested decimal. 2.675L is not exact in binary, but its 18 digits are 2.67500000000000000, a
  // tie for the second step, which gives 2.68. A result whose digits are all zero loses its sign:
  // -0.0004 at three decimals is "0.000", while -0.0005 becomes "-0.001". Decimals beyond the 18
  // digits are filled with zeros, as in "123456789012345679.00".
  for (const Case& c : {
           Case{0.125L, 2, "0.13"},
           Case{2.675L, 2, "2.68"},
           Case{1.005L, 2, "1.01"},
           Case{static_cast<long double>(1.005), 2, "1.00"},  // the double lies below, 18 digits see it
           Case{0.0005L, 3, "0.001"},
           Case{0.0625L, 3, "0.063"},
           Case{123.4567L, 3, "123.457"},
           Case{1, 3, "1.000"},
           Case{-2, 3, "-2.000"},
           Case{-0.0004L, 3, "0.000"},
           Case{-0.0006L, 3, "-0.001"},
           Case{-0.0005L, 3, "-0.001"},
           Case{0, 2, "0.00"},
           Case{-0.0L, 2, "0.00"},
           Case{0, 0, "0"},
           Case{0.5L, 0, "1"},
           Case{0.49L, 0, "0"},
           Case{-0.4L, 0, "0"},
           Case{1.5L, 0, "2"},
           Case{2.5L, 0, "3"},
           Case{-2.5L, 0, "-3"},
           Case{0.05L, 1, "0.1"},
           Case{9.995L, 2, "10.00"},
           Case{99.995L, 2, "100.00"},
           Case{999.9996L, 3, "1000.000"},
           Case{0.9996L, 3, "1.000"},
           Case{-0.9996L, 3, "-1.000"},
           Case{0.000049L, 4, "0.0000"},
           Case{1.0L / 3, 18, "0.333333333333333333"},
           Case{2.0L / 3, 18, "0.666666666666666667"},
           Case{0.1L, 18, "0.100000000000000000"},
           Case{1e-18L, 18, "0.000000000000000001"},
           Case{5e-19L, 18, "0.000000000000000001"},
           Case{4.9e-19L, 18, "0.000000000000000000"},
           Case{-4.9e-19L, 18, "0.000000000000000000"},
           Case{1e-30L, 18, "0.000000000000000000"},
           Case{kTrueMin, 2, "0.00"},
           Case{-kTrueMin, 18, "0.000000000000000000"},
           Case{1.23456789012345678L, 17, "1.23456789012345678"},
           Case{12345678901234567.5L, 0, "12345678901234568"},
           Case{123456789012345678.9L, 2, "123456789012345679.00"},
           Case{1e17L, 0, "100000000000000000"},
           Case{-99999999999999999.0L, 1, "-99999999999999999.0"},
           Case{999999999999999999.25L, 3, "999999999999999999.000"},
           Case{-999999999999999999.25L, 0, "-999999999999999999"},
       }) {
    EXPECT_EQ(rtl::FormatFixed(c.value, c.decimals), c.text) << Text(c.value) << " with " << c.decimals;
  }
}

TEST(FormatFixed, WritesMagnitudesFromTenToTheEighteenInScientificForm) {
  struct Case {
    long double value;
    const char* text;
  };
  // The choice of form depends on the value after rounding to 18 digits: 999999999999999999.75
  // rounds up to 10^18 and becomes "1E018", whereas the same number ending in .25 stays fixed.
  // Trailing zeros of the mantissa are dropped, and the exponent is padded to at least three
  // digits, so 20 is written as E020 and 4000 as E4000.
  for (const Case& c : {
           Case{1.5e20L, "1.5E020"},
           Case{1e20L, "1E020"},
           Case{-1.5e20L, "-1.5E020"},
           Case{1e4000L, "1E4000"},
           Case{-1e4000L, "-1E4000"},
           Case{1e18L, "1E018"},
           Case{-1e18L, "-1E018"},
           Case{999999999999999999.75L, "1E018"},  // its 18-digit form is 10^18
           Case{1e18L + 64, "1.00000000000000006E018"},
           Case{123456789012345678901.0L, "1.23456789012345679E020"},
           Case{1e100L, "1E100"},
           Case{1e999L, "1E999"},
           Case{kMax, "1.18973149535723177E4932"},
           Case{-kMax, "-1.18973149535723177E4932"},
           Case{kInf, "INF"},
           Case{-kInf, "-INF"},
           Case{kNan, "NAN"},
       }) {
    // Both calls expect the same text because the number of decimals has no effect in scientific
    // form.
    EXPECT_EQ(rtl::FormatFixed(c.value, 3), c.text) << Text(c.value);
    EXPECT_EQ(rtl::FormatFixed(c.value, 0), c.text) << Text(c.value);
  }
}

// The accepted range is 0 to 18, so -1 and 19 are the nearest values outside it.
TEST(FormatFixed, DecimalsOutsideTheRangeCountAsTwo) {
  EXPECT_EQ(rtl::FormatFixed(1.5L, -1), "1.50");
  EXPECT_EQ(rtl::FormatFixed(1.5L, 19), "1.50");
}

TEST(FormatFixed, WritesIntoTheBufferOnlyWhatItReturns) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const long double v = (i % 2) ? RandomModerate(rng) : RandomFinite(rng);
    // Cycles through every accepted count from 0 to 18. As 19 is odd, each count meets both
    // generators over the run.
    const int decimals = i % 19;
    // The eight extra characters stand guard behind the largest permitted text.
    char buf[rtl::kMaxFixedText + 8];
    std::memset(buf, '#', sizeof buf);
    const int n = rtl::FormatFixedTo(buf, v, decimals);
    ASSERT_GT(n, 0);
    ASSERT_LE(n, rtl::kMaxFixedText);
    EXPECT_EQ(std::string(buf, n), rtl::FormatFixed(v, decimals));
    // Any character changed behind the returned length shows up here, and that includes a
    // terminating zero: the function must not write one.
    for (std::size_t k = n; k < sizeof buf; ++k) ASSERT_EQ(buf[k], '#') << Text(v);

    // The buffer has to be refilled, since digits left over from a longer fixed text would look
    // like stray writes of the trace text.
    std::memset(buf, '#', sizeof buf);
    const int t = rtl::FormatTraceTo(buf, v);
    EXPECT_EQ(std::string(buf, t), rtl::FormatTrace(v));
    for (std::size_t k = t; k < sizeof buf; ++k) ASSERT_EQ(buf[k], '#') << Text(v);
  }
}

TEST(FormatFixed, TextReadsBackWithinHalfTheLastDecimal) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const long double v = RandomModerate(rng);
    // From 10^18 on the text is scientific, and neither the bound nor the check for a point would
    // apply.
    if (std::fabs(v) >= 1e18L) continue;
    const int decimals = i % 19;
    const std::string text = rtl::FormatFixed(v, decimals);
    const auto back = rtl::ReadReal(text);
    ASSERT_TRUE(back) << text;
    // 18 digits first (half a unit of the 18th), then half a unit of the last decimal.
    const long double bound = 0.5L * std::pow(10.0L, -decimals) * (1 + 1e-15L) + std::fabs(v) * 6e-18L;
    // The second term of the bound covers the first rounding: half a unit of the 18th digit is at
    // most 5e-18 of the value, and 6e-18 leaves room for the rounding done when the text is read
    // back. For 1.5 with two decimals the whole bound is about 0.005.
    EXPECT_LE(std::fabs(*back - v), bound) << Text(v) << " -> " << text;
    // The two conditions must differ: a point is present exactly when decimals were asked for, so
    // zero decimals leave no trailing point.
    EXPECT_NE(text.find('.') == std::string::npos, decimals > 0) << text;
  }
}

// ---------------------------------------------------------------------------

TEST(DecimalDigits18, AgreesWithTheLibrarysCorrectRounding) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 100000; ++i) {
    const long double v = (i % 10) ? RandomModerate(rng) : RandomFinite(rng);
    // Zero has no leading nonzero digit, so the comparison covers nonzero values only.
    if (v == 0) continue;
    char lib[64];
    // Precision 17 means one digit before the point and 17 after it, 18 in all. Taking the
    // magnitude keeps a minus sign from shifting the fixed offsets used below.
    const auto r = std::to_chars(lib, lib + sizeof lib, std::fabs(v), std::chars_format::scientific, 17);
    // "d.ddddddddddddddddde+XX"
    const std::string expected = std::string(1, lib[0]) + std::string(lib + 2, 17);
    // Offset 20 is the sign of the exponent: one digit, the point, 17 digits and the 'e' come
    // before it. atoi takes either sign but needs a terminated string, which to_chars does not
    // supply.
    const int expected_exponent = std::atoi(std::string(lib + 20, r.ptr).c_str());
    char digits[18];
    // Gets the signed value although the expected digits come from its magnitude, so the sign must
    // not influence the digits or the exponent.
    const int exponent = rtl::DecimalDigits18(v, digits);
    ASSERT_EQ(std::string(digits, 18), expected) << Text(v);
    ASSERT_EQ(exponent, expected_exponent) << Text(v);
  }
}

TEST(DecimalDigits18, ExactTiesGoToEven) {
  // 10^17 + 0.5 and 10^17 + 1.5 are exact in 64 bits and halfway at 18 digits.
  char digits[18];
  // Ties at this stage go to even, unlike the half-away rule for decimals in FormatFixed.
  // 100000000000000000.5 keeps its even last digit 0, and 100000000000000001.5 moves up to the
  // even 2.
  EXPECT_EQ(rtl::DecimalDigits18(1e17L + 0.5L, digits), 17);
  EXPECT_EQ(std::string(digits, 18), "100000000000000000");
  EXPECT_EQ(rtl::DecimalDigits18(1e17L + 1.5L, digits), 17);
  EXPECT_EQ(std::string(digits, 18), "100000000000000002");
}

// ---------------------------------------------------------------------------

TEST(FormatTrace, IsOneBlankThenSixCharactersRightAligned) {
  struct Case {
    long double value;
    const char* text;
  };
  // The number is written as FormatFixed does with three decimals, padded on the left to six
  // characters, and then one blank is put in front. "1.000" has five characters and so gets two
  // blanks, "NAN" gets four. A longer text such as "12345.679" is not cut and keeps just the
  // leading blank.
  for (const Case& c : {
           Case{1, "  1.000"},
           Case{-2, " -2.000"},
           Case{0.0625L, "  0.063"},
           Case{123.4567L, " 123.457"},
           Case{-0.0004L, "  0.000"},
           Case{-0.0006L, " -0.001"},
           Case{-12.5L, " -12.500"},
           Case{12345.6789L, " 12345.679"},
           Case{1.5e20L, " 1.5E020"},
           Case{1e20L, "  1E020"},
           Case{kNan, "    NAN"},
       }) {
    EXPECT_EQ(rtl::FormatTrace(c.value), c.text) << Text(c.value);
  }
}

TEST(FormatF, WritesTwoDecimals) {
  struct Case {
    long double value;
    const char* text;
  };
  // The rounding matches FormatFixed with two decimals, including the step through 18 digits:
  // 0.005L becomes 0.01 although the stored value is not exactly a tie.
  for (const Case& c : {
           Case{0.125L, "0.13"},
           Case{2.675L, "2.68"},
           Case{1.000001L, "1.00"},
           Case{0.004L, "0.00"},
           Case{0.005L, "0.01"},
           Case{2.5L, "2.50"},
           Case{4, "4.00"},
           Case{1234567.891L, "1234567.89"},
           Case{1.5e20L, "1.5E020"},
       }) {
    EXPECT_EQ(rtl::FormatF(c.value), c.text) << Text(c.value);
  }
}

TEST(FormatPrecision, TakesZeroToEighteenDecimalsAndTwoOtherwise) {
  struct Case {
    long double value;
    int precision;
    const char* text;
  };
  // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
  // negating that literal would give a wider type. A value in scientific form such as 1e4000
  // ignores the precision.
  for (const Case& c : {
           Case{1.51749999999L, 4, "1.5175"},
           Case{1.30277563773L, 4, "1.3028"},
           Case{1.5L, 0, "2"},
           Case{2.4L, 0, "2"},
           Case{1.5L, 18, "1.500000000000000000"},
           Case{1.5L, 19, "1.50"},
           Case{1.5L, -1, "1.50"},
           Case{1.5L, -2147483647 - 1, "1.50"},
           Case{-0.00001L, 4, "0.0000"},
           Case{1e4000L, 4, "1E4000"},
       }) {
    EXPECT_EQ(rtl::FormatPrecision(c.value, c.precision), c.text) << Text(c.value) << " with " << c.precision;
  }
}

// ---------------------------------------------------------------------------

TEST(FormatGeneral, WritesFifteenSignificantDigits) {
  struct Case {
    long double value;
    const char* text;
  };
  // Fixed notation is used when the value, already rounded to 15 digits, is at least 0.0001 and
  // below 10^15. Hence 999999999999999.5 rounds up and becomes "1E15", while 999999999999999 stays
  // as it is. Trailing zeros are dropped, and the exponent is not padded as it is in FormatFixed:
  // "5E-5", not "5E-005". Negative zero loses its sign.
  for (const Case& c : {
           Case{1, "1"},
           Case{-4, "-4"},
           Case{0.5L, "0.5"},
           Case{1.0L / 3, "0.333333333333333"},
           Case{2.0L / 3, "0.666666666666667"},
           Case{0.0001L, "0.0001"},
           Case{-0.0001L, "-0.0001"},
           Case{0.000125L, "0.000125"},
           Case{0.00005L, "5E-5"},
           Case{0.00001L, "1E-5"},
           Case{0.00009999999999999999L, "0.0001"},  // rounds up into fixed notation
           Case{1e15L, "1E15"},
           Case{999999999999999.0L, "999999999999999"},
           Case{999999999999999.5L, "1E15"},
           Case{123456789012345.0L, "123456789012345"},
           Case{1234567890123456.0L, "1.23456789012346E15"},
           Case{-2.5e-7L, "-2.5E-7"},
           Case{0, "0"},
           Case{-0.0L, "0"},
           Case{123.456L, "123.456"},
           Case{0.1, "0.1"},
           Case{0.1L + 0.2L, "0.3"},
           Case{100, "100"},
           Case{1e100L, "1E100"},
           Case{1.5e-300L, "1.5E-300"},
           Case{kMax, "1.18973149535723E4932"},
           Case{-kMax, "-1.18973149535723E4932"},
           Case{kTrueMin, "3.64519953188247E-4951"},
           Case{kInf, "INF"},
           Case{-kInf, "-INF"},
           Case{kNan, "NAN"},
       }) {
    EXPECT_EQ(rtl::FormatGeneral(c.value), c.text) << Text(c.value);
  }
}

TEST(FormatGeneral, EveryTextIsAValidCellThatReadsBack) {
  std::mt19937_64 rng(5);
  // A failed ASSERT inside the lambda leaves only the lambda, so the loops below go on with the
  // next value.
  auto check = [](long double v) {
    const std::string text = rtl::FormatGeneral(v);
    const rtl::CellNumber cell = rtl::ParseCell(text);
    ASSERT_TRUE(cell.valid) << text;
    // Half a unit of the 15th digit is at most 5e-15 of the value, reached near a leading 1; the
    // slight excess allows for rounding on reading. Denormals have a fixed spacing instead of a
    // relative one, which the added kTrueMin covers.
    const long double bound = std::fabs(v) * 5.01e-15L + kTrueMin;
    ASSERT_LE(std::fabs(cell.value - v), bound) << Text(v) << " -> " << text;
  };
  // The extremes matter most here: the 15 digits of kMax round down, so its text can still be
  // read, whereas rounding up would overflow. The other values sit at the smallest magnitudes, at
  // zero and around the switches of notation.
  for (long double v : {kMax, -kMax, kTrueMin, -kTrueMin, Limits::min(), 2 * kTrueMin, 0.0L, -0.0L,
                        1e15L, 1e-4L, 0.99999999999999995L, 9.99999999999999949e14L}) {
    check(v);
  }
  for (int i = 0; i < 20000; ++i) check((i % 2) ? RandomFinite(rng) : RandomModerate(rng));
  // A whole multiple of kTrueMin is exact, since the factor has at most 64 bits. The random shift
  // varies the factor's length, so values with very few significant bits occur too; the longest
  // factors reach just into the normal range.
  for (int i = 0; i < 5000; ++i) {
    // denormals
    long double v = kTrueMin * static_cast<long double>(rng() >> (rng() % 64));
    check(v);
  }
}

TEST(FormatInt, WritesDecimalDigits) {
  EXPECT_EQ(rtl::FormatInt(0), "0");
  EXPECT_EQ(rtl::FormatInt(3), "3");
  EXPECT_EQ(rtl::FormatInt(-42), "-42");
  // The magnitude of the minimum has no positive counterpart in 64 bits, so negating the value
  // before writing it would overflow.
  EXPECT_EQ(rtl::FormatInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(rtl::FormatInt(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

// ---------------------------------------------------------------------------

TEST(ReadReal, ReadsTheBoxSyntax) {
  // Exactly 1 + 2^-64, halfway between 1 and the next long double, 1 + 2^-63. On its own it is a
  // tie and goes to the even 1.0; a single nonzero digit 12000 places later must tip it upwards,
  // so a reader may not ignore distant digits.
  const std::string one_and_tie = "1.0000000000000000000542101086242752217003726400434970855712890625";
  const long double above_one = std::nextafter(1.0L, 2.0L);
  struct Case {
    std::string text;
    std::optional<long double> value;
  };
  // Blanks may surround the number, but tabs may not. Digits can be missing on either side of the
  // point, and even "." alone is zero, but an exponent needs digits. Overflow gives no value and
  // underflow gives zero. Range is judged on the whole number: a 1 with 6000 zeros and "e-6000" is
  // 1, and "0e99999" is 0. The two texts ending in 0535 and 0536 lie on either side of the
  // midpoint above kMax, so the first rounds down to kMax and the second overflows.
  for (const Case& c : {
           Case{"1.5", 1.5L},
           Case{" 1.5 ", 1.5L},
           Case{"   -2", -2.0L},
           Case{"+3", 3.0L},
           Case{".", 0.0L},
           Case{"-.", -0.0L},
           Case{"+.5", 0.5L},
           Case{"5.", 5.0L},
           Case{"0.1", 0.1L},
           Case{"0.0001", 0.0001L},
           Case{"1e3", 1000.0L},
           Case{"1E+3", 1000.0L},
           Case{"1e-3", 0.001L},
           Case{".5e1", 5.0L},
           Case{"007", 7.0L},
           Case{"1e000000000000000000005", 1e5L},
           Case{"1e-99999999999999999999", 0.0L},
           Case{"1e99999999999999999999999999", std::nullopt},
           Case{"0e99999", 0.0L},
           Case{"1e-4950", 1e-4950L},
           Case{"1e-5000", 0.0L},
           Case{"1e99999", std::nullopt},
           Case{"1e4933", std::nullopt},
           Case{"-1e4933", std::nullopt},
           Case{"1.18973149535723176502e4932", kMax},
           Case{"1.1897314953572317650535e4932", kMax},
           Case{"1.1897314953572317650536e4932", std::nullopt},
           Case{"1" + std::string(6000, '0'), std::nullopt},
           Case{"0." + std::string(6000, '0') + "1", 0.0L},
           Case{"1" + std::string(6000, '0') + "e-6000", 1.0L},
           Case{"0." + std::string(6000, '0') + "1e6001", 1.0L},
           Case{one_and_tie, 1.0L},
           Case{one_and_tie + std::string(12000, '0') + "1", above_one},
           Case{"", std::nullopt},
           Case{" ", std::nullopt},
           Case{"+", std::nullopt},
           Case{"-", std::nullopt},
           Case{"e3", std::nullopt},
           Case{"1e", std::nullopt},
           Case{"1e+", std::nullopt},
           Case{"1 2", std::nullopt},
           Case{"1,5", std::nullopt},
           Case{"abc", std::nullopt},
           Case{"1.5x", std::nullopt},
           Case{"\t1", std::nullopt},
           Case{"1\t", std::nullopt},
           Case{"0x10", std::nullopt},
           Case{"inf", std::nullopt},
           Case{"nan", std::nullopt},
           Case{"1..2", std::nullopt},
           Case{"--1", std::nullopt},
           Case{"+-1", std::nullopt},
           Case{"- 1", std::nullopt},
           Case{"1e5.5", std::nullopt},
           Case{std::string("1\0", 2), std::nullopt},
       }) {
    const auto got = rtl::ReadReal(c.text);
    // Has to stop the test on a mismatch, because the comparison below dereferences both
    // optionals. The text is cut to 60 characters as some cases are thousands long.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text.substr(0, 60) << " -> " << Text(got);
    if (got) {
      EXPECT_EQ(*got, *c.value) << c.text.substr(0, 60) << " -> " << Text(got);
      // -0.0 and 0.0 compare equal, so only the sign bit tells "-." from ".".
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << c.text.substr(0, 60);
    }
  }
}

TEST(ReadReal, ReadsNoFurtherThanTheView) {
  const char text[] = "12345e9";
  EXPECT_EQ(rtl::ReadReal(std::string_view(text, 2)), 12.0L);
  // The digit 9 follows directly in the array; reading it would turn an incomplete exponent into a
  // valid number.
  EXPECT_EQ(rtl::ReadReal(std::string_view(text, 6)), std::nullopt);  // "12345e"
  EXPECT_EQ(rtl::ReadReal(std::string_view(text, 0)), std::nullopt);
}

TEST(ReadWhole, ReadsDecimalAndHexadecimalIn32Bits) {
  struct Case {
    std::string_view text;
    std::optional<std::int32_t> value;
  };
  // Leading blanks are accepted and trailing ones are not, unlike ReadReal. Decimal numbers must
  // fit a signed 32-bit integer. Hexadecimal ones, marked by $, x or 0x, may use all 32 bits and
  // are taken as two's complement, so $FFFFFFFF is -1. A minus sign is applied after that:
  // -$FFFFFFFF is 1, and -0x80000000 wraps back to the minimum. Leading zeros do not count towards
  // overflow, so the limit is on the value and not on the number of digits.
  for (const Case& c : {
           Case{"0", 0},
           Case{"42", 42},
           Case{"   42", 42},
           Case{"+42", 42},
           Case{"-42", -42},
           Case{"0002", 2},
           Case{"2147483647", 2147483647},
           Case{"-2147483648", -2147483647 - 1},
           Case{"2147483648", std::nullopt},
           Case{"-2147483649", std::nullopt},
           Case{"99999999999999999999999", std::nullopt},
           Case{"$FFFFFFFF", -1},
           Case{"0x80000000", -2147483647 - 1},
           Case{"$7fffffff", 2147483647},
           Case{"x10", 16},
           Case{"X10", 16},
           Case{"0X1f", 31},
           Case{"0x2", 2},
           Case{"$000000001", 1},
           Case{"0x00000000FFFFFFFF", -1},
           Case{"$100000000", std::nullopt},
           Case{"-$1", -1},
           Case{"-$FFFFFFFF", 1},
           Case{"-0x80000000", -2147483647 - 1},
           Case{"+$10", 16},
           Case{" x1A", 26},
           Case{"$", std::nullopt},
           Case{"x", std::nullopt},
           Case{"0x", std::nullopt},
           Case{"-0x", std::nullopt},
           Case{"$-5", std::nullopt},
           Case{"0x1g", std::nullopt},
           Case{"$ 1", std::nullopt},
           Case{"00x5", std::nullopt},
           Case{"0x0x1", std::nullopt},
           Case{"10 ", std::nullopt},
           Case{"", std::nullopt},
           Case{" ", std::nullopt},
           Case{"-", std::nullopt},
           Case{"+", std::nullopt},
           Case{"- 1", std::nullopt},
           Case{"1.0", std::nullopt},
           Case{"1e3", std::nullopt},
           Case{"\t1", std::nullopt},
           Case{"abc", std::nullopt},
           Case{std::string_view("7\0", 2), std::nullopt},
       }) {
    EXPECT_EQ(rtl::ReadWhole(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ReadWhole, ReadsNoFurtherThanTheView) {
  const char text[] = "123x";
  EXPECT_EQ(rtl::ReadWhole(std::string_view(text, 3)), 123);
  // Without the digits behind it, the prefix alone is no number.
  EXPECT_EQ(rtl::ReadWhole(std::string_view("$FF", 1)), std::nullopt);
}

TEST(ReadWhole, ReadsBackEveryFormattedWholeNumber) {
  std::mt19937_64 rng(9);
  for (std::int32_t v : {0, 1, -1, 2147483647, -2147483647 - 1}) EXPECT_EQ(rtl::ReadWhole(rtl::FormatInt(v)), v);
  for (int i = 0; i < 10000; ++i) {
    // The low 32 bits of a draw cover the whole signed range, negative numbers included.
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(rng()));
    ASSERT_EQ(rtl::ReadWhole(rtl::FormatInt(v)), v);
  }
}

// ---------------------------------------------------------------------------

TEST(ParseCell, AcceptsTheCellSyntaxAndGivesTheFailureValue) {
  struct Case {
    std::string text;
    bool valid;
    long double value;
  };
  // On failure the value is the whole number formed by the mantissa digits read so far, ignoring
  // sign, point and exponent: "2.5x" gives 25, "-3.1e" gives 31 and "1.5e3x" gives 15. If the
  // number, or those digits, overflow, it is 0. Unlike ReadReal, a bare exponent such as "e3" is a
  // valid zero, and a trailing blank makes the cell invalid.
  for (const Case& c : {
           Case{" 7", true, 7},
           Case{"7 ", false, 7},
           Case{".", true, 0},
           Case{"e3", true, 0},
           Case{"E-2", true, 0},
           Case{"+.5", true, 0.5L},
           Case{"1.5e3", true, 1500},
           Case{"1e", false, 1},
           Case{"1e+", false, 1},
           Case{"-", false, 0},
           Case{"+", false, 0},
           Case{"", false, 0},
           Case{"   ", false, 0},
           Case{"2,5", false, 2},
           Case{"1,5", false, 1},
           Case{"2.5x", false, 25},
           Case{"-3.1e", false, 31},
           Case{"abc", false, 0},
           Case{"\t7", false, 0},
           Case{"7\t", false, 7},
           Case{"0.1", true, 0.1L},
           Case{"1.0", true, 1},
           Case{"-4.0", true, -4},
           Case{"0.0", true, 0},
           Case{"5.", true, 5},
           Case{"   -12.25", true, -12.25L},
           Case{"1E-07", true, 1e-7L},
           Case{"-2.5E-7", true, -2.5e-7L},
           Case{"1.5e3x", false, 15},
           Case{"12.34.5", false, 1234},
           Case{"+-1", false, 0},
           Case{"- 1", false, 0},
           Case{"1 ", false, 1},
           Case{".x", false, 0},
           Case{"1e99999", false, 0},
           Case{"-1e99999", false, 0},
           Case{"1e4933", false, 0},
           Case{"1e-99999", true, 0},
           Case{"0e99999", true, 0},
           Case{"1e-4950", true, 1e-4950L},
           Case{"1e000000000000000000005", true, 1e5L},
           Case{"1e-99999999999999999999", true, 0},
           Case{"1" + std::string(6000, '0'), false, 0},
           Case{"1" + std::string(6000, '0') + "x", false, 0},
           Case{"0." + std::string(6000, '0') + "1", true, 0},
           Case{"1" + std::string(6000, '0') + "e-6000", true, 1},
           Case{std::string("1\0", 2), false, 1},
       }) {
    const rtl::CellNumber got = rtl::ParseCell(c.text);
    EXPECT_EQ(got.valid, c.valid) << '"' << c.text.substr(0, 60) << '"';
    // Checked for invalid cells too, since the failure value is part of the contract. The sign of
    // a zero is not examined, as 0.0 and -0.0 compare equal.
    EXPECT_EQ(got.value, c.value) << '"' << c.text.substr(0, 60) << "\" -> " << Text(got.value);
  }
}

TEST(ParseCell, ValidValuesAreCorrectlyRounded) {
  // The reading of the library, on texts in a form it shares with the cells.
  std::mt19937_64 rng(13);
  for (int i = 0; i < 20000; ++i) {
    char text[64];
    const long double v = RandomFinite(rng);
    // The random precision of 0 to 24 decimals gives texts both shorter and longer than the type
    // can represent. They usually no longer stand for v exactly, so the expected value is read
    // from the text itself and not taken from v.
    auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, static_cast<int>(rng() % 25));
    const std::string_view view(text, static_cast<std::size_t>(r.ptr - text));
    const rtl::CellNumber cell = rtl::ParseCell(view);
    ASSERT_TRUE(cell.valid) << view;
    // strtold needs a terminated string, hence the copy of the view. It also follows LC_NUMERIC,
    // so this comparison relies on a locale with a decimal point being active.
    const long double expected = std::strtold(std::string(view).c_str(), nullptr);
    ASSERT_EQ(cell.value, expected) << view;
  }
}

TEST(ParseCell, ReadsNoFurtherThanTheView) {
  const char text[] = "25e";
  EXPECT_EQ(rtl::ParseCell(std::string_view(text, 2)).value, 25);
  EXPECT_TRUE(rtl::ParseCell(std::string_view(text, 2)).valid);
  // The third character completes "25e", an exponent without digits, which invalidates the cell.
  EXPECT_FALSE(rtl::ParseCell(std::string_view(text, 3)).valid);
}

// ---------------------------------------------------------------------------

class NumberTextFloatFlags : public ::testing::Test {
 protected:
  // The flags are sticky and belong to the thread, so anything raised earlier would be blamed on
  // the calls under test. Clearing again in TearDown keeps flags raised on purpose from reaching
  // later tests.
  void SetUp() override { std::feclearexcept(FE_ALL_EXCEPT); }
  void TearDown() override { std::feclearexcept(FE_ALL_EXCEPT); }
};

TEST_F(NumberTextFloatFlags, NoCallLeavesAnErrorFlagRaised) {
  const std::string huge = "1" + std::string(6000, '0');
  const std::string texts[] = {"1e99999", "-1e99999", "1e-99999", "1e4933", huge, huge + "x",
                               "1.1897314953572317650536e4932", "0e99999", "abc"};
  for (const std::string& t : texts) {
    // Library functions set errno on failure but do not reset it on success, so each text starts
    // from zero.
    errno = 0;
    rtl::ReadReal(t);
    rtl::ParseCell(t);
    rtl::ReadWhole(t);
    // The flags are not cleared between texts, so after one failure the later texts fail as well;
    // the first one reported is the culprit.
    EXPECT_EQ(std::fetestexcept(kErrorFlags), 0) << t.substr(0, 40);
    EXPECT_EQ(errno, 0) << t.substr(0, 40);
  }
  // Not even a signalling NaN may raise the invalid flag.
  const long double values[] = {kMax, -kMax, kTrueMin, kInf, -kInf, kNan, Limits::signaling_NaN(), 0.0L, 1e4000L};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    for (int d : {0, 3, 18}) rtl::FormatFixed(values[i], d);
    rtl::FormatTrace(values[i]);
    rtl::FormatGeneral(values[i]);
    EXPECT_EQ(std::fetestexcept(kErrorFlags), 0) << "value " << i;
  }
  // Only finite, nonzero values are passed to DecimalDigits18, from the largest to ones in the
  // denormal range.
  for (long double v : {kMax, kTrueMin, 1e4000L, 1e-4000L, 0.5L}) {
    char digits[18];
    rtl::DecimalDigits18(v, digits);
    EXPECT_EQ(std::fetestexcept(kErrorFlags), 0) << Text(v);
  }
}

TEST_F(NumberTextFloatFlags, AFlagRaisedBeforeStaysRaised) {
  for (int flag : {FE_OVERFLOW, FE_INVALID, FE_DIVBYZERO}) {
    // Leaves exactly one flag set in each round, so the final comparison notices both a lost flag
    // and an added one. Clearing all flags on the way out would satisfy the previous test but fail
    // this one.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(flag);
    rtl::ReadReal("1e99999");
    rtl::ParseCell("1e99999");
    rtl::FormatGeneral(kNan);
    rtl::FormatFixed(kMax, 2);
    EXPECT_EQ(std::fetestexcept(kErrorFlags), flag);
  }
}

// ---------------------------------------------------------------------------

// Puts LC_NUMERIC back as it was, whatever the test did.
class NumericLocale {
 public:
  // A null name only queries the setting. The returned string may be overwritten by the next
  // setlocale call, so it is copied.
  NumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
  ~NumericLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    // Set only when a locale had to be built, so an installed one leaves the environment and the
    // file system untouched.
    if (!built_.empty()) {
      unsetenv("LOCPATH");
      std::filesystem::remove_all(built_);
    }
  }

  // An installed locale with a decimal comma, or else one built for the test
  // from the system's locale sources (Debian's locales package).
  bool UseCommaLocale() {
    // On success the comma locale is already active, because TryInstalled selects it while
    // probing.
    if (TryInstalled()) return true;
    // The process id keeps test runs going on at the same time apart. The path is stored before
    // anything is created, so the destructor also cleans up after a failed build.
    built_ = std::filesystem::temp_directory_path() / ("rootwise-locale-" + std::to_string(getpid()));
    std::filesystem::create_directories(built_);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (built_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // A missing localedef or missing sources end here; the caller then skips the test and does not
    // fail.
    if (std::system(command.c_str()) != 0) return false;
    // glibc looks for locales in the directory named by LOCPATH, so the second attempt can find
    // the one just built.
    setenv("LOCPATH", built_.c_str(), 1);
    return TryInstalled();
  }

 private:
  static bool TryInstalled() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro", "fr_FR.UTF-8", "fr_FR.utf8",
                             "fr_FR", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
      // A locale that loads is not enough: the decimal point it reports must really be a comma, or
      // the test would prove nothing. A name that loads without one stays selected until the next
      // succeeds or the destructor restores the old setting.
      if (std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
        return true;
    }
    return false;
  }

  std::string saved_;
  std::filesystem::path built_;
};

TEST(NumberTextLocale, UsesThePointWhateverTheNumericLocale) {
  // Declared before the locale changes, so its destructor restores it on every way out, including
  // the return inside GTEST_SKIP.
  NumericLocale locale;
  if (!locale.UseCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma is installed, and none could be built";
  EXPECT_EQ(rtl::FormatFixed(1.5L, 2), "1.50");
  EXPECT_EQ(rtl::FormatFixed(1.5e20L, 2), "1.5E020");
  EXPECT_EQ(rtl::FormatFixed(-123.4567L, 3), "-123.457");
  EXPECT_EQ(rtl::FormatTrace(0.0625L), "  0.063");
  EXPECT_EQ(rtl::FormatGeneral(0.5L), "0.5");
  EXPECT_EQ(rtl::FormatGeneral(-2.5e-7L), "-2.5E-7");
  EXPECT_EQ(rtl::FormatGeneral(1.0L / 3), "0.333333333333333");
  EXPECT_EQ(rtl::ReadReal("1.5"), 1.5L);
  EXPECT_EQ(rtl::ReadReal("0.1"), 0.1L);
  // A reader that followed the locale would accept this text and stop at the point in "1.5", so
  // the accepted and refused spellings are both needed.
  EXPECT_EQ(rtl::ReadReal("1,5"), std::nullopt);
  EXPECT_TRUE(rtl::ParseCell("0.1").valid);
  EXPECT_EQ(rtl::ParseCell("0.1").value, 0.1L);
  EXPECT_EQ(rtl::ParseCell("2.5e-3").value, 0.0025L);
  EXPECT_FALSE(rtl::ParseCell("2,5").valid);
}

}  // namespace
