// ApplyOperator: carries out "," and the binary operators, catching their failures.
#include <cmath>
#include <cstdint>

#include "base/errors.hpp"
#include "base/failure.hpp"
#include "evaluation/operators.hpp"
#include "base/int32_conversion.hpp"

namespace vandrelcalc {
namespace {

// IEEE arithmetic raises no signals here, so failures are read off the operands and the
// result: an infinity from finite operands is an overflow, a NaN from numbers an invalid
// operation (which the evaluator also reports as an overflow).
void CheckFloatingResult(double l, double r, double result) {
  if (std::isinf(result) && std::isfinite(l) && std::isfinite(r)) FailOverflow();
  if (std::isnan(result) && !std::isnan(l) && !std::isnan(r)) FailOverflow();
}

double Power(double l, double r) {
  if (l == 0 && r < 0) FailOther();                              // no finite value
  if (l < 0 && std::isfinite(l) && std::isfinite(r) && r != std::trunc(r)) FailOther();  // no real value
  const double result = std::pow(l, r);
  if (std::isinf(result) && std::isfinite(l) && std::isfinite(r)) FailOverflow();
  return result;
}

double IntegerQuotient(double l, double r, bool remainder) {
  const std::int32_t a = ToInt32(l);
  const std::int32_t b = ToInt32(r);
  if (b == 0) FailOther();                     // a divisor such as 0.4 converts to 0
  if (a == INT32_MIN && b == -1) FailOverflow();
  return remainder ? static_cast<double>(a % b) : static_cast<double>(a / b);
}

double Truth(bool holds) { return holds ? -1.0 : 0.0; }

}  // namespace

void ApplyOperator(ErrorSink& errors, Op op, double& left, double right, std::uint32_t op_end) {
  const auto index = static_cast<std::size_t>(op);
  const std::size_t length = index < OPERATORS.size() ? OPERATORS[index].spelling.size() : 0;
  const ErrorSite at = CanonicalSite(op_end - length, op_end);
  const double l = left;
  const double r = right;
  try {
    switch (op) {
      case Op::Comma:
        left = r;
        return;
      case Op::Plus:
        left = l + r;
        CheckFloatingResult(l, r, left);
        return;
      case Op::Minus:
        left = l - r;
        CheckFloatingResult(l, r, left);
        return;
      case Op::Mul:
        left = l * r;
        CheckFloatingResult(l, r, left);
        return;
      case Op::Div:
        if (r == 0) {
          ReportError(errors, ERR_BAD_ARGUMENT, at);
          return;
        }
        left = l / r;
        CheckFloatingResult(l, r, left);
        return;
      case Op::Pow:
        left = Power(l, r);
        return;
      case Op::IntDiv:
      case Op::Mod:
        if (r == 0) {
          ReportError(errors, ERR_BAD_ARGUMENT, at);
          return;
        }
        left = IntegerQuotient(l, r, op == Op::Mod);
        return;
      case Op::Eq: left = Truth(l == r); return;
      case Op::Ne: left = Truth(l != r); return;
      case Op::Gt: left = Truth(l > r); return;
      case Op::Lt: left = Truth(l < r); return;
      case Op::Ge: left = Truth(l >= r); return;
      case Op::Le: left = Truth(l <= r); return;
      case Op::And: {
        const std::int32_t a = ToInt32(l);
        left = static_cast<double>(a & ToInt32(r));
        return;
      }
      case Op::Or: {
        const std::int32_t a = ToInt32(l);
        left = static_cast<double>(a | ToInt32(r));
        return;
      }
      case Op::Xor: {
        const std::int32_t a = ToInt32(l);
        left = static_cast<double>(a ^ ToInt32(r));
        return;
      }
      case Op::Eqv: {
        const std::int32_t a = ToInt32(l);
        left = static_cast<double>(~(a ^ ToInt32(r)));
        return;
      }
      default:
        return;
    }
  } catch (const ArithmeticFailure& failure) {
    ReportError(errors, failure.overflow ? ERR_OVERFLOW : ERR_UNKNOWN, at);
  }
}

}  // namespace vandrelcalc
