// Failures: arithmetic or conversion steps that cannot produce a value.
//
// The evaluator turns failures into error numbers at three places: the operand and
// operator steps and the function application. The steps beneath them return a failure
// as a status (Checked) that each caller tests: one evaluation can fail at every operator,
// so a failure has to cost about what a success does.
//
// A failure anywhere else ends the host's call as a failed call. Those steps (the
// rewriting's length bound, the variable-name list's bound, the reading of number texts)
// throw ArithmeticFailure; they are rare, and the three places catch it as well.
#pragma once

#include <cassert>
#include <cstdint>

#include "base/errors.hpp"

namespace vandrelcalc {

enum class Failure : std::uint8_t {
  None,
  Overflow,  // a result beyond the double range, an invalid operation, a 32-bit conversion
  Other,     // anything else: a division by zero, a value that has no real result, ...
};

// The error a caught failure is reported as.
constexpr ErrorCode ErrorNumberOf(Failure failure) noexcept {
  return failure == Failure::Overflow ? ERR_OVERFLOW : ERR_UNKNOWN;
}

// A value, or the failure that kept a step from producing one. Returned in registers.
template <typename T>
class [[nodiscard]] Checked {
 public:
  // Both convert implicitly, so that a step returns either a value or a failure.
  constexpr Checked(T value) noexcept : value_(value) {}
  constexpr Checked(Failure failure) noexcept : value_{}, failure_(failure) {
    assert(failure != Failure::None);
  }

  constexpr bool Failed() const noexcept { return failure_ != Failure::None; }
  constexpr Failure Why() const noexcept { return failure_; }
  // Expects: !Failed().
  constexpr T Value() const noexcept {
    assert(!Failed());
    return value_;
  }

 private:
  T value_;
  Failure failure_ = Failure::None;
};

struct ArithmeticFailure {
  bool overflow;  // overflow -> ERR_OVERFLOW; anything else -> ERR_UNKNOWN

  constexpr Failure Kind() const noexcept { return overflow ? Failure::Overflow : Failure::Other; }
};

[[noreturn]] inline void FailOverflow() { throw ArithmeticFailure{true}; }
[[noreturn]] inline void FailOther() { throw ArithmeticFailure{false}; }

}  // namespace vandrelcalc
