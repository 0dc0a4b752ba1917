// FailedCall: a call of the instance that ended without a result, told the way every
// front end reports it.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc::cli {

inline constexpr std::string_view FAILURE_OVERFLOW = "overflow";
inline constexpr std::string_view FAILURE_INVALID = "invalid";
inline constexpr std::string_view FAILURE_CANCELLED = "cancelled";  // the host's stop

struct FailedCall {
  std::string_view kind;  // FAILURE_OVERFLOW, FAILURE_INVALID or FAILURE_CANCELLED
  std::string message;
};

// The note a front end writes for a failed call, "failed call (KIND): MESSAGE". A message
// that opens with its own kind ("overflow: a value ...") loses that opening, so the note
// names the kind once.
inline std::string FailedCallNote(const FailedCall& failure) {
  std::string_view message = failure.message;
  if (message.size() > failure.kind.size() + 2 && message.starts_with(failure.kind) &&
      message.substr(failure.kind.size(), 2) == ": ") {
    message.remove_prefix(failure.kind.size() + 2);
  }
  std::string note = "failed call (";
  note.append(failure.kind).append("): ").append(message);
  return note;
}

// Runs call(). A CallFailed, or any other exception from the instance (memory exhausted,
// say), ends that call only: it comes back as a FailedCall and the instance goes on.
template <typename Call>
std::optional<FailedCall> CatchFailure(Call&& call) {
  try {
    call();
    return std::nullopt;
  } catch (const CallFailed& failure) {
    const std::string_view kind = failure.kind() == FailureKind::Cancelled ? FAILURE_CANCELLED
                                  : failure.is_overflow()                  ? FAILURE_OVERFLOW
                                                                           : FAILURE_INVALID;
    return FailedCall{kind, failure.what()};
  } catch (const std::exception& failure) {
    return FailedCall{FAILURE_INVALID, failure.what()};
  }
}

}  // namespace vandrelcalc::cli
