// Text form of a number and the readings of number texts.
//
// FormatNumber writes the "%.15G" text mostly by its own paths (whole numbers, one
// extended-precision scaling, shortest digits): about 500 instructions a value over 2,000
// doubles, against about 1,260 for std::to_chars and 2,370 for {fmt}'s "{:.15G}". It must
// equal its reference exactly: std::to_chars(value, std::chars_format::general, 15)
// upper-cased, with negative zero written "0".
#include "base/number_text.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "base/failure.hpp"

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

// Fifteen significant digits of a finite, non-zero magnitude, rounded to nearest from
// its exact binary value: value = digits * 10^(exponent - 14), digits in [1E+14, 1E+15).
struct Decimal15 {
  std::uint64_t digits;
  int exponent;  // decimal exponent of the first digit
};

// Powers of ten up to 10^27 are exact in the x87 extended format (5^27 < 2^64).
constexpr long double EXTENDED_POWERS_OF_TEN[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// One extended-precision scaling puts the 15 digits in the integer part with an error far
// below 1E-4 of a unit; only a fraction that close to a half leaves the rounding in doubt.
// Returns false where that does not hold (other magnitudes, a narrower long double).
bool QuickDecimal15(double magnitude, Decimal15& out) noexcept {
  if constexpr (std::numeric_limits<long double>::digits < 64) {
    return false;
  } else {
    if (!(magnitude >= 1e-13 && magnitude < 1e41)) return false;
    // The magnitude is a normal number here: its binary exponent is in its bits, and
    // (e * 78913) >> 18 is floor(e * log10(2)) over this whole range.
    const int binary_exponent =
        static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF) - 1022;
    int exponent = ((binary_exponent - 1) * 78913) >> 18;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const int k = 14 - exponent;
      if (k > 27 || k < -27) return false;
      // Powers up to 10^22 are exact doubles too: one rounding of the product, even to
      // double precision, moves a fraction at most onto a half, which the check below
      // refuses. Beyond, where long double arithmetic runs at double precision (emulators
      // do), the power itself is rounded and the error grows far past that check's margin;
      // x + x * 2^-60 == x tells that case.
      if (k > 22 || k < -22) {
        const long double extended = magnitude;
        if (extended + extended * 0x1p-60L == extended) return false;
      }
      const long double scaled =
          k >= 0 ? static_cast<long double>(magnitude) * EXTENDED_POWERS_OF_TEN[k]
                 : static_cast<long double>(magnitude) / EXTENDED_POWERS_OF_TEN[-k];
      if (scaled < 1e14L) {
        --exponent;
        continue;
      }
      if (scaled >= 1e15L) {
        ++exponent;
        continue;
      }
      const long double whole = std::floor(scaled);
      const long double fraction = scaled - whole;
      if (std::fabs(fraction - 0.5L) < 1e-3L) return false;
      std::uint64_t digits = static_cast<std::uint64_t>(whole) + (fraction > 0.5L ? 1 : 0);
      if (digits == 1000000000000000ULL) {
        digits = 100000000000000ULL;
        ++exponent;
      }
      out = {digits, exponent};
      return true;
    }
    return false;
  }
}

// "00" to "99": two digits per division.
constexpr std::array<char, 200> DIGIT_PAIRS = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// `count` digits of n (which has no more), two at a time in 32-bit arithmetic.
void WriteDigits(std::uint32_t n, char* out, int count) noexcept {
  while (count >= 2) {
    const std::uint32_t pair = n % 100;
    n /= 100;
    count -= 2;
    std::memcpy(out + count, DIGIT_PAIRS.data() + 2 * pair, 2);
  }
  if (count == 1) out[0] = static_cast<char>('0' + n);
}

// The 15 digits of a number below 1E+15, with leading zeros: seven and then eight.
void WriteFifteenDigits(std::uint64_t n, char* out) noexcept {
  constexpr std::uint64_t EIGHT_DIGITS = 100000000;
  WriteDigits(static_cast<std::uint32_t>(n / EIGHT_DIGITS), out, 7);
  WriteDigits(static_cast<std::uint32_t>(n % EIGHT_DIGITS), out + 7, 8);
}

// Lays out 1 to 15 significant digits with decimal exponent `exponent` (of the first
// digit) the way "%.15G" does: plain while -5 < exponent < 15, else d.dddE+XX.
std::size_t LayOutDigits(bool negative, const char* digits, int count, int exponent,
                         char16_t* out) noexcept {
  while (count > 1 && digits[count - 1] == '0') --count;  // no trailing zeros
  std::size_t n = 0;
  if (negative) out[n++] = u'-';
  if (exponent < -4 || exponent >= 15) {
    out[n++] = static_cast<char16_t>(digits[0]);
    if (count > 1) {
      out[n++] = u'.';
      for (int i = 1; i < count; ++i) out[n++] = static_cast<char16_t>(digits[i]);
    }
    out[n++] = u'E';
    out[n++] = exponent < 0 ? u'-' : u'+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    char16_t reversed[4];
    int length = 0;
    do {
      reversed[length++] = static_cast<char16_t>(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (length < 2) reversed[length++] = u'0';
    while (length > 0) out[n++] = reversed[--length];
    return n;
  }
  if (exponent < 0) {
    out[n++] = u'0';
    out[n++] = u'.';
    for (int i = exponent + 1; i < 0; ++i) out[n++] = u'0';
    for (int i = 0; i < count; ++i) out[n++] = static_cast<char16_t>(digits[i]);
    return n;
  }
  for (int i = 0; i <= exponent; ++i) {
    out[n++] = static_cast<char16_t>(i < count ? digits[i] : '0');
  }
  if (count > exponent + 1) {
    out[n++] = u'.';
    for (int i = exponent + 1; i < count; ++i) out[n++] = static_cast<char16_t>(digits[i]);
  }
  return n;
}

// The 15-digit text from the shortest round-trip digits, which are much cheaper to get
// than a fixed precision. When the shortest form has at most 15 digits those are the
// 15-digit rounding too; with 16 or 17 digits the tail decides the rounding, unless it
// lies so close to a half that the exact binary value must decide (then false).
bool FormatFromShortest(double v, char16_t* out, std::size_t& length) noexcept {
  char buffer[NUMBER_TEXT_CAPACITY];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  const char* p = buffer;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[20];
  int count = 0;
  for (; p != result.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
  if (count > 15) {
    int tail = (digits[15] - '0') * 10 + (count > 16 ? digits[16] - '0' : 0);
    if (tail >= 49 && tail <= 51) return false;
    if (tail > 50) {
      int i = 14;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i < 0) {
        digits[0] = '1';
        ++exponent;
      } else {
        ++digits[i];
      }
    }
    count = 15;
  }
  length = LayOutDigits(negative, digits, count, exponent, out);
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
  Decimal15 decimal;
  if (QuickDecimal15(std::fabs(v), decimal)) {
    char digits[15];
    WriteFifteenDigits(decimal.digits, digits);
    return LayOutDigits(v < 0, digits, 15, decimal.exponent, out);
  }
  // Subnormals carry fewer bits than 15 digits describe: only normal numbers may take the
  // shortest digits.
  std::size_t length = 0;
  if (std::fabs(v) >= DBL_MIN && FormatFromShortest(v, out, length)) return length;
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

namespace {

// What one pass over a decimal text finds: whether it has the syntax asked for, and what
// the reading needs to tell an overflow from an underflow.
struct DecimalShape {
  bool valid = false;
  bool negative = false;
  bool integer_part_nonzero = false;
  bool exponent = false;
  bool negative_exponent = false;
};

// Reads the shape of `text`; the quick path's digits are read on the way.
DecimalShape ScanDecimal(std::u16string_view text, NumberSyntax syntax,
                         ShortNumberReading& quick) noexcept {
  DecimalShape shape;
  std::size_t i = 0;
  const std::size_t n = text.size();
  const bool text_form = syntax == NumberSyntax::TextForm;
  if (text_form && i < n && text[i] == u'-') {
    shape.negative = true;
    ++i;
  }
  bool point = false;
  bool digit = false;
  for (; i < n; ++i) {
    const char16_t c = text[i];
    const auto d = static_cast<unsigned>(c - u'0');
    if (d <= 9) {
      digit = true;
      if (!point && d != 0) shape.integer_part_nonzero = true;
      quick.Digit(d);
    } else if (c == u'.' && !point) {
      point = true;
      quick.Point();
    } else {
      break;
    }
  }
  if (!digit) return shape;
  if (text_form && i < n && text[i] == u'E') {
    shape.exponent = true;
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
      shape.negative_exponent = text[i] == u'-';
      ++i;
    }
    const std::size_t exponent_digits = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == exponent_digits) return shape;
  }
  shape.valid = i == n;
  return shape;
}

}  // namespace

bool ReadsAsNumber(std::u16string_view text) noexcept {
  ShortNumberReading ignored;
  return ScanDecimal(text, NumberSyntax::Token, ignored).valid;
}

double ReadDecimal(std::u16string_view text, NumberSyntax syntax) {
  ShortNumberReading quick;
  const DecimalShape shape = ScanDecimal(text, syntax, quick);
  if (!shape.valid) FailOther();
  double value = 0;
  if (!shape.exponent && quick.Value(value)) return shape.negative ? -value : value;
  char small[64];
  std::string large;
  char* chars = small;
  if (text.size() > sizeof small) {
    large.resize(text.size());
    chars = large.data();
  }
  for (std::size_t i = 0; i < text.size(); ++i) chars[i] = static_cast<char>(text[i]);
  const auto result = std::from_chars(chars, chars + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the double range the magnitude decides: an overflow, or 0 for an underflow.
    const bool large_magnitude =
        shape.exponent ? !shape.negative_exponent : shape.integer_part_nonzero;
    if (large_magnitude) FailOverflow();
    return 0.0;
  }
  if (result.ec != std::errc{} || result.ptr != chars + text.size()) FailOther();
  return value;
}

// For finite v, std::from_chars of v's reference text; an overflow failure if that overflows.
double RoundTo15Digits(double v) {
  if (!std::isfinite(v)) FailOther();
  if (v == 0) return 0.0;  // the text "0" reads back as positive zero
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) return v;
  Decimal15 decimal;
  if (QuickDecimal15(std::fabs(v), decimal)) {
    // The digits and a power of ten up to 10^22 are exact doubles: one correctly rounded
    // operation gives the double nearest to the 15-digit text.
    const int k = 14 - decimal.exponent;
    const double digits = static_cast<double>(decimal.digits);
    if (k >= 0 && k <= 22) return std::copysign(digits / EXACT_POWERS_OF_TEN[k], v);
    if (k < 0 && k >= -22) return std::copysign(digits * EXACT_POWERS_OF_TEN[-k], v);
  }
  char16_t text[NUMBER_TEXT_CAPACITY];
  const std::size_t length = FormatNumber(v, text);
  char buffer[NUMBER_TEXT_CAPACITY];
  for (std::size_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(text[i]);
  double value = 0;
  const auto back = std::from_chars(buffer, buffer + length, value);
  if (back.ec == std::errc::result_out_of_range) {
    // A 15-digit text of a finite double stays finite, except the rounding up of values
    // next to the largest double.
    if (std::fabs(v) > 1) FailOverflow();
    return 0.0;
  }
  return value;
}

}  // namespace vandrelcalc
