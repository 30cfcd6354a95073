// The readers of the main window's boxes and the case files on any text, and
// the texts written from what they read: whole numbers read back exactly, real
// numbers through the general form and the fixed formats within their rounding.

#include <cerrno>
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

void CheckWhole(std::string_view text) {
  const auto whole = rtl::ReadWhole(text);
  Require(std::fetestexcept(kErrorFlags) == 0);
  if (whole) Require(rtl::ReadWhole(rtl::FormatInt(*whole)) == whole);

  // Plain decimal texts: the C library decides the range.
  const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
  std::string_view body = text.substr(start);
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  if (!body.empty() && body.size() < 30 && body.find_first_not_of("0123456789") == std::string_view::npos) {
    const std::string copy(text.substr(start));
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    const bool in_range = errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
    Require(whole.has_value() == in_range);
    if (whole) Require(*whole == value);
  }
}

void CheckReal(std::string_view text) {
  const auto real = rtl::ReadReal(text);
  Require(std::fetestexcept(kErrorFlags) == 0);
  if (!real) return;
  const long double v = *real;
  Require(std::isfinite(v));

  const std::string general = rtl::FormatGeneral(v);
  const rtl::CellNumber cell = rtl::ParseCell(general);
  Require(cell.valid);
  Require(std::fabs(cell.value - v) <= std::fabs(v) * 5.01e-15L + std::numeric_limits<long double>::denorm_min());

  // Without trailing blanks a box text with a mantissa is a cell text too.
  const std::size_t end = text.find_last_not_of(' ');
  const rtl::CellNumber same = rtl::ParseCell(text.substr(0, end + 1));
  Require(same.valid && same.value == v && std::signbit(same.value) == std::signbit(v));

  const int decimals = static_cast<int>(text.size() % 19);
  const std::string fixed = rtl::FormatFixed(v, decimals);
  const auto back = rtl::ReadReal(fixed);
  Require(back.has_value());
  if (std::fabs(v) < 1e18L) {
    const long double bound = 0.5L * std::pow(10.0L, -decimals) * (1 + 1e-15L) + std::fabs(v) * 6e-18L;
    Require(std::fabs(*back - v) <= bound);
  } else {
    Require(std::fabs(*back - v) <= std::fabs(v) * 6e-18L);
  }
  char trace[rtl::kMaxFixedText + 8];
  const int n = rtl::FormatTraceTo(trace, v);
  Require(n >= 7 && n <= rtl::kMaxFixedText + 8 && trace[0] == ' ');
  Require(std::fetestexcept(kErrorFlags) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::feclearexcept(FE_ALL_EXCEPT);
  CheckWhole(text);
  CheckReal(text);
  return 0;
}
