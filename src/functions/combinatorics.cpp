// Factorial, permutations and combinations in double precision.
#include "functions/combinatorics.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/errors.hpp"
#include "base/int32_conversion.hpp"
#include "functions/arguments.hpp"
#include "functions/checked_arithmetic.hpp"
#include "functions/function_constants.hpp"

namespace vandrelcalc {
namespace {

// 0! to 170!, each the double product i · (i - 1)! in ascending order, as a loop at run
// time would form it; the compiler rounds each product the same way.
constexpr std::array<double, LARGEST_FACTORIAL_ARGUMENT + 1> FACTORIALS = [] {
  std::array<double, LARGEST_FACTORIAL_ARGUMENT + 1> table{};
  double product = 1;
  table[0] = product;
  for (std::size_t i = 1; i < table.size(); ++i) {
    product = static_cast<double>(i) * product;
    table[i] = product;
  }
  return table;
}();

constexpr std::size_t COUNT_WITHOUT_R = 1;
constexpr std::size_t COUNT_WITH_R = 2;

bool IsWhole(double v) { return std::floor(v) == v; }

struct Selection {
  double n;
  double r;
};

// The arguments (n, r) of "perm" and "comb", or nothing when they are refused (reported).
std::optional<Selection> ReadSelection(const Arguments& args, ErrorSink& errors) {
  const double n = args.Value(0);
  double r = 0;
  if (args.Count() == COUNT_WITHOUT_R) {
    r = n;
  } else if (args.Count() == COUNT_WITH_R) {
    r = args.Value(1);
  } else {
    ReportError(errors, ERR_BAD_ARGUMENT);  // and go on with r = 0
  }
  const bool invalid = n <= 0 || r < 0 || n < r || !IsWhole(n) || !IsWhole(r);
  if (invalid) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return std::nullopt;
  }
  return Selection{n, r};
}

}  // namespace

double Factorial(double x, ErrorSink& errors) {
  if (!(x >= 0) || !IsWhole(x)) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return 0.0;
  }
  const std::int32_t n = ToInt32(x);  // above 2147483647: an overflow
  if (n > LARGEST_FACTORIAL_ARGUMENT) FailOverflow();
  return FACTORIALS[static_cast<std::size_t>(n)];
}

double ListPermutations(const Arguments& args, ErrorSink& errors, double) {
  const std::optional<Selection> selection = ReadSelection(args, errors);
  if (!selection) return 0.0;
  const double rest = Factorial(selection->n - selection->r, errors);
  const double all = Factorial(selection->n, errors);
  return std::round(all / rest);
}

double ListCombinations(const Arguments& args, ErrorSink& errors, double) {
  const std::optional<Selection> selection = ReadSelection(args, errors);
  if (!selection) return 0.0;
  const double rest = Factorial(selection->n - selection->r, errors);
  const double chosen = Factorial(selection->r, errors);
  const double all = Factorial(selection->n, errors);
  return std::round(all / CheckFinite(chosen * rest));
}

}  // namespace vandrelcalc
