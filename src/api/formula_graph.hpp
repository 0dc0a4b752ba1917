// The instance's side of its named formulas: what the entries call when the inputs of
// formulas may have changed.
#pragma once

#include <string_view>

#include "api/evaluator_state.hpp"
#include "base/attributes.hpp"

namespace vandrelcalc {

// Recalculates the formulas that the stores noted since the last time reach; the instance
// has a formula set whenever stores are noted.
void RecalculateFormulas(EvaluatorState& state);

// Evaluator::SetVariable's work, with the recalculation it causes (evaluator.cpp).
void SetHostVariable(EvaluatorState& state, std::u16string_view name, double value);

// After ClearVarList: every formula again, from inputs that are now new variables.
void FormulasCleared(EvaluatorState& state);

// At the end of a call that may have stored into variables: one test when nothing watched
// was stored into.
VANDRELCALC_HOT_INLINE void AfterStores(EvaluatorState& state) {
  if (state.Vars.ChangesPending()) [[unlikely]]
    RecalculateFormulas(state);
}

}  // namespace vandrelcalc
