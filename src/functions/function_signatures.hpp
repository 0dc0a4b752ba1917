// The shapes of a built-in function, as the dispatch table holds them.
//
// A function that can fail returns its result or the failure that ended it; ApplyFunction
// reports the failure.
#pragma once

#include "base/errors.hpp"
#include "base/failure.hpp"

namespace vandrelcalc {

class Arguments;

// A scalar function of x, the value of its one-item argument list at full precision, that
// has a value for every argument (which may still leave the double range).
using PureFunction = double (*)(double x);

// A scalar function of x whose steps can fail for some arguments.
using FallibleFunction = Checked<double> (*)(double x);

// A scalar function that refuses some arguments: it reports the domain error to `errors`
// and returns x where its rule leaves the value unchanged.
using CheckedFunction = Checked<double> (*)(double x, ErrorSink& errors);

// A list function of the items of the argument list. `value` is the value of the list
// (its last item), which a function returns where a rule leaves the value unchanged.
using ListFunction = Checked<double> (*)(const Arguments& args, ErrorSink& errors, double value);

}  // namespace vandrelcalc
