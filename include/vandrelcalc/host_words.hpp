/// @file host_words.hpp
/// @brief A host's own functions: what they receive and what they may answer.
#pragma once

#include <functional>
#include <span>

namespace vandrelcalc {

/// What a host function answers: a value, or one of the outcomes the built-in functions
/// have. A domain error is reported as error 5 and an overflow as error 6, each leaving the
/// value as it came in; any other failure (an exception thrown by the function included)
/// is error 9.
struct HostResult {
  enum class Outcome : unsigned char { Value, DomainError, Overflow, Failure };
  Outcome outcome = Outcome::Value;
  double value = 0;

  static HostResult Of(double v) noexcept { return {Outcome::Value, v}; }
  static HostResult Domain() noexcept { return {Outcome::DomainError, 0}; }
  static HostResult Overflowed() noexcept { return {Outcome::Overflow, 0}; }
  static HostResult Failed() noexcept { return {Outcome::Failure, 0}; }
};

/// A host function: the items of the comma list completed last (its group's items, as
/// doubles, not through their 15-digit texts), in order.
using HostFunction = std::function<HostResult(std::span<const double> arguments)>;

}  // namespace vandrelcalc
