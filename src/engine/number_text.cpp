// Text form of a number and the readings of number texts.
#include "engine/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "engine/failure.hpp"

namespace vandrelcalc {
namespace {

// Plain digits of a whole number below 1E+15: the common case, without the general
// formatter's digit search.
std::size_t FormatWholeNumber(std::int64_t n, char16_t* out) noexcept {
  char16_t digits[20];
  std::size_t count = 0;
  const bool negative = n < 0;
  std::uint64_t u = negative ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
  do {
    digits[count++] = static_cast<char16_t>(u'0' + u % 10);
    u /= 10;
  } while (u != 0);
  std::size_t length = 0;
  if (negative) out[length++] = u'-';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

std::size_t CopyAscii(const char* first, const char* last, char16_t* out) noexcept {
  std::size_t length = 0;
  for (const char* p = first; p != last; ++p) {
    const char c = *p;
    out[length++] = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return length;
}

// from_chars on an ASCII text that the caller has validated. Underflow gives 0 (from_chars
// itself returns subnormals); a magnitude beyond the double range is an overflow.
double ParseValidated(const char* first, const char* last, bool integer_part_nonzero) {
  double value = 0;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    if (integer_part_nonzero) FailOverflow();
    return 0.0;
  }
  if (result.ec != std::errc{} || result.ptr != last) FailOther();
  return value;
}

// Narrows an ASCII-only view into buffer; false when a character is not ASCII.
bool Narrow(std::u16string_view text, std::string& buffer) {
  buffer.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] > 0x7F) return false;
    buffer[i] = static_cast<char>(text[i]);
  }
  return true;
}

}  // namespace

std::size_t FormatNumber(double v, char16_t* out) noexcept {
  if (v == 0) {  // also negative zero
    out[0] = u'0';
    return 1;
  }
  if (std::isnan(v)) {
    std::size_t n = 0;
    if (std::signbit(v)) out[n++] = u'-';
    out[n++] = u'N';
    out[n++] = u'A';
    out[n++] = u'N';
    return n;
  }
  if (std::isinf(v)) {
    std::size_t n = 0;
    if (v < 0) out[n++] = u'-';
    out[n++] = u'I';
    out[n++] = u'N';
    out[n++] = u'F';
    return n;
  }
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
    return FormatWholeNumber(static_cast<std::int64_t>(v), out);
  }
  char buffer[NUMBER_TEXT_CAPACITY];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
  return CopyAscii(buffer, result.ptr, out);
}

std::u16string NumberText(double v) {
  char16_t buffer[NUMBER_TEXT_CAPACITY];
  return std::u16string(buffer, FormatNumber(v, buffer));
}

void AppendNumberText(std::u16string& out, double v) {
  char16_t buffer[NUMBER_TEXT_CAPACITY];
  out.append(buffer, FormatNumber(v, buffer));
}

bool ReadsAsNumber(std::u16string_view text) noexcept {
  bool point = false;
  bool digit = false;
  for (const char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

namespace {

constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Most number tokens have at most 15 significant digits and a few decimals: then the
// digits and the power of ten are both exact doubles, and one correctly rounded division
// gives the nearest double. Returns false when the token needs the general reading.
bool ReadShortNumber(std::u16string_view text, double& value) noexcept {
  std::uint64_t digits = 0;
  int significant = 0;
  int decimals = 0;
  bool point = false;
  bool digit = false;
  for (const char16_t c : text) {
    if (c == u'.') {
      if (point) return false;
      point = true;
      continue;
    }
    if (c < u'0' || c > u'9') return false;
    digit = true;
    if (point) ++decimals;
    if (digits == 0 && c == u'0') continue;  // leading zeros
    if (++significant > 15) return false;
    digits = digits * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  if (!digit || decimals > 22) return false;
  value = static_cast<double>(digits) / EXACT_POWERS_OF_TEN[decimals];
  return true;
}

}  // namespace

double ReadNumber(std::u16string_view text) {
  double quick;
  if (ReadShortNumber(text, quick)) return quick;
  if (!ReadsAsNumber(text)) FailOther();
  bool integer_part_nonzero = false;
  for (const char16_t c : text) {
    if (c == u'.') break;
    if (c != u'0') {
      integer_part_nonzero = true;
      break;
    }
  }
  char small[64];
  if (text.size() <= sizeof small) {
    for (std::size_t i = 0; i < text.size(); ++i) small[i] = static_cast<char>(text[i]);
    return ParseValidated(small, small + text.size(), integer_part_nonzero);
  }
  std::string buffer;
  Narrow(text, buffer);
  return ParseValidated(buffer.data(), buffer.data() + buffer.size(), integer_part_nonzero);
}

double ReadNumberText(std::u16string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && text[i] == u'-') ++i;
  bool point = false;
  bool digit = false;
  bool integer_part_nonzero = false;
  for (; i < n; ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      digit = true;
      if (!point && c != u'0') integer_part_nonzero = true;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) FailOther();
  bool has_exponent = false;
  if (i < n && text[i] == u'E') {
    has_exponent = true;
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    const std::size_t exponent_digits = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == exponent_digits) FailOther();
  }
  if (i != n) FailOther();
  std::string buffer;
  Narrow(text, buffer);
  // With an exponent the magnitude decides overflow: from_chars tells it by the sign of
  // the exponent it could not represent.
  if (has_exponent) {
    double value = 0;
    const auto result = std::from_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      const std::size_t e = buffer.find('E');
      const bool negative_exponent = buffer[e + 1] == '-';
      if (negative_exponent) return 0.0;
      FailOverflow();
    }
    if (result.ec != std::errc{} || result.ptr != buffer.data() + buffer.size()) FailOther();
    return value;
  }
  return ParseValidated(buffer.data(), buffer.data() + buffer.size(), integer_part_nonzero);
}

double RoundTo15Digits(double v) {
  if (!std::isfinite(v)) FailOther();
  if (v == 0) return 0.0;  // the text "0" reads back as positive zero
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) return v;
  char buffer[NUMBER_TEXT_CAPACITY];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
  double value = 0;
  const auto back = std::from_chars(buffer, result.ptr, value);
  if (back.ec == std::errc::result_out_of_range) {
    // A 15-digit text of a finite double below the largest one stays finite; only the
    // rounding up of a value next to the largest double can leave the range.
    if (std::fabs(v) > 1) FailOverflow();
    return 0.0;
  }
  return value;
}

}  // namespace vandrelcalc
