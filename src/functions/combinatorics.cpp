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
  // Starts at 1 because 0! is already stored. The last index is LARGEST_FACTORIAL_ARGUMENT, so a
  // checked argument can index the table directly.
  for (std::size_t i = 1; i < table.size(); ++i) {
    product = static_cast<double>(i) * product;
    table[i] = product;
  }
  return table;
}();

constexpr std::size_t COUNT_WITHOUT_R = 1;
constexpr std::size_t COUNT_WITH_R = 2;

// False for NaN, which equals nothing, but true for an infinity, so callers need their own range
// test.
bool IsWhole(double v) { return std::floor(v) == v; }

// Once ReadSelection returns one, both numbers are whole, n is above 0 and r lies from 0 to n.
struct Selection {
  double n;
  double r;
};

// The arguments (n, r) of "perm" and "comb", or nothing when they are refused (reported).
Checked<std::optional<Selection>> ReadSelection(const Arguments& args, ErrorSink& errors) {
  // Read before the count is judged, so an unreadable first item ends the call as a failure even
  // when the count is wrong too.
  const Checked<double> first = args.Value(0);
  if (first.Failed()) return first.Why();
  const double n = first.Value();
  double r = 0;
  if (args.Count() == COUNT_WITHOUT_R) {
    // With one argument perm(5) is 5! / 0! = 120 and comb(5) is 1.
    r = n;
  } else if (args.Count() == COUNT_WITH_R) {
    const Checked<double> second = args.Value(1);
    if (second.Failed()) return second.Why();
    r = second.Value();
  } else {
    ReportError(errors, ERR_BAD_ARGUMENT);  // and go on with r = 0
  }
  // n < r is refused so that n - r, passed to Factorial later, is never negative. After a wrong
  // count this test still runs, so a bad n then brings a second report.
  const bool invalid = n <= 0 || r < 0 || n < r || !IsWhole(n) || !IsWhole(r);
  if (invalid) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    // An empty optional is not a failure: the callers turn it into the result 0, which replaces
    // the value.
    return std::optional<Selection>{};
  }
  return std::optional<Selection>{Selection{n, r}};
}

}  // namespace

Checked<double> Factorial(double x, ErrorSink& errors) {
  // Written as a negation so that NaN is refused as well.
  if (!(x >= 0) || !IsWhole(x)) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return 0.0;
  }
  const Checked<std::int32_t> n = ToInt32(x);  // above 2147483647: an overflow
  if (n.Failed()) return n.Why();
  // Keeps the index inside the table; 170 is the last argument that passes.
  if (n.Value() > LARGEST_FACTORIAL_ARGUMENT) return Failure::Overflow;
  return FACTORIALS[static_cast<std::size_t>(n.Value())];
}

Checked<double> ListPermutations(const Arguments& args, ErrorSink& errors, double) {
  const Checked<std::optional<Selection>> read = ReadSelection(args, errors);
  if (read.Failed()) return read.Why();
  const std::optional<Selection> selection = read.Value();
  if (!selection) return 0.0;
  // perm(5, 2) divides 5! = 120 by 3! = 6 and gives 20. Both factorials must fit, so n above 170
  // is an overflow even where the quotient would be small.
  const Checked<double> rest = Factorial(selection->n - selection->r, errors);
  if (rest.Failed()) return rest;
  const Checked<double> all = Factorial(selection->n, errors);
  if (all.Failed()) return all;
  return std::round(all.Value() / rest.Value());
}

Checked<double> ListCombinations(const Arguments& args, ErrorSink& errors, double) {
  const Checked<std::optional<Selection>> read = ReadSelection(args, errors);
  if (read.Failed()) return read.Why();
  const std::optional<Selection> selection = read.Value();
  if (!selection) return 0.0;
  const Checked<double> rest = Factorial(selection->n - selection->r, errors);
  if (rest.Failed()) return rest;
  const Checked<double> chosen = Factorial(selection->r, errors);
  if (chosen.Failed()) return chosen;
  const Checked<double> all = Factorial(selection->n, errors);
  if (all.Failed()) return all;
  // For comb(5, 2) this is 2 · 6 = 12, and 120 / 12 gives 10. The divisor is at least 1, as no
  // factorial is smaller.
  const Checked<double> below = CheckFinite(chosen.Value() * rest.Value());
  if (below.Failed()) return below;
  return std::round(all.Value() / below.Value());
}

}  // namespace vandrelcalc
