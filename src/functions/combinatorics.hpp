// The factorial behind "fac", and the counts "perm" and "comb" built on it.
#pragma once

#include "functions/function_signatures.hpp"

namespace vandrelcalc {

// x!: x negative or not whole is refused with result 0; above LARGEST_FACTORIAL_ARGUMENT
// the product leaves the double range, an overflow failure.
Checked<double> Factorial(double x, ErrorSink& errors);

// perm(n [, r]) = n! / (n - r)! and comb(n [, r]) = n! / (r! · (n - r)!), with r = n for
// one argument. Another count is refused and computed with r = 0; n <= 0, r < 0, n < r
// or a fraction is refused with result 0. The quotient of the factorials is rounded to
// the whole number it stands for.
Checked<double> ListPermutations(const Arguments& args, ErrorSink& errors, double value);
Checked<double> ListCombinations(const Arguments& args, ErrorSink& errors, double value);

}  // namespace vandrelcalc
