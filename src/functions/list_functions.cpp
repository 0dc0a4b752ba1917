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
double Extreme(const Arguments& args) {
  double kept = args.Value(0);
  for (std::size_t i = 1; i < args.Count(); ++i) {
    const double candidate = args.Value(i);
    if (Beats(candidate, kept)) kept = candidate;
  }
  return kept;
}

bool IsGreater(double candidate, double kept) { return candidate > kept; }
bool IsSmaller(double candidate, double kept) { return candidate < kept; }

}  // namespace

double ListSum(const Arguments& args, ErrorSink&, double) {
  double total = 0;
  for (std::size_t i = 0; i < args.Count(); ++i) total = CheckFinite(args.Value(i) + total);
  return total;
}

double ListProduct(const Arguments& args, ErrorSink&, double) {
  double total = 1;
  for (std::size_t i = 0; i < args.Count(); ++i) total = CheckFinite(args.Value(i) * total);
  return total;
}

double ListMean(const Arguments& args, ErrorSink& errors, double value) {
  return ListSum(args, errors, value) / static_cast<double>(args.Count());
}

double ListCov(const Arguments& args, ErrorSink& errors, double value) {
  const double mean = ListMean(args, errors, value);
  double total = 0;
  for (std::size_t i = 0; i < args.Count(); ++i) {
    const double deviation = CheckFinite(args.Value(i) - mean);
    total = CheckFinite(CheckFinite(deviation * deviation) + total);
  }
  return total / static_cast<double>(args.Count());
}

double ListStd(const Arguments& args, ErrorSink& errors, double value) {
  return std::sqrt(ListCov(args, errors, value));
}

// Only the chosen argument is read; the whole list was evaluated before the choice.
double ListIif(const Arguments& args, ErrorSink& errors, double) {
  if (args.Count() != IIF_ARGUMENT_COUNT) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return 0.0;
  }
  return args.Value(0) != 0 ? args.Value(1) : args.Value(2);
}

double ListMax(const Arguments& args, ErrorSink&, double) {
  return Extreme<IsGreater>(args);
}

double ListMin(const Arguments& args, ErrorSink&, double) {
  return Extreme<IsSmaller>(args);
}

double ListShort(const Arguments& args, ErrorSink& errors, double value) {
  double decimals = SHORT_DEFAULT_DECIMALS;
  if (args.Count() > SHORT_MOST_ARGUMENTS) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return value;
  }
  if (args.Count() == SHORT_MOST_ARGUMENTS) {
    decimals = std::floor(args.Value(1));
    if (decimals > SHORT_MOST_DECIMALS) decimals = SHORT_MOST_DECIMALS;
    if (decimals < 0) ReportError(errors, ERR_BAD_ARGUMENT);  // reported, and still used
  }

  char16_t buffer[NUMBER_TEXT_CAPACITY];
  const std::u16string_view text(buffer, FormatNumber(args.TextSource(0), buffer));
  std::size_t kept = text.size();
  // Only plain decimal texts are cut; the exponent form stays whole.
  const std::size_t point = text.find(u'.');
  if (point != std::u16string_view::npos && text.find(u'E') == std::u16string_view::npos) {
    const double point_position = static_cast<double>(point + 1);  // 1-based
    const double fraction_digits = static_cast<double>(text.size()) - point_position;
    const double cut = point_position + (fraction_digits > decimals ? decimals : fraction_digits);
    if (cut < 0) FailOther();  // a negative d can reach before the start of the text
    kept = static_cast<std::size_t>(cut);
  }
  return ReadCutText(text.substr(0, kept));
}

}  // namespace vandrelcalc
