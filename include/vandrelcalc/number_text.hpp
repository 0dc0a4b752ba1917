/// @file number_text.hpp
/// @brief The component's one text form of a number, for hosts and the control shell.
#pragma once

#include <string>

#include "vandrelcalc/export.hpp"

namespace vandrelcalc {

/// The text form of a number, the one way a double becomes text everywhere in the
/// component (result texts, the variable listing, GetVariableValue): at most 15
/// significant digits rounded to the nearest, "." as decimal point, "-" before negative
/// values, no trailing zeros and no point after a whole number; plain digits while the
/// decimal exponent is between -5 and 14, otherwise mantissa, "E", sign and at least two
/// exponent digits, as in 1E+20 and 1.5E-07. Negative zero is "0"; infinities are "INF"
/// and "-INF", NaN "NAN" ("-NAN" with its sign bit set). Locale-independent.
VANDRELCALC_API std::u16string NumberText(double v);

}  // namespace vandrelcalc
