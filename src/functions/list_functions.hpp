// The list functions that read their arguments from ArgList: sums and statistics, the
// choice "iif", the extremes "max" and "min", and "short". Each argument is read through
// its 15-digit text form (Arguments::Value).
#pragma once

#include "functions/function_signatures.hpp"

namespace vandrelcalc {

// Sum and product in index order; a partial result beyond the double range is an overflow.
Checked<double> ListSum(const Arguments& args, ErrorSink& errors, double value);
Checked<double> ListProduct(const Arguments& args, ErrorSink& errors, double value);
// Arithmetic mean.
Checked<double> ListMean(const Arguments& args, ErrorSink& errors, double value);
// The sum of the squared deviations from the mean ("cov"), divided by nothing.
Checked<double> ListCov(const Arguments& args, ErrorSink& errors, double value);
// Its square root ("std").
Checked<double> ListStd(const Arguments& args, ErrorSink& errors, double value);

// iif(c, a, b): a when c is not 0, else b. Another count than 3 is refused with result 0.
Checked<double> ListIif(const Arguments& args, ErrorSink& errors, double value);

// The first of the largest (smallest) arguments.
Checked<double> ListMax(const Arguments& args, ErrorSink& errors, double value);
Checked<double> ListMin(const Arguments& args, ErrorSink& errors, double value);

// short(x [, d]): the text form of x cut (never rounded) to d decimals, 5 without d, at
// most 20. A d below 0 is reported and still used; 3 or more arguments are refused and
// leave the value unchanged.
Checked<double> ListShort(const Arguments& args, ErrorSink& errors, double value);

}  // namespace vandrelcalc
