// The binary operators and ",": ApplyOperator carries them out and reports their failures;
// ApplyBinaryOperator first takes the cases that cannot fail.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "base/lexicon.hpp"

namespace vandrelcalc {

// ApplyOperator for the binary operators and ","; failures are reported here, at the
// operator, which ends at canonical position `op_end`.
void ApplyOperator(ErrorSink& errors, Op op, double& left, double right, std::uint32_t op_end);

// "," and the four arithmetic operators with a finite result cannot fail: they need neither
// the call nor the failure checks of ApplyOperator, which gets every other case (and
// computes the same result for those it is handed back).
VANDRELCALC_HOT_INLINE void ApplyBinaryOperator(ErrorSink& errors, Op op, double& left,
                                                double right, std::uint32_t op_end) {
  double result;
  switch (op) {
    case Op::Comma:
      left = right;
      return;
    case Op::Plus:
      result = left + right;
      break;
    case Op::Minus:
      result = left - right;
      break;
    case Op::Mul:
      result = left * right;
      break;
    case Op::Div:
      if (right == 0) {
        ApplyOperator(errors, op, left, right, op_end);
        return;
      }
      result = left / right;
      break;
    default:
      ApplyOperator(errors, op, left, right, op_end);
      return;
  }
  if (std::isfinite(result)) {
    left = result;
    return;
  }
  ApplyOperator(errors, op, left, right, op_end);
}

}  // namespace vandrelcalc
