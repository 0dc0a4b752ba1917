// PreparedBinding: a prepared text and the instance it belongs to. The instance keeps its
// bindings in a list and cuts them loose when it ends, so that a prepared expression
// that outlives it fails its calls instead of reaching freed state.
#pragma once

#include <memory>

#include "api/prepared_inputs.hpp"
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
  PreparedInputs inputs;  // the names of Prepare(text, inputs); none otherwise
  PreparedBinding* previous = nullptr;
  PreparedBinding* next = nullptr;
  // The prepared expression was released during a run of this text (from the error box
  // or a host function): the run ends the binding when it returns, since its frames still
  // use the text and its program.
  bool release_pending = false;
};

// Ends a binding, or, while its text is being evaluated (the instance's RunningText),
// leaves that to the run's end.
void EndBinding(std::unique_ptr<PreparedBinding> binding) noexcept;

// Cuts every binding of the instance loose; called as it ends.
void ReleaseBindings(PreparedBinding* first) noexcept;

// PreparedExpression::EvaluateNumber of the binding's expression (nullptr: moved from).
double EvaluateNumberOf(PreparedBinding* binding);

}  // namespace vandrelcalc
