// The list functions sum, prod, mean, cov, std, iif, max, min and short.
#include "functions/list_functions.hpp"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "base/errors.hpp"
#include "base/number_text.hpp"
#include "functions/arguments.hpp"
#include "functions/checked_arithmetic.hpp"
#include "functions/function_constants.hpp"

namespace vandrelcalc {
namespace {

constexpr std::size_t IIF_ARGUMENT_COUNT = 3;
constexpr std::size_t SHORT_MOST_ARGUMENTS = 2;

// Reads the text a cut has left: nothing or a lone sign is 0; a text ending in "." reads
// as its whole part.
double ReadCutText(std::u16string_view text) {
  if (text.empty() || text == u"-") return 0.0;
  return ReadNumberText(text);
}

// Keeps the first argument that no later one beats by `Beats`.
template <bool (*Beats)(double candidate, double kept)>
Checked<double> Extreme(const Arguments& args) {
  const Checked<double> first = args.Value(0);
  if (first.Failed()) return first;
  double kept = first.Value();
  for (std::size_t i = 1; i < args.Count(); ++i) {
    const Checked<double> candidate = args.Value(i);
    if (candidate.Failed()) return candidate;
    if (Beats(candidate.Value(), kept)) kept = candidate.Value();
  }
  return kept;
}

bool IsGreater(double candidate, double kept) { return candidate > kept; }
bool IsSmaller(double candidate, double kept) { return candidate < kept; }

// The arguments folded in index order by `step`, from `start`; a partial result beyond
// the double range is an overflow.
template <double (*Step)(double item, double total)>
Checked<double> Fold(const Arguments& args, double start) {
  double total = start;
  for (std::size_t i = 0; i < args.Count(); ++i) {
    const Checked<double> item = args.Value(i);
    if (item.Failed()) return item;
    const Checked<double> next = CheckFinite(Step(item.Value(), total));
    if (next.Failed()) return next;
    total = next.Value();
  }
  return total;
}

double Add(double item, double total) { return item + total; }
double Multiply(double item, double total) { return item * total; }

}  // namespace

Checked<double> ListSum(const Arguments& args, ErrorSink&, double) { return Fold<Add>(args, 0); }

Checked<double> ListProduct(const Arguments& args, ErrorSink&, double) {
  return Fold<Multiply>(args, 1);
}

Checked<double> ListMean(const Arguments& args, ErrorSink& errors, double value) {
  const Checked<double> sum = ListSum(args, errors, value);
  if (sum.Failed()) return sum;
  return sum.Value() / static_cast<double>(args.Count());
}

Checked<double> ListCov(const Arguments& args, ErrorSink& errors, double value) {
  const Checked<double> mean = ListMean(args, errors, value);
  if (mean.Failed()) return mean;
  double total = 0;
  for (std::size_t i = 0; i < args.Count(); ++i) {
    const Checked<double> item = args.Value(i);
    if (item.Failed()) return item;
    const Checked<double> deviation = CheckFinite(item.Value() - mean.Value());
    if (deviation.Failed()) return deviation;
    const Checked<double> square = CheckFinite(deviation.Value() * deviation.Value());
    if (square.Failed()) return square;
    const Checked<double> next = CheckFinite(square.Value() + total);
    if (next.Failed()) return next;
    total = next.Value();
  }
  // The sum itself, divided neither by the count nor by the count less one: stored
  // formulas rely on this definition (the variance is cov(...) / n).
  return total;
}

Checked<double> ListStd(const Arguments& args, ErrorSink& errors, double value) {
  const Checked<double> cov = ListCov(args, errors, value);
  if (cov.Failed()) return cov;
  return std::sqrt(cov.Value());
}

// Only the chosen argument is read; the whole list was evaluated before the choice.
Checked<double> ListIif(const Arguments& args, ErrorSink& errors, double) {
  if (args.Count() != IIF_ARGUMENT_COUNT) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return 0.0;
  }
  const Checked<double> condition = args.Value(0);
  if (condition.Failed()) return condition;
  return args.Value(condition.Value() != 0 ? 1 : 2);
}

Checked<double> ListMax(const Arguments& args, ErrorSink&, double) {
  return Extreme<IsGreater>(args);
}

Checked<double> ListMin(const Arguments& args, ErrorSink&, double) {
  return Extreme<IsSmaller>(args);
}

Checked<double> ListShort(const Arguments& args, ErrorSink& errors, double value) {
  double decimals = SHORT_DEFAULT_DECIMALS;
  if (args.Count() > SHORT_MOST_ARGUMENTS) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return value;
  }
  if (args.Count() == SHORT_MOST_ARGUMENTS) {
    const Checked<double> second = args.Value(1);
    if (second.Failed()) return second;
    decimals = std::floor(second.Value());
    if (decimals > SHORT_MOST_DECIMALS) decimals = SHORT_MOST_DECIMALS;
    if (decimals < 0) ReportError(errors, ERR_BAD_ARGUMENT);  // reported, and still used
  }

  const double source = args.TextSource(0);
  if (!std::isfinite(source)) return Failure::Other;  // the texts of these do not read
  char16_t buffer[NUMBER_TEXT_CAPACITY];
  const std::u16string_view text(buffer, FormatNumber(source, buffer));
  std::size_t kept = text.size();
  // Only plain decimal texts are cut; the exponent form stays whole.
  const std::size_t point = text.find(u'.');
  if (point != std::u16string_view::npos && text.find(u'E') == std::u16string_view::npos) {
    const double point_position = static_cast<double>(point + 1);  // 1-based
    const double fraction_digits = static_cast<double>(text.size()) - point_position;
    const double cut = point_position + (fraction_digits > decimals ? decimals : fraction_digits);
    if (cut < 0) return Failure::Other;  // a negative d can reach before the start of the text
    kept = static_cast<std::size_t>(cut);
  }
  return ReadCutText(text.substr(0, kept));
}

}  // namespace vandrelcalc
