#pragma once
// Number texts: the fixed formats, the general form and the readers of the
// program's boxes, cells and case files. The decimal separator is always ".",
// whatever the user's locale, so that texts read the same on every machine.
// None of these functions throws, allocates beyond its result, or leaves a
// floating-point status flag raised.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// Fixed-point text of `value` with `decimals` (0 to 18) digits after the
// point. The value is first brought to its 18-significant-digit decimal form,
// which is then rounded half away from zero at the last kept decimal. No sign
// on a text that shows only zeros, no thousands separators. Magnitudes of
// 10^18 and more come out in scientific form: the significant digits (at most
// 18, trailing zeros dropped), "E" and an exponent of at least three digits,
// as in "1.5E020" and "1E4000". Infinities and NaN give "INF", "-INF" and
// "NAN"; `decimals` outside 0 to 18 counts as 2.
std::string FormatFixed(long double value, int decimals);

// The 18-significant-digit decimal form on which the fixed formats round:
// writes the digits d0 d1 ... d17 into `digits` (no terminator) and returns E
// such that d0.d1...d17 * 10^E is the magnitude of `value` correctly rounded
// to nearest, ties to even. `value` must be finite and non-zero.
int DecimalDigits18(long double value, char* digits);

// The same into a caller's buffer, for the trace hot path. Returns the number
// of characters written; `out` must hold at least `kMaxFixedText` characters.
inline constexpr int kMaxFixedText = 64;
int FormatFixedTo(char* out, long double value, int decimals);

// " %6.3f": one blank, then the fixed text with three decimals right-aligned
// in six characters (never cut).
std::string FormatTrace(long double value);
int FormatTraceTo(char* out, long double value);  // out: kMaxFixedText + 8

// "%f": two decimals.
std::string FormatF(long double value);

// "%.*f": `precision` decimals for 0 to 18, two decimals for any other value.
std::string FormatPrecision(long double value, int precision);

// The general form of cell texts: at most 15 significant digits, trailing
// zeros dropped, fixed notation for rounded magnitudes in [1e-4, 1e15) and
// "1E15" / "-2.5E-7" scientific notation otherwise; zero (also -0) is "0".
// Every text it writes for a finite value is valid in the cell syntax below;
// infinities and NaN, which no cell can hold, give "INF", "-INF" and "NAN".
std::string FormatGeneral(long double value);

// Real-number text of the main window's boxes: optional leading blanks, an
// optional sign, digits with an optional "." and more digits (at least one
// digit or the point), an optional exponent "E"/"e" with optional sign and at
// least one digit, optional trailing blanks, nothing else. "." alone is 0. A
// value beyond the extended range is no number; one that underflows becomes 0
// or a denormal.
std::optional<long double> ReadReal(std::string_view text);

// Whole-number text: optional leading blanks, an optional sign, then decimal
// digits in the 32-bit signed range, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X" whose value fits in 32 bits (taken as two's complement);
// nothing may follow. Leading zeros count for nothing, so "$000000001" is 1;
// a sign before hexadecimal digits negates modulo 2^32 ("-$1" is -1); a
// prefix without digits ("$", "0x") is no number.
std::optional<std::int32_t> ReadWhole(std::string_view text);

// The coefficient cell syntax. A text that breaks the syntax is invalid and
// still yields a value: the mantissa digits read before the failing character
// as one whole number, unsigned and unscaled ("2.5x" gives 25; 0 when there
// were none or that number is beyond the extended range). A text whose
// value lies outside the extended range is invalid too, with value 0; one
// that underflows is valid with value 0 or a denormal.
struct CellNumber {
  bool valid;
  long double value;
};
CellNumber ParseCell(std::string_view text);

// The whole-number text of a count, as written into case files.
std::string FormatInt(std::int64_t value);

}  // namespace rtl
