// Failures: arithmetic or conversion steps that cannot produce a value.
//
// A failure is thrown and caught only where the evaluator turns failures into error
// numbers (the operand and operator steps and the function application); anywhere else
// it ends the host's call as a failed call. Failures are rare, so an exception keeps the
// common path free of status checks.
#pragma once

namespace vandrelcalc {

struct ArithmeticFailure {
  bool overflow;  // overflow -> ERR_OVERFLOW; anything else -> ERR_UNKNOWN
};

[[noreturn]] inline void FailOverflow() { throw ArithmeticFailure{true}; }
[[noreturn]] inline void FailOther() { throw ArithmeticFailure{false}; }

}  // namespace vandrelcalc
