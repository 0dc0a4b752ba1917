// The extra functions: a table of common functions a host may define on its instance, each
// with the outcomes of the built-ins (domain errors refused before the call, a value that
// leaves the double range an overflow).
#include "vandrelcalc/extras.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "functions/function_constants.hpp"

namespace vandrelcalc {
namespace {

using Arguments = std::span<const double>;

// As the built-ins judge a result: an infinity from finite arguments left the double
// range, a NaN from numbers is an invalid operation; both count as overflow.
HostResult Checked(double result, Arguments arguments) noexcept {
  // Iterator algorithms here, not std::ranges: the WebAssembly toolchain's C++ library has
  // no ranges algorithms.
  const bool finite =
      std::all_of(arguments.begin(), arguments.end(), [](double a) { return std::isfinite(a); });
  const bool numbers =
      std::none_of(arguments.begin(), arguments.end(), [](double a) { return std::isnan(a); });
  if ((std::isinf(result) && finite) || (std::isnan(result) && numbers)) {
    return HostResult::Overflowed();
  }
  return HostResult::Of(result);
}

HostResult Floor(Arguments a) { return HostResult::Of(std::floor(a[0])); }
HostResult Ceil(Arguments a) { return HostResult::Of(std::ceil(a[0])); }
HostResult Round(Arguments a) { return HostResult::Of(std::round(a[0])); }  // halves away from 0
HostResult Trunc(Arguments a) { return HostResult::Of(std::trunc(a[0])); }

// The ends as arcsin and arccos give them: from the stored π of "pi".
HostResult Asin(Arguments a) {
  const double x = a[0];
  if (!(std::fabs(x) <= 1)) return HostResult::Domain();
  if (std::fabs(x) == 1) return HostResult::Of(std::copysign(PI_VALUE / 2, x));
  return HostResult::Of(std::asin(x));
}
HostResult Acos(Arguments a) {
  const double x = a[0];
  if (!(std::fabs(x) <= 1)) return HostResult::Domain();
  if (x == 1) return HostResult::Of(0.0);
  if (x == -1) return HostResult::Of(PI_VALUE);
  return HostResult::Of(std::acos(x));
}
HostResult Atan(Arguments a) { return HostResult::Of(std::atan(a[0])); }
HostResult Atan2(Arguments a) { return HostResult::Of(std::atan2(a[0], a[1])); }

HostResult Sinh(Arguments a) { return Checked(std::sinh(a[0]), a); }
HostResult Cosh(Arguments a) { return Checked(std::cosh(a[0]), a); }
HostResult Tanh(Arguments a) { return HostResult::Of(std::tanh(a[0])); }

HostResult Log10(Arguments a) {
  if (!(a[0] > 0)) return HostResult::Domain();
  return HostResult::Of(std::log10(a[0]));
}
HostResult Log2(Arguments a) {
  if (!(a[0] > 0)) return HostResult::Domain();
  return HostResult::Of(std::log2(a[0]));
}
HostResult Cbrt(Arguments a) { return HostResult::Of(std::cbrt(a[0])); }
HostResult Hypot(Arguments a) { return Checked(std::hypot(a[0], a[1]), a); }

// The values of "^"; where "^" has no value, the arguments are what is wrong here.
HostResult Pow(Arguments a) {
  const double x = a[0];
  const double y = a[1];
  if (x == 0 && y < 0) return HostResult::Domain();  // no finite value
  if (x < 0 && std::isfinite(x) && std::isfinite(y) && y != std::trunc(y)) {
    return HostResult::Domain();  // no real value
  }
  return Checked(std::pow(x, y), a);
}

struct ExtraFunction {
  std::string_view name;
  int arguments;
  HostResult (*function)(Arguments);
};

// In alphabetical order: the order ExtraFunctionNames gives.
constexpr std::array EXTRA_FUNCTIONS = std::to_array<ExtraFunction>({
    {"acos", 1, Acos},
    {"asin", 1, Asin},
    {"atan", 1, Atan},
    {"atan2", 2, Atan2},
    {"cbrt", 1, Cbrt},
    {"ceil", 1, Ceil},
    {"cosh", 1, Cosh},
    {"floor", 1, Floor},
    {"hypot", 2, Hypot},
    {"log10", 1, Log10},
    {"log2", 1, Log2},
    {"pow", 2, Pow},
    {"round", 1, Round},
    {"sinh", 1, Sinh},
    {"tanh", 1, Tanh},
    {"trunc", 1, Trunc},
});
static_assert(std::is_sorted(EXTRA_FUNCTIONS.begin(), EXTRA_FUNCTIONS.end(),
                             [](const ExtraFunction& a, const ExtraFunction& b) {
                               return a.name < b.name;
                             }));

constexpr auto EXTRA_FUNCTION_NAMES = [] {
  std::array<std::string_view, EXTRA_FUNCTIONS.size()> names{};
  std::transform(EXTRA_FUNCTIONS.begin(), EXTRA_FUNCTIONS.end(), names.begin(),
                 [](const ExtraFunction& f) { return f.name; });
  return names;
}();

}  // namespace

std::span<const std::string_view> ExtraFunctionNames() noexcept { return EXTRA_FUNCTION_NAMES; }

void SetExtraFunctions(Evaluator& evaluator, bool defined) {
  if (!defined) {
    for (const ExtraFunction& extra : EXTRA_FUNCTIONS) evaluator.UndefineFunction(extra.name);
    return;
  }
  // All or none: a variable's name is refused before anything is defined.
  for (const ExtraFunction& extra : EXTRA_FUNCTIONS) {
    if (evaluator.VariableNumber(extra.name)) {
      throw CallFailed(FailureKind::InvalidArgument,
                       "the extra functions cannot be defined: " + std::string{extra.name} +
                           " is a variable of this instance");
    }
  }
  for (const ExtraFunction& extra : EXTRA_FUNCTIONS) {
    evaluator.DefineFunction(extra.name, extra.arguments, extra.arguments, extra.function);
  }
}

}  // namespace vandrelcalc
