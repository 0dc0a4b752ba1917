// ApplyOperator: carries out "," and the binary operators, and reports their failures.
#include <cmath>
#include <cstdint>

#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "base/failure.hpp"
#include "evaluation/operators.hpp"
#include "base/int32_conversion.hpp"

namespace vandrelcalc {
namespace {

// IEEE arithmetic raises no signals here, so failures are read off the operands and the
// result: an infinity from finite operands is an overflow, a NaN from numbers an invalid
// operation (which the evaluator also reports as an overflow).
Failure FloatingFailure(double l, double r, double result) noexcept {
  if (std::isinf(result) && std::isfinite(l) && std::isfinite(r)) return Failure::Overflow;
  if (std::isnan(result) && !std::isnan(l) && !std::isnan(r)) return Failure::Overflow;
  return Failure::None;
}

Checked<double> Power(double l, double r) noexcept {
  if (l == 0 && r < 0) return Failure::Other;  // no finite value
  if (l < 0 && std::isfinite(l) && std::isfinite(r) && r != std::trunc(r)) {
    return Failure::Other;  // no real value
  }
  const double result = std::pow(l, r);
  if (std::isinf(result) && std::isfinite(l) && std::isfinite(r)) return Failure::Overflow;
  return result;
}

Checked<double> IntegerQuotient(double l, double r, bool remainder) noexcept {
  const Checked<std::int32_t> a = ToInt32(l);
  if (a.Failed()) return a.Why();
  const Checked<std::int32_t> b = ToInt32(r);
  if (b.Failed()) return b.Why();
  if (b.Value() == 0) return Failure::Other;  // a divisor such as 0.4 converts to 0
  if (a.Value() == INT32_MIN && b.Value() == -1) return Failure::Overflow;
  return remainder ? static_cast<double>(a.Value() % b.Value())
                   : static_cast<double>(a.Value() / b.Value());
}

Checked<double> Bitwise(Op op, double l, double r) noexcept {
  const Checked<std::int32_t> a = ToInt32(l);
  if (a.Failed()) return a.Why();
  const Checked<std::int32_t> b = ToInt32(r);
  if (b.Failed()) return b.Why();
  switch (op) {
    case Op::And:
      return static_cast<double>(a.Value() & b.Value());
    case Op::Or:
      return static_cast<double>(a.Value() | b.Value());
    case Op::Xor:
      return static_cast<double>(a.Value() ^ b.Value());
    default:
      return static_cast<double>(~(a.Value() ^ b.Value()));  // Op::Eqv
  }
}

double Truth(bool holds) { return holds ? -1.0 : 0.0; }

// A result replaces the left operand; a failure leaves it as it was.
Failure Keep(Checked<double> result, double& left) noexcept {
  if (result.Failed()) return result.Why();
  left = result.Value();
  return Failure::None;
}

// Reports n at the operator that ends at `op_end`. Out of line, as its site is worked out
// only when there is something to report.
VANDRELCALC_OUT_OF_LINE void ReportAtOperator(ErrorSink& errors, ErrorCode n, Op op,
                                              std::uint32_t op_end) {
  const auto index = static_cast<std::size_t>(op);
  const std::size_t length = index < OPERATORS.size() ? OPERATORS[index].spelling.size() : 0;
  ReportError(errors, n, CanonicalSite(op_end - length, op_end));
}

}  // namespace

void ApplyOperator(ErrorSink& errors, Op op, double& left, double right, std::uint32_t op_end) {
  const double l = left;
  const double r = right;
  Failure failure = Failure::None;
  switch (op) {
    case Op::Comma:
      left = r;
      return;
    // The left operand keeps the IEEE result of these four even when they fail.
    case Op::Plus:
      left = l + r;
      failure = FloatingFailure(l, r, left);
      break;
    case Op::Minus:
      left = l - r;
      failure = FloatingFailure(l, r, left);
      break;
    case Op::Mul:
      left = l * r;
      failure = FloatingFailure(l, r, left);
      break;
    case Op::Div:
      if (r == 0) {
        ReportAtOperator(errors, ERR_BAD_ARGUMENT, op, op_end);
        return;
      }
      left = l / r;
      failure = FloatingFailure(l, r, left);
      break;
    case Op::Pow:
      failure = Keep(Power(l, r), left);
      break;
    case Op::IntDiv:
    case Op::Mod:
      if (r == 0) {
        ReportAtOperator(errors, ERR_BAD_ARGUMENT, op, op_end);
        return;
      }
      failure = Keep(IntegerQuotient(l, r, op == Op::Mod), left);
      break;
    case Op::Eq:
      left = Truth(l == r);
      return;
    case Op::Ne:
      left = Truth(l != r);
      return;
    case Op::Gt:
      left = Truth(l > r);
      return;
    case Op::Lt:
      left = Truth(l < r);
      return;
    case Op::Ge:
      left = Truth(l >= r);
      return;
    case Op::Le:
      left = Truth(l <= r);
      return;
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Eqv:
      failure = Keep(Bitwise(op, l, r), left);
      break;
    default:
      return;
  }
  if (failure != Failure::None) ReportAtOperator(errors, ErrorNumberOf(failure), op, op_end);
}

}  // namespace vandrelcalc
