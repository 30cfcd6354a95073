#include "rtl/NumberText.h"

#include <locale.h>

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace rtl {

namespace {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the 80-bit extended type");

constexpr int kErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The C library's conversions may raise the overflow flag on a text beyond
// the range and set errno; callers that check the flags after their own
// arithmetic must not see either. Only flags raised during the call are
// lowered, so a flag that was pending before stays pending.
class QuietFloatState {
 public:
  QuietFloatState() noexcept : raised_before_(std::fetestexcept(kErrorFlags)), errno_before_(errno) {}
  ~QuietFloatState() {
    const int fresh = std::fetestexcept(kErrorFlags) & ~raised_before_;
    if (fresh != 0) std::feclearexcept(fresh);
    errno = errno_before_;
  }
  QuietFloatState(const QuietFloatState&) = delete;
  QuietFloatState& operator=(const QuietFloatState&) = delete;

 private:
  int raised_before_;
  int errno_before_;
};

// strtold follows LC_NUMERIC, which the application sets from the user's
// environment; the texts here always use ".".
locale_t CLocale() noexcept {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The 18-significant-digit decimal form of a positive finite value:
// digits[0].digits[1..17] times ten to the power `exponent`, correctly
// rounded to nearest (ties to even, as std::to_chars does).

struct Decimal18 {
  char digits[18];
  int exponent;
};

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr u64 kTen17 = 100000000000000000ULL;
constexpr u64 kTen18 = 1000000000000000000ULL;

struct Pow10Table {
  u128 value[39];
  constexpr Pow10Table() : value() {
    value[0] = 1;
    for (int i = 1; i < 39; ++i) value[i] = value[i - 1] * 10;
  }
};
constexpr Pow10Table kPow10;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Nine digits of each half, two at a time: the hot path of the trace.
void WriteDigits9(std::uint32_t n, char* digits) noexcept {
  digits[8] = static_cast<char>('0' + n % 10);
  n /= 10;
  for (int i = 6; i >= 0; i -= 2) {
    std::memcpy(digits + i, kDigitPairs + 2 * (n % 100), 2);
    n /= 100;
  }
}

void WriteDigits18(u64 n, char* digits) noexcept {
  WriteDigits9(static_cast<std::uint32_t>(n / 1000000000), digits);
  WriteDigits9(static_cast<std::uint32_t>(n % 1000000000), digits + 9);
}

// Library path: exact for every value, but slow (several hundred ns).
void Decimal18FromLibrary(long double magnitude, Decimal18& dec) noexcept {
  QuietFloatState quiet;
  char text[64];
  const auto res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17);
  // "d.ddddddddddddddddde+XX"
  dec.digits[0] = text[0];
  std::memcpy(dec.digits + 1, text + 2, 17);
  const char* p = text + 20;  // the exponent's sign
  const bool negative = *p == '-';
  int e = 0;
  for (++p; p < res.ptr; ++p) e = e * 10 + (*p - '0');
  dec.exponent = negative ? -e : e;
}

// Fast path for normal values with binary exponents in [-66, 59], which
// covers every magnitude below 10^18 whose fixed text shows a non-zero digit.
// The value m * 2^q (m the 64-bit significand) is multiplied by 10^s exactly
// in 192 bits and shifted right by -q, keeping what is shifted out for the
// rounding.
bool Decimal18Fast(long double magnitude, Decimal18& dec) noexcept {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &magnitude, sizeof magnitude);
  u64 m;
  std::memcpy(&m, bytes, 8);
  const int biased = (bytes[8] | (bytes[9] << 8)) & 0x7fff;
  const int e2 = biased - 16383;
  if (e2 < -66 || e2 > 59 || (m >> 63) == 0) return false;
  const int shift = 63 - e2;  // from 4 to 129

  // floor(e2 * log10(2)) for this range of e2
  const int low_exponent = (e2 * 1233) >> 12;
  int s = 17 - low_exponent;  // from 0 to 37

  for (;;) {
    const u128 p = kPow10.value[s];
    const u128 lo_product = static_cast<u128>(m) * static_cast<u64>(p);
    const u128 hi_product = static_cast<u128>(m) * static_cast<u64>(p >> 64);
    u64 w[3];
    w[0] = static_cast<u64>(lo_product);
    const u128 mid = (lo_product >> 64) + hi_product;
    w[1] = static_cast<u64>(mid);
    w[2] = static_cast<u64>(mid >> 64);

    const int limb = shift >> 6;
    const int offset = shift & 63;
    u64 quotient = 0;
    if (limb < 3) {
      quotient = w[limb] >> offset;
      if (offset != 0 && limb + 1 < 3) quotient |= w[limb + 1] << (64 - offset);
    }
    if (quotient >= kTen18) {
      // The value's exponent is one above the estimate; at s = 0 it is 18,
      // beyond what this path writes.
      if (s == 0) return false;
      --s;
      continue;
    }
    const int half_bit = shift - 1;
    const bool half = (w[half_bit >> 6] >> (half_bit & 63)) & 1;
    bool below_half = false;
    for (int i = 0; i < (half_bit >> 6); ++i) below_half = below_half || w[i] != 0;
    if ((half_bit & 63) != 0) below_half = below_half || (w[half_bit >> 6] & ((u64{1} << (half_bit & 63)) - 1)) != 0;
    if (half && (below_half || (quotient & 1) != 0)) ++quotient;
    int exponent = 17 - s;
    if (quotient == kTen18) {
      quotient = kTen17;
      ++exponent;
    }
    WriteDigits18(quotient, dec.digits);
    dec.exponent = exponent;
    return true;
  }
}

// From the bits, so that not even a signalling NaN raises a flag: the fast
// path of the fixed formats does no floating-point work that could.
bool IsFinite(long double value) noexcept {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  return ((bytes[8] | (bytes[9] << 8)) & 0x7fff) != 0x7fff;
}

void ToDecimal18(long double magnitude, Decimal18& dec) noexcept {
  if (!Decimal18Fast(magnitude, dec)) Decimal18FromLibrary(magnitude, dec);
}

// Below these magnitudes a text with d decimals shows only zeros: the
// 18-digit form stays below half a unit of the last decimal.
constexpr long double kShowsOnlyZeros[19] = {
    0.4L,    0.04L,   0.004L,   4e-4L,    4e-5L,    4e-6L,    4e-7L,
    4e-8L,   4e-9L,   4e-10L,   4e-11L,   4e-12L,   4e-13L,   4e-14L,
    4e-15L,  4e-16L,  4e-17L,   4e-18L,   4e-19L};

int WriteNonFinite(char* out, long double value) noexcept {
  QuietFloatState quiet;
  if (std::isnan(value)) {
    std::memcpy(out, "NAN", 3);
    return 3;
  }
  if (std::signbit(value)) {
    std::memcpy(out, "-INF", 4);
    return 4;
  }
  std::memcpy(out, "INF", 3);
  return 3;
}

int WriteZero(char* out, int decimals) noexcept {
  int n = 0;
  out[n++] = '0';
  if (decimals > 0) {
    out[n++] = '.';
    std::memset(out + n, '0', static_cast<std::size_t>(decimals));
    n += decimals;
  }
  return n;
}

int WriteScientific(char* out, bool negative, const Decimal18& dec) noexcept {
  int last = 17;
  while (last > 0 && dec.digits[last] == '0') --last;
  int n = 0;
  if (negative) out[n++] = '-';
  out[n++] = dec.digits[0];
  if (last > 0) {
    out[n++] = '.';
    std::memcpy(out + n, dec.digits + 1, static_cast<std::size_t>(last));
    n += last;
  }
  out[n++] = 'E';
  int e = dec.exponent;
  if (e < 0) {
    out[n++] = '-';
    e = -e;
  }
  char exp_text[12];
  const auto res = std::to_chars(exp_text, exp_text + sizeof exp_text, e);
  const int len = static_cast<int>(res.ptr - exp_text);
  for (int i = len; i < 3; ++i) out[n++] = '0';
  std::memcpy(out + n, exp_text, static_cast<std::size_t>(len));
  return n + len;
}

}  // namespace

int DecimalDigits18(long double value, char* digits) {
  Decimal18 dec;
  ToDecimal18(std::fabs(value), dec);
  std::memcpy(digits, dec.digits, 18);
  return dec.exponent;
}

int FormatFixedTo(char* out, long double value, int decimals) {
  if (decimals < 0 || decimals > 18) decimals = 2;
  if (!IsFinite(value)) return WriteNonFinite(out, value);
  const bool negative = std::signbit(value);
  const long double magnitude = std::fabs(value);
  if (magnitude < kShowsOnlyZeros[decimals]) return WriteZero(out, decimals);

  Decimal18 dec;
  ToDecimal18(magnitude, dec);
  if (dec.exponent >= 18) return WriteScientific(out, negative, dec);

  // Round half away from zero at the last kept decimal: `kept` is the index
  // in dec.digits of the digit in that place.
  char rounded[18];
  int length = 0;
  int exponent = dec.exponent;
  const int kept = dec.exponent + decimals;
  if (kept >= 17) {
    std::memcpy(rounded, dec.digits, 18);
    length = 18;
  } else if (kept == -1) {
    if (dec.digits[0] >= '5') {
      rounded[0] = '1';
      length = 1;
      ++exponent;
    }
  } else if (kept >= 0) {
    length = kept + 1;
    std::memcpy(rounded, dec.digits, static_cast<std::size_t>(length));
    if (dec.digits[kept + 1] >= '5') {
      int i = kept;
      while (i >= 0 && rounded[i] == '9') rounded[i--] = '0';
      if (i >= 0) {
        ++rounded[i];
      } else {
        rounded[0] = '1';
        ++exponent;
      }
    }
  }
  if (length == 0) return WriteZero(out, decimals);

  char text[kMaxFixedText];
  int n = 1;  // text[0] is kept for the sign
  bool shows_non_zero = false;
  auto digit_at = [&](int index) {
    return index >= 0 && index < length ? rounded[index] : '0';
  };
  if (exponent < 0) {
    text[n++] = '0';
  } else {
    for (int i = 0; i <= exponent; ++i) text[n++] = digit_at(i);
  }
  if (decimals > 0) {
    text[n++] = '.';
    for (int j = 1; j <= decimals; ++j) text[n++] = digit_at(exponent + j);
  }
  for (int i = 1; i < n && !shows_non_zero; ++i) shows_non_zero = text[i] >= '1' && text[i] <= '9';
  int start = 1;
  if (negative && shows_non_zero) text[--start] = '-';
  const int written = n - start;
  std::memcpy(out, text + start, static_cast<std::size_t>(written));
  return written;
}

std::string FormatFixed(long double value, int decimals) {
  char text[kMaxFixedText];
  const int n = FormatFixedTo(text, value, decimals);
  return std::string(text, static_cast<std::size_t>(n));
}

int FormatTraceTo(char* out, long double value) {
  char text[kMaxFixedText];
  const int n = FormatFixedTo(text, value, 3);
  int pos = 0;
  out[pos++] = ' ';
  for (int i = n; i < 6; ++i) out[pos++] = ' ';
  std::memcpy(out + pos, text, static_cast<std::size_t>(n));
  return pos + n;
}

std::string FormatTrace(long double value) {
  char text[kMaxFixedText + 8];
  const int n = FormatTraceTo(text, value);
  return std::string(text, static_cast<std::size_t>(n));
}

std::string FormatF(long double value) { return FormatFixed(value, 2); }

std::string FormatPrecision(long double value, int precision) {
  return FormatFixed(value, precision >= 0 && precision <= 18 ? precision : 2);
}

std::string FormatGeneral(long double value) {
  QuietFloatState quiet;
  char text[64];
  if (!std::isfinite(value)) return std::string(text, static_cast<std::size_t>(WriteNonFinite(text, value)));
  if (value == 0) return "0";

  // "d.dddddddddddddde+X": 15 significant digits, correctly rounded
  char sci[64];
  const auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14);
  char digits[15];
  digits[0] = sci[0];
  std::memcpy(digits + 1, sci + 2, 14);
  int count = 15;
  while (count > 1 && digits[count - 1] == '0') --count;
  const char* p = sci + 17;
  const bool negative_exponent = *p == '-';
  int exponent = 0;
  for (++p; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  if (negative_exponent) exponent = -exponent;

  int n = 0;
  if (std::signbit(value)) text[n++] = '-';
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      text[n++] = '0';
      text[n++] = '.';
      for (int i = 0; i < -exponent - 1; ++i) text[n++] = '0';
      std::memcpy(text + n, digits, static_cast<std::size_t>(count));
      n += count;
    } else {
      for (int i = 0; i <= exponent; ++i) text[n++] = i < count ? digits[i] : '0';
      if (count > exponent + 1) {
        text[n++] = '.';
        const int rest = count - exponent - 1;
        std::memcpy(text + n, digits + exponent + 1, static_cast<std::size_t>(rest));
        n += rest;
      }
    }
  } else {
    text[n++] = digits[0];
    if (count > 1) {
      text[n++] = '.';
      std::memcpy(text + n, digits + 1, static_cast<std::size_t>(count - 1));
      n += count - 1;
    }
    text[n++] = 'E';
    const auto e = std::to_chars(text + n, text + sizeof text, exponent);
    n = static_cast<int>(e.ptr - text);
  }
  return std::string(text, static_cast<std::size_t>(n));
}

std::string FormatInt(std::int64_t value) {
  char text[24];
  const auto res = std::to_chars(text, text + sizeof text, value);
  return std::string(text, static_cast<std::size_t>(res.ptr - text));
}

// Readers ------------------------------------------------------------------

namespace {

// The digits of a number as read: two runs of digits that form one whole
// number together (before and after the point), scaled by 10^scale.
struct DigitRuns {
  std::string_view first;
  std::string_view second;
  std::int64_t scale;
};

// More significant digits than any boundary between two neighbouring
// extended reals (or between the smallest denormal and zero) has: such a
// boundary has at most about 11515. Cutting the digits after this many and
// putting a "1" for any non-zero digit cut off keeps the rounding exact.
constexpr std::size_t kMaxSignificantDigits = 11600;

// Limit of the decimal exponent of the leading digit, beyond which the value
// is certainly out of range (above) or rounds to zero (below).
constexpr std::int64_t kLeadExponentMax = 4933;    // 0.1e4934 > LDBL_MAX
constexpr std::int64_t kLeadExponentMin = -4960;   // 0.999e-4960 < half the smallest denormal

// Exponent digits beyond this only push the value further out of range.
constexpr std::int64_t kExponentSaturation = 1000000000000000LL;

std::int64_t ReadExponentDigits(std::string_view digits) noexcept {
  std::int64_t e = 0;
  for (char c : digits) {
    e = e * 10 + (c - '0');
    if (e > kExponentSaturation) return kExponentSaturation;
  }
  return e;
}

// The correctly rounded value, or nullopt when it lies beyond the extended
// range. Underflow gives 0 or a denormal.
std::optional<long double> ConvertDigits(bool negative, const DigitRuns& runs) noexcept {
  const std::size_t total = runs.first.size() + runs.second.size();
  auto digit = [&](std::size_t i) {
    return i < runs.first.size() ? runs.first[i] : runs.second[i - runs.first.size()];
  };
  std::size_t lead = 0;
  while (lead < total && digit(lead) == '0') ++lead;
  std::size_t end = total;
  while (end > lead && digit(end - 1) == '0') --end;
  const long double zero = negative ? -0.0L : 0.0L;
  if (lead == total) return zero;

  // value = 0.<digits lead..end> * 10^lead_exponent
  const std::int64_t lead_exponent = static_cast<std::int64_t>(total - lead) + runs.scale;
  if (lead_exponent > kLeadExponentMax) return std::nullopt;
  if (lead_exponent < kLeadExponentMin) return zero;

  char text[kMaxSignificantDigits + 32];
  std::size_t n = 0;
  if (negative) text[n++] = '-';
  text[n++] = '0';
  text[n++] = '.';
  std::size_t count = end - lead;
  const bool cut = count > kMaxSignificantDigits;
  if (cut) count = kMaxSignificantDigits;
  for (std::size_t i = 0; i < count; ++i) text[n++] = digit(lead + i);
  if (cut) text[n++] = '1';  // the cut-off part is non-zero: it ends in a non-zero digit
  text[n++] = 'e';
  const auto res = std::to_chars(text + n, text + sizeof text - 1, lead_exponent);
  n = static_cast<std::size_t>(res.ptr - text);
  text[n] = '\0';

  char* stop = nullptr;
  const long double value = strtold_l(text, &stop, CLocale());
  if (std::isinf(value)) return std::nullopt;
  return value;
}

std::size_t SkipSpaces(std::string_view text, std::size_t i) noexcept {
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

std::size_t SkipDigits(std::string_view text, std::size_t i) noexcept {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The parts of a decimal number text shared by the box and the cell syntax:
// leading blanks, a sign, digits, "." and digits, then "E"/"e", a sign and
// digits. Each reader then applies its own rules to what was found.
struct NumberScan {
  bool negative = false;
  std::size_t mantissa_begin = 0;  // after the blanks and the sign
  std::string_view int_digits;
  std::string_view frac_digits;
  bool point = false;
  bool exponent_complete = true;  // no "E", or an "E" with digits
  std::int64_t exponent = 0;
  std::size_t end = 0;  // where the scan stopped

  DigitRuns Digits() const {
    return {int_digits, frac_digits, exponent - static_cast<std::int64_t>(frac_digits.size())};
  }
};

NumberScan ScanNumber(std::string_view text) noexcept {
  NumberScan scan;
  std::size_t i = SkipSpaces(text, 0);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) scan.negative = text[i++] == '-';
  scan.mantissa_begin = i;
  i = SkipDigits(text, i);
  scan.int_digits = text.substr(scan.mantissa_begin, i - scan.mantissa_begin);
  if (i < text.size() && text[i] == '.') {
    scan.point = true;
    const std::size_t frac_begin = ++i;
    i = SkipDigits(text, i);
    scan.frac_digits = text.substr(frac_begin, i - frac_begin);
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    const std::size_t exp_begin = i;
    i = SkipDigits(text, i);
    scan.exponent_complete = i > exp_begin;
    scan.exponent = ReadExponentDigits(text.substr(exp_begin, i - exp_begin));
    if (negative_exponent) scan.exponent = -scan.exponent;
  }
  scan.end = i;
  return scan;
}

}  // namespace

std::optional<long double> ReadReal(std::string_view text) {
  QuietFloatState quiet;
  const NumberScan scan = ScanNumber(text);
  if (scan.int_digits.empty() && scan.frac_digits.empty() && !scan.point) return std::nullopt;
  if (!scan.exponent_complete || SkipSpaces(text, scan.end) != text.size()) return std::nullopt;
  return ConvertDigits(scan.negative, scan.Digits());
}

std::optional<std::int32_t> ReadWhole(std::string_view text) {
  std::size_t i = SkipSpaces(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::string_view rest = text.substr(i);
  std::size_t prefix = 0;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    prefix = 2;
  } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    prefix = 1;
  }
  if (prefix != 0) {
    const std::string_view digits = rest.substr(prefix);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
      const int v = HexValue(c);
      if (v < 0) return std::nullopt;
      if (significant > 0 || v != 0) ++significant;
      if (significant > 8) return std::nullopt;
      value = (value << 4) | static_cast<std::uint32_t>(v);
    }
    // Two's complement, as the bits stand; a sign in front negates modulo 2^32.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }
  if (rest.empty()) return std::nullopt;
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  std::uint64_t value = 0;
  for (char c : rest) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? 0 - value : value);
}

CellNumber ParseCell(std::string_view text) {
  QuietFloatState quiet;
  const NumberScan scan = ScanNumber(text);
  if (scan.mantissa_begin == text.size()) return {false, 0.0L};
  if (!scan.exponent_complete || scan.end != text.size()) {
    // The failure value: the mantissa digits read so far as a whole number.
    const auto value = ConvertDigits(false, {scan.int_digits, scan.frac_digits, 0});
    return {false, value.value_or(0.0L)};
  }
  const auto value = ConvertDigits(scan.negative, scan.Digits());
  if (!value) return {false, 0.0L};
  return {true, *value};
}

}  // namespace rtl
