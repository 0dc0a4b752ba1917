// ApplyFunction (placeholder: no function is applied until the library lands).
#include "functions/apply.hpp"

#include "engine/evaluator_state.hpp"

namespace vandrelcalc {

void ApplyFunction(EvaluatorState&, FunctionId, double&) {}

}  // namespace vandrelcalc
