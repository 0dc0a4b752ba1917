// Text form of a number and the readings of number texts. Locale-proof: built on
// std::to_chars / std::from_chars, which never follow setlocale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vandrelcalc/number_text.hpp"  // NumberText, the public face of FormatNumber

namespace vandrelcalc {

// Longest text FormatNumber writes ("-1.23456789012345E-308" and the like).
inline constexpr std::size_t NUMBER_TEXT_CAPACITY = 32;

// "%.15G": at most 15 significant digits, plain digits while the decimal exponent is in
// (-5, 15), else mantissa "E" sign and at least two exponent digits; negative zero is
// "0"; infinities and NaN as "INF", "-INF", "NAN". out has room for NUMBER_TEXT_CAPACITY
// characters, which may serve as scratch beyond the text. Returns the number of characters.
std::size_t FormatNumber(double v, char16_t* out) noexcept;
void AppendNumberText(std::u16string& out, double v);

// The two syntaxes a decimal text is read in:
//   Token     digits with at most one "." (also leading or trailing), at least one digit:
//             a number token of the canonical text;
//   TextForm  an optional "-", such digits, and an optional "E" with sign and digits:
//             the text form of a number, as "short" cuts it.
enum class NumberSyntax : std::uint8_t { Token, TextForm };

// The one reading of a decimal text: the nearest double; underflow gives 0 or a
// subnormal. Throws an overflow failure beyond the double range, another failure for a
// text of another syntax (such as "INF" or "NAN").
double ReadDecimal(std::u16string_view text, NumberSyntax syntax);

inline double ReadNumber(std::u16string_view text) {
  return ReadDecimal(text, NumberSyntax::Token);
}
inline double ReadNumberText(std::u16string_view text) {
  return ReadDecimal(text, NumberSyntax::TextForm);
}

// Powers of ten that doubles hold exactly.
inline constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The quick path of ReadDecimal, fed one character ("0"-"9" or ".") at a time, so that
// the scanner can read a number while it looks for the token's end. Most number tokens have
// at most 19 digits, 15 of them significant: then the digits and the power of ten are both
// exact doubles, and one correctly rounded division gives the nearest double.
class ShortNumberReading {
 public:
  constexpr void Add(char16_t c) noexcept {
    if (c == u'.') {
      Point();
    } else {
      Digit(static_cast<unsigned>(c - u'0'));
    }
  }
  // d in 0..9. Up to 19 digits cannot overflow (10^19 < 2^64), and Value refuses more; one
  // addition counts both the digits and, after a point, the decimals.
  constexpr void Digit(unsigned d) noexcept {
    digits_ = digits_ * 10 + d;
    counts_ += step_;
  }
  constexpr void Point() noexcept { step_ += ONE_DECIMAL; }

  // The value, when the characters so far read as a number that the quick path covers;
  // false leaves the reading to ReadNumber.
  constexpr bool Value(double& value) const noexcept {
    // The decimals, at most the digits, stay below the 23 exact powers.
    const auto digit_count = static_cast<std::uint32_t>(counts_);
    const auto decimals = static_cast<std::uint32_t>(counts_ >> 32);
    if (step_ > ONE_DIGIT + ONE_DECIMAL || digit_count - 1 >= MAX_DIGITS ||
        digits_ >= FIFTEEN_DIGITS_END) {
      return false;
    }
    // Below 10^15 the digits convert as a signed number, in one instruction.
    value = static_cast<double>(static_cast<std::int64_t>(digits_)) / EXACT_POWERS_OF_TEN[decimals];
    return true;
  }

 private:
  static constexpr std::uint64_t FIFTEEN_DIGITS_END = 1000000000000000;
  static constexpr std::uint32_t MAX_DIGITS = 19;
  // counts_ holds the digit count in its low half and the decimals in its high half; each
  // "." adds a decimal to the step, so a second one shows as a step above one decimal.
  static constexpr std::uint64_t ONE_DIGIT = 1;
  static constexpr std::uint64_t ONE_DECIMAL = std::uint64_t{1} << 32;

  std::uint64_t digits_ = 0;
  std::uint64_t counts_ = 0;
  std::uint64_t step_ = ONE_DIGIT;
};

// True when text has the Token syntax (no value computed).
bool ReadsAsNumber(std::u16string_view text) noexcept;

// The value a number takes after passing through its text form: the double nearest to
// its 15-significant-digit text. Throws a failure for infinities and NaN.
double RoundTo15Digits(double v);

}  // namespace vandrelcalc
