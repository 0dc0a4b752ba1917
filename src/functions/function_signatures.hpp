// The two shapes of a built-in function, as the dispatch table holds them.
#pragma once

namespace vandrelcalc {

struct EvaluatorState;
class ArgList;

// A scalar function of x, the value of its one-item argument list at full precision.
// Domain errors go through ReportError(state, ...); where a domain rule leaves the value
// unchanged the function returns x.
using ScalarFunction = double (*)(EvaluatorState& state, double x);

// A list function of the arguments in ArgList. `value` is the value of the argument list
// (its last item), which a function returns where a rule leaves the value unchanged.
using ListFunction = double (*)(EvaluatorState& state, const ArgList& args, double value);

}  // namespace vandrelcalc
