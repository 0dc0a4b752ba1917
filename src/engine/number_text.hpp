// Text form of a number and the readings of number texts. Locale-proof: built on
// std::to_chars / std::from_chars, which never follow setlocale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vandrelcalc/number_text.hpp"  // NumberText, the public face of FormatNumber

namespace vandrelcalc {

// Longest text FormatNumber writes ("-1.23456789012345E-308" and the like).
inline constexpr std::size_t NUMBER_TEXT_CAPACITY = 32;

// "%.15G": at most 15 significant digits, plain digits while the decimal exponent is in
// (-5, 15), else mantissa "E" sign and at least two exponent digits; negative zero is
// "0"; infinities and NaN as "INF", "-INF", "NAN". Returns the number of characters.
std::size_t FormatNumber(double v, char16_t* out) noexcept;
void AppendNumberText(std::u16string& out, double v);

// Reading of a number token: digits with at most one "." (also leading or trailing),
// at least one digit. Nearest double; underflow gives 0 or a subnormal. Throws an
// overflow failure beyond the double range, another failure for any other text.
double ReadNumber(std::u16string_view text);

// True when text reads as a number by ReadNumber's rule (no value computed).
bool ReadsAsNumber(std::u16string_view text) noexcept;

// Reading of the text form itself: optional "-", digits with at most one ".", optional
// "E" with sign and digits. Throws a failure (not overflow) for any other text, such as
// "INF" or "NAN".
double ReadNumberText(std::u16string_view text);

// The value a number takes after passing through its text form: the double nearest to
// its 15-significant-digit text. Throws a failure for infinities and NaN.
double RoundTo15Digits(double v);

}  // namespace vandrelcalc
