// The cell syntax against a second reading built differently: the text is
// split at its exponent letter, each part is checked on its own, and the
// value comes from the C library's conversion of the same digits.

#include <locale.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "rtl/NumberText.h"

namespace {

constexpr int kErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool AllDigits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

long double LibraryValue(const std::string& text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtold_l(text.c_str(), nullptr, c_locale);
}

struct Expected {
  bool valid;
  long double value;
};

Expected ReferenceCell(std::string_view text) {
  std::string_view rest = text.substr(std::min(text.find_first_not_of(' '), text.size()));
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  // The digits of the longest prefix of the form digits [. digits]: what a
  // failed text yields.
  std::string prefix_digits;
  bool seen_point = false;
  for (char c : rest) {
    if (c >= '0' && c <= '9') {
      prefix_digits += c;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  long double failure = prefix_digits.empty() ? 0.0L : LibraryValue(prefix_digits);
  if (std::isinf(failure)) failure = 0;

  if (rest.empty()) return {false, failure};
  const std::size_t e = rest.find_first_of("eE");
  const std::string_view mantissa = rest.substr(0, e);
  std::string_view exponent = e == std::string_view::npos ? std::string_view() : rest.substr(e + 1);
  const std::size_t point = mantissa.find('.');
  bool syntax = AllDigits(mantissa.substr(0, point)) &&
                (point == std::string_view::npos || AllDigits(mantissa.substr(point + 1)));
  if (e != std::string_view::npos) {
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    syntax = syntax && !exponent.empty() && AllDigits(exponent);
  }
  if (!syntax) return {false, failure};

  if (mantissa.find_first_of("0123456789") == std::string_view::npos) return {true, negative ? -0.0L : 0.0L};
  std::string library_text = negative ? "-" : "";
  library_text += rest;
  const long double value = LibraryValue(library_text);
  if (std::isinf(value)) return {false, 0};
  return {true, value};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::feclearexcept(FE_ALL_EXCEPT);
  const rtl::CellNumber cell = rtl::ParseCell(text);
  Require(std::fetestexcept(kErrorFlags) == 0);
  Require(std::isfinite(cell.value));

  const Expected expected = ReferenceCell(text);
  Require(cell.valid == expected.valid);
  Require(cell.value == expected.value);
  Require(std::signbit(cell.value) == std::signbit(expected.value));

  if (cell.valid) {
    // The general form of a cell's value is a cell again, of nearly the same value.
    const rtl::CellNumber again = rtl::ParseCell(rtl::FormatGeneral(cell.value));
    Require(again.valid);
    Require(std::fabs(again.value - cell.value) <=
            std::fabs(cell.value) * 5.01e-15L + std::numeric_limits<long double>::denorm_min());
  }
  return 0;
}
