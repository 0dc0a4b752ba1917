// ApplyFunction: the function library's single entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/errors.hpp"
#include "base/lexicon.hpp"
#include "functions/arguments.hpp"
#include "functions/function_signatures.hpp"
#include "functions/random.hpp"

namespace vandrelcalc {

// Replaces value by the result of function id applied to the argument list the grammar
// has just completed (value is that list's value, `args` its items).
//
// A scalar function works on value itself and takes exactly one argument: more are
// refused with ERR_BAD_ARGUMENT. A list function reads `args`. Domain errors are
// reported to `errors` and the function goes on as its rule says. Failures inside the
// function are reported here (overflow -> ERR_OVERFLOW, anything else -> ERR_UNKNOWN,
// reading the list before any list was completed included) and leave value as it came in.
// An alias id (the rewriting turns aliases into canonical names; only a TAB or CR LF join
// lets one through) does nothing and reports nothing.
void ApplyFunction(FunctionId id, const ArgList& args, RandomState& random, ErrorSink& errors,
                   double& value);
// The same for the items of a list just completed, which need not be kept in an ArgList.
void ApplyFunction(FunctionId id, std::span<const double> items, RandomState& random,
                   ErrorSink& errors, double& value);

// The scalar function id over `count` lanes of one-item lists: out[i] is the function's
// result for in[i] as ApplyFunction computes it (in and out may be the same lanes). A
// lane whose argument is not finite, or where ApplyFunction reports a failure or a domain
// error, gets a nonzero flag, which stays nonzero (out[i] then means nothing); flags[i]
// takes no other change. A result that is not finite for a finite argument (which
// ApplyFunction reports as an overflow) is not flagged here: the caller's later checks
// meet it.
// False, and nothing done, for a function that is no scalar function of its value alone
// (a list function, "rnd").
bool ApplyFunctionLanes(FunctionId id, const double* in, double* out, std::size_t count,
                        double* flags);

// The implementation of a scalar function whose only failure is a result that is not
// finite from a finite argument (CheckResult's), or nullptr: a caller that checks such
// results later may call it directly, on a finite argument, for ApplyFunction's value.
PureFunction PureImplementation(FunctionId id) noexcept;
// The same for a scalar function that may also fail by a failure of its own, which the
// caller then takes for ApplyFunction's report.
FallibleFunction FallibleImplementation(FunctionId id) noexcept;
// The same for a scalar function that reports its domain's errors to a sink: a caller
// that keeps the sink's reports apart from the instance's may call it directly.
CheckedFunction CheckedImplementation(FunctionId id) noexcept;

}  // namespace vandrelcalc
