// ApplyFunction: the function library's single entry.
#pragma once

#include "engine/names.hpp"

namespace vandrelcalc {

struct EvaluatorState;

// Replaces value by the function's result. Domain errors are reported through ReportError;
// failures inside the function are caught here (overflow -> ERR_OVERFLOW, anything else
// -> ERR_UNKNOWN) and leave value as it came in.
void ApplyFunction(EvaluatorState& state, FunctionId id, double& value);

}  // namespace vandrelcalc
