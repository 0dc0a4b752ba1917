// PreparedBinding: a prepared text and the instance it belongs to. The instance keeps its
// bindings in a list and cuts them loose when it ends, so that a prepared expression
// that outlives it fails its calls instead of reaching freed state.
#pragma once

#include "api/prepared_text.hpp"

namespace vandrelcalc {

struct EvaluatorState;

struct PreparedBinding {
  PreparedBinding(EvaluatorState& owner, PreparedText prepared);
  ~PreparedBinding();
  PreparedBinding(const PreparedBinding&) = delete;
  PreparedBinding& operator=(const PreparedBinding&) = delete;

  EvaluatorState* state;  // nullptr once the instance has ended
  PreparedText text;
  PreparedBinding* previous = nullptr;
  PreparedBinding* next = nullptr;
};

// Cuts every binding of the instance loose; called as it ends.
void ReleaseBindings(PreparedBinding* first) noexcept;

}  // namespace vandrelcalc
