// The boundary between the control and its host: failures thrown inside a member become
// statuses, since nothing may be thrown across the automation interface.
#pragma once

#include <exception>
#include <new>
#include <utility>

#include "vandrelcalc/control/status.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc::control {

// The status of a failed call of the evaluator: the same kind of failure.
inline Status FailedCallStatus(const CallFailed& failure) {
  const StatusCode code =
      failure.kind() == FailureKind::Overflow ? StatusCode::Overflow : StatusCode::InvalidArgument;
  return Status{code, failure.what()};
}

// Runs call (which returns a Status) and turns anything it throws into a failed status.
template <typename Call>
Status GuardCall(Call&& call) noexcept {
  try {
    return std::forward<Call>(call)();
  } catch (const CallFailed& failure) {
    return FailedCallStatus(failure);
  } catch (const std::bad_alloc&) {
    return Status{StatusCode::OutOfMemory};
  } catch (const std::exception& failure) {
    return Status{StatusCode::Failed, failure.what()};
  } catch (...) {
    return Status{StatusCode::Failed};
  }
}

}  // namespace vandrelcalc::control
