// Text form of a number and the readings of number texts.
//
// FormatNumber writes the "%.15G" text by its own paths: whole numbers below 1E+08 as one
// group of eight digits, larger ones below 1E+15 as 15 digits, and every other finite value
// from the 15 digits of one 128-bit product (FindDecimal15); only values too close to a half
// between two 15-digit decimals for that product are left to std::to_chars. It must equal its reference exactly:
// std::to_chars(value, std::chars_format::general, 15) upper-cased, with negative zero
// written "0". Without fast paths every finite value other than zero takes std::to_chars,
// and the readings take std::from_chars (their portable replacements where the C++ library
// lacks them: base/double_chars.hpp).
#include "base/number_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "base/attributes.hpp"
#include "base/bit_cast.hpp"
#include "base/double_chars.hpp"
#include "base/fast_paths.hpp"
#include "base/failure.hpp"
#include "base/fifteen_digits.hpp"

namespace vandrelcalc {
namespace {

constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63;
constexpr std::uint64_t INFINITY_BITS = 0x7FF0000000000000;
constexpr std::uint64_t HIDDEN_BIT = std::uint64_t{1} << 52;

// 10^0 to 10^15.
constexpr std::array<std::uint64_t, 16> WHOLE_POWERS_OF_TEN = [] {
  std::array<std::uint64_t, 16> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();
constexpr std::uint64_t FIFTEEN_DIGITS_END = WHOLE_POWERS_OF_TEN[15];

// "00" to "99", two characters a pair.
constexpr std::array<char16_t, 200> DIGIT_PAIRS = [] {
  std::array<char16_t, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char16_t>(u'0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char16_t>(u'0' + i % 10);
  }
  return pairs;
}();

void WritePair(char16_t* out, std::uint64_t pair) noexcept {
  std::memcpy(out, DIGIT_PAIRS.data() + 2 * pair, 2 * sizeof(char16_t));
}

// n * ceil(2^64 / 10^6) holds n / 10^6 in its high word and the fraction in its low word,
// too large by less than 10^-11 for n < 10^8, far below 10^-6, the unit of the last digit:
// each multiplication of the fraction by 100 brings the next two digits into the high
// word exactly.
constexpr std::uint64_t MILLIONTHS_SCALE = ~std::uint64_t{0} / 1000000 + 1;

fifteen_digits::Product NextPair(fifteen_digits::Product scaled) noexcept {
  return fifteen_digits::Multiply(scaled.low, 100);
}

// 15 digits as the seven above and the eight below 10^8.
struct DigitGroups {
  std::uint32_t high;
  std::uint32_t low;
};

DigitGroups SplitFifteenDigits(std::uint64_t n) noexcept {
  constexpr std::uint64_t EIGHT_DIGITS = 100000000;
  return {static_cast<std::uint32_t>(n / EIGHT_DIGITS),
          static_cast<std::uint32_t>(n % EIGHT_DIGITS)};
}

// Eight digits of n < 10^8, leading zeros written, from one multiplication.
void WriteEightDigits(std::uint32_t n, char16_t* out) noexcept {
  auto scaled = fifteen_digits::Multiply(n, MILLIONTHS_SCALE);
  WritePair(out, scaled.high);
  for (int i = 2; i < 8; i += 2) {
    scaled = NextPair(scaled);
    WritePair(out + i, scaled.high);
  }
}

// The 15 digits, leading zeros written: seven, then eight.
void WriteFifteenDigits(DigitGroups groups, char16_t* out) noexcept {
  auto scaled = fifteen_digits::Multiply(groups.high, MILLIONTHS_SCALE);
  out[0] = static_cast<char16_t>(u'0' + scaled.high);
  for (int i = 1; i < 7; i += 2) {
    scaled = NextPair(scaled);
    WritePair(out + i, scaled.high);
  }
  WriteEightDigits(groups.low, out + 7);
}

// Sixteen characters, whether or not all of them belong to the text: the layouts copy
// runs of digits in one fixed-size move, into the room NUMBER_TEXT_CAPACITY leaves.
constexpr std::size_t RUN = 16;
void CopyRun(char16_t* out, const char16_t* digits) noexcept {
  std::memcpy(out, digits, RUN * sizeof(char16_t));
}

// The longest run follows a sign, 14 whole digits and the point.
static_assert(NUMBER_TEXT_CAPACITY >= 16 + RUN);

// Fifteen digits and a run's room after them, so that any run starting at a digit reads
// initialised characters.
struct DigitText {
  DigitText() noexcept { std::fill_n(chars + 15, RUN, u'0'); }
  char16_t chars[15 + RUN];
};

// The number of digits of n, 1 <= n < 10^15.
int DigitCount(std::uint64_t n) noexcept {
  // bit_width * 1233 / 4096 is floor(log10 2^bit_width) here: the count or one less.
  const int guess = (std::bit_width(n) * 1233) >> 12;
  return guess + (n >= WHOLE_POWERS_OF_TEN[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// A whole number 1 <= n < 10^8: the last digits of one group of eight.
std::size_t FormatWholeNumberBelow1E8(std::uint32_t n, char16_t* out) noexcept {
  DigitText text;
  WriteEightDigits(n, text.chars + 7);
  const int count = DigitCount(n);
  CopyRun(out, text.chars + 15 - count);
  return static_cast<std::size_t>(count);
}

// A whole number 1 <= n < 10^15 as 15 digits.
Decimal15 WholeDecimal15(std::uint64_t n) noexcept {
  const int exponent = DigitCount(n) - 1;
  return {n * WHOLE_POWERS_OF_TEN[static_cast<std::size_t>(14 - exponent)], exponent};
}

// The trailing zeros of 0 < n < 10^8, found in steps of 4, 2 and 1.
int TrailingZeros(std::uint32_t n) noexcept {
  int zeros = 0;
  if (n % 10000 == 0) {
    n /= 10000;
    zeros = 4;
  }
  if (n % 100 == 0) {
    n /= 100;
    zeros += 2;
  }
  return n % 10 == 0 ? zeros + 1 : zeros;
}

// How many of the 15 digits (the first not zero) remain without their trailing zeros.
int SignificantDigits(DigitGroups groups) noexcept {
  return groups.low != 0 ? 15 - TrailingZeros(groups.low) : 7 - TrailingZeros(groups.high);
}

// Lays out 15 digits the way "%.15G" does: without trailing zeros, plain while the
// decimal exponent is in [-4, 14], else d.dddE+XX with at least two exponent digits.
std::size_t LayOutDecimal(Decimal15 decimal, char16_t* out) noexcept {
  const DigitGroups groups = SplitFifteenDigits(decimal.digits);
  DigitText text;
  const char16_t* digits = text.chars;
  WriteFifteenDigits(groups, text.chars);
  const int count = SignificantDigits(groups);
  const int exponent = decimal.exponent;
  if (exponent < -4 || exponent >= 15) {
    out[0] = digits[0];
    out[1] = u'.';
    CopyRun(out + 2, digits + 1);
    char16_t* p = out + (count > 1 ? count + 1 : 1);
    *p++ = u'E';
    *p++ = exponent < 0 ? u'-' : u'+';
    unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    if (magnitude >= 100) {
      *p++ = static_cast<char16_t>(u'0' + magnitude / 100);
      magnitude %= 100;
    }
    WritePair(p, magnitude);
    return static_cast<std::size_t>(p + 2 - out);
  }
  if (exponent < 0) {  // "0." and up to three zeros before the digits
    constexpr char16_t LEAD[] = u"0.000";
    std::memcpy(out, LEAD, 5 * sizeof(char16_t));
    CopyRun(out + 1 - exponent, digits);
    return static_cast<std::size_t>(1 - exponent + count);
  }
  // The whole part; when the digits hold no more, the 15 digits end in its zeros.
  const int whole_digits = exponent + 1;
  CopyRun(out, digits);
  if (count <= whole_digits) return static_cast<std::size_t>(whole_digits);
  out[whole_digits] = u'.';
  CopyRun(out + whole_digits + 1, digits + whole_digits);
  return static_cast<std::size_t>(count + 1);
}

std::size_t FormatNonFinite(bool negative, bool infinity, char16_t* out) noexcept {
  std::size_t n = 0;
  if (negative) out[n++] = u'-';
  const char16_t* word = infinity ? u"INF" : u"NAN";
  for (int i = 0; i < 3; ++i) out[n++] = word[i];
  return n;
}

// The reference itself, upper-cased, for the values next to a half. Out of line: rare, and
// its registers would otherwise be saved on every call.
VANDRELCALC_OUT_OF_LINE std::size_t FormatExactly(double v, char16_t* out) noexcept {
  char buffer[GENERAL15_CAPACITY];
  const char* end = WriteGeneral15(buffer, v);
  std::size_t length = 0;
  for (const char* p = buffer; p != end; ++p) {
    out[length++] = static_cast<char16_t>(*p == 'e' ? 'E' : *p);
  }
  return length;
}

// The whole number below 1E+15 that the magnitude's bits hold, or 0 if they hold none.
std::uint64_t WholeNumberBelow1E15(std::uint64_t magnitude_bits) noexcept {
  // [1, 2^50) covers [1, 1E+15): the point lies 3 to 52 bits into the significand.
  const int shift = 1075 - static_cast<int>(magnitude_bits >> 52);
  if (static_cast<unsigned>(shift - 3) > 49) return 0;
  const std::uint64_t significand = (magnitude_bits & (HIDDEN_BIT - 1)) | HIDDEN_BIT;
  if ((significand & ((std::uint64_t{1} << shift) - 1)) != 0) return 0;
  const std::uint64_t n = significand >> shift;
  return n < FIFTEEN_DIGITS_END ? n : 0;
}

}  // namespace

std::size_t FormatNumber(double v, char16_t* out) noexcept {
  const auto bits = BitCast<std::uint64_t>(v);
  const std::uint64_t magnitude = bits & ~SIGN_BIT;
  const bool negative = bits != magnitude;
  if (magnitude == 0) {  // also negative zero
    out[0] = u'0';
    return 1;
  }
  if (magnitude >= INFINITY_BITS) return FormatNonFinite(negative, magnitude == INFINITY_BITS, out);
  if constexpr (!FAST_PATHS) return FormatExactly(v, out);
  const std::size_t sign = negative ? 1 : 0;
  if (negative) out[0] = u'-';
  const std::uint64_t whole = WholeNumberBelow1E15(magnitude);
  if (whole != 0 && whole < WHOLE_POWERS_OF_TEN[8]) {
    return sign + FormatWholeNumberBelow1E8(static_cast<std::uint32_t>(whole), out + sign);
  }
  const Decimal15 decimal = whole != 0 ? WholeDecimal15(whole) : FindDecimal15(magnitude);
  if (decimal.digits != 0) return sign + LayOutDecimal(decimal, out + sign);
  return FormatExactly(v, out);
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
  if (FAST_PATHS && !shape.exponent && quick.Value(value)) return shape.negative ? -value : value;
  char small[64];
  std::string large;
  char* chars = small;
  if (text.size() > sizeof small) {
    large.resize(text.size());
    chars = large.data();
  }
  for (std::size_t i = 0; i < text.size(); ++i) chars[i] = static_cast<char>(text[i]);
  const auto result = ReadDouble(chars, chars + text.size(), value);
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
  if (FAST_PATHS && std::fabs(v) < 1e15 && v == std::trunc(v)) return v;
  const Decimal15 decimal =
      FAST_PATHS ? FindDecimal15(BitCast<std::uint64_t>(std::fabs(v))) : Decimal15{0, 0};
  if (decimal.digits != 0) {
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
  const auto back = ReadDouble(buffer, buffer + length, value);
  if (back.ec == std::errc::result_out_of_range) {
    // A 15-digit text of a finite double stays finite, except the rounding up of values
    // next to the largest double.
    if (std::fabs(v) > 1) FailOverflow();
    return 0.0;
  }
  return value;
}

}  // namespace vandrelcalc
