/// @file extras.hpp
/// @brief An opt-in set of common functions (floor, round, atan2, log10, pow, ...), defined
/// as host functions of one instance.
///
/// The language has its own spellings for much of this (`int`, `fix`, `arcsin`, `sh`, `lg`,
/// `^`); a host whose users type the spellings of other languages defines these as well.
/// They are host functions like any other (Evaluator::DefineFunction): an instance without
/// them reads the language unchanged, and they are listed in HostFunctionNames.
#pragma once

#include <span>
#include <string_view>

#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/export.hpp"

namespace vandrelcalc {

/// The names of the extra functions, in alphabetical order:
///
/// | function | value | error 5 (invalid argument) | error 6 (overflow) |
/// |---|---|---|---|
/// | `floor(x)`, `ceil(x)`, `trunc(x)` | the whole number below, above, toward 0 | | |
/// | `round(x)` | the nearest whole number, halves away from zero | | |
/// | `asin(x)`, `acos(x)` | as `arcsin`, `arccos` | \|x\| > 1 | |
/// | `atan(x)`, `atan2(y, x)` | radians; atan2 in [-π, π] by the signs of both | | |
/// | `sinh(x)`, `cosh(x)`, `tanh(x)` | as `sh`, `ch`, `th` | | beyond the range |
/// | `log10(x)`, `log2(x)` | base-10 (as `lg`) and base-2 logarithms | x <= 0 | |
/// | `cbrt(x)` | the real cube root, negative for negative x | | |
/// | `hypot(x, y)` | sqrt(x² + y²) without overflow in between | | beyond the range |
/// | `pow(x, y)` | x ^ y | 0 to a negative power; x < 0 to a fractional power | beyond the range |
///
/// A NaN argument is refused where a range is checked and otherwise gives NaN, as for the
/// built-ins. A call with the wrong number of arguments is error 5.
VANDRELCALC_API std::span<const std::string_view> ExtraFunctionNames() noexcept;

/// Defines (@p defined true) or removes (false) the extra functions of @p evaluator, all
/// of them in one call.
///
/// Defining them replaces a host function or constant of the same name, and doing it again
/// changes nothing. When one of the names is a variable of the instance, throws CallFailed
/// (InvalidArgument) naming it and defines none of them; so it does during an evaluation of
/// the instance (from a host function or the error box).
///
/// Removing them removes every host function of those names, and no constant or variable.
VANDRELCALC_API void SetExtraFunctions(Evaluator& evaluator, bool defined);

}  // namespace vandrelcalc
