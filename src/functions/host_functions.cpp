// ApplyHostFunction: a host's function, with the outcomes of a built-in.
#include "functions/host_functions.hpp"

namespace vandrelcalc {

// Runs a host's callable on the argument list and ends in either a new value or one reported
// error; this overload only turns away a list never completed.
void ApplyHostFunction(const HostWords::Function& function, const ArgList& args, ErrorSink& errors,
                       double& value) {
  if (!args.Exists) {
    ReportError(errors, ERR_UNKNOWN);  // as reading a list that was never completed
    return;
  }
  ApplyHostFunction(function, args.Items(), errors, value);
}

void ApplyHostFunction(const HostWords::Function& function, std::span<const double> items,
                       ErrorSink& errors, double& value) {
  const auto count = static_cast<long long>(items.size());
  // Both limits are inclusive: with a range of 1 to 2, an empty list or three items are refused
  // before the call.
  if (count < function.min_arguments || count > function.max_arguments) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return;
  }
  HostResult result;
  // An exception thrown by the call stops here and becomes a result for the switch below.
  try {
    result = function.call(items);
  } catch (...) {
    result = HostResult::Failed();
  }
  switch (result.outcome) {
    case HostResult::Outcome::Value:
      value = result.value;
      return;
    case HostResult::Outcome::DomainError:
      ReportError(errors, ERR_BAD_ARGUMENT);
      return;
    case HostResult::Outcome::Overflow:
      ReportError(errors, ERR_OVERFLOW);
      return;
    case HostResult::Outcome::Failure:
      break;
  }
  // Failure breaks out to here, and an outcome matching no case would too; value stays untouched.
  ReportError(errors, ERR_UNKNOWN);
}

}  // namespace vandrelcalc
