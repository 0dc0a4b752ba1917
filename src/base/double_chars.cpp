// Portable replacements of std::to_chars (general, 15 digits) and std::from_chars for doubles,
// on the C library's exact conversions: snprintf's "%.14e" gives the 15 correctly rounded
// digits (ties to even, as std::to_chars), laid out here as the general format lays them;
// strtod reads the nearest double once the point is the locale's own.
#include "base/double_chars.hpp"

#include <cassert>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vandrelcalc {
namespace {

constexpr int DIGITS = 15;

char* CopyDigits(char* out, const char* digits, int count) noexcept {
  std::memcpy(out, digits, static_cast<std::size_t>(count));
  return out + count;
}

}  // namespace

char* PortableWriteGeneral15(char* first, double v) noexcept {
  assert(std::isfinite(v));
  // [-]d.dddddddddddddde±XX, the point being the locale's (possibly longer than a byte).
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", v);
  const char* p = text;
  char* out = first;
  if (*p == '-') *out++ = *p++;
  char digits[DIGITS];
  for (int count = 0; count < DIGITS; ++p) {
    if (*p >= '0' && *p <= '9') digits[count++] = *p;
  }
  while (*p != 'e') ++p;
  const int exponent = std::atoi(p + 1);
  int significant = DIGITS;
  while (significant > 1 && digits[significant - 1] == '0') --significant;

  // Plain while the exponent is in [-4, 15), else d[.ddd]e±XX with at least two digits.
  if (exponent < -4 || exponent >= DIGITS) {
    *out++ = digits[0];
    if (significant > 1) {
      *out++ = '.';
      out = CopyDigits(out, digits + 1, significant - 1);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > exponent; --i) *out++ = '0';
    return CopyDigits(out, digits, significant);
  }
  const int whole = exponent + 1;
  out = CopyDigits(out, digits, whole);
  if (significant <= whole) return out;
  *out++ = '.';
  return CopyDigits(out, digits + whole, significant - whole);
}

std::from_chars_result PortableReadDouble(const char* first, const char* last, double& value) {
  const char* point = std::localeconv()->decimal_point;
  const std::size_t point_length = std::strlen(point);
  std::string text;
  text.reserve(static_cast<std::size_t>(last - first) + point_length);
  std::size_t point_at = std::string::npos;
  bool nonzero = false;
  bool mantissa = true;
  for (const char* p = first; p != last; ++p) {
    const char c = *p;
    if (c == '.') {
      point_at = text.size();
      text += point;
      continue;
    }
    if (c == 'e' || c == 'E') mantissa = false;
    if (mantissa && c >= '1' && c <= '9') nonzero = true;
    text += c;
  }
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  std::size_t consumed = static_cast<std::size_t>(end - text.c_str());
  if (consumed == 0) return {first, std::errc::invalid_argument};
  if (point_at != std::string::npos && consumed > point_at) consumed -= point_length - 1;
  const char* stop = first + consumed;
  if (std::isinf(read) || (read == 0 && nonzero)) return {stop, std::errc::result_out_of_range};
  value = read;
  return {stop, std::errc{}};
}

}  // namespace vandrelcalc
