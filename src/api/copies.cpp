// Copies for other threads: an instance's clone, and a prepared text bound to another
// instance without working it out again.
#include "vandrelcalc/evaluator.hpp"

#include <memory>
#include <utility>

#include "api/diagnostic.hpp"
#include "api/evaluator_state.hpp"
#include "api/prepared_binding.hpp"

namespace vandrelcalc {

Evaluator::Evaluator(std::unique_ptr<EvaluatorState> state) noexcept : state_(std::move(state)) {}

Evaluator Evaluator::Clone() const {
  const EvaluatorState& from = *state_;
  if (from.Busy) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "Clone during an evaluation of the same instance");
  }
  auto to = std::make_unique<EvaluatorState>();
  to->Vars.CopyFrom(from.Vars);
  to->Errors = from.Errors;
  to->Args = from.Args;
  to->Random = from.Random;
  to->NumericalResult = from.NumericalResult;
  to->RawResult = from.RawResult;
  to->Words.CopyFrom(from.Words);
  to->Host = to->Words.Empty() ? nullptr : &to->Words;
  to->HostNameChecked = from.HostNameChecked;
  to->HostNamesGeneration = from.HostNamesGeneration;
  // The diagnostic is worked out for the clone, which keeps no pointer into this
  // instance's texts; this one's stays as it is until asked for.
  if (from.DiagnosticSource != nullptr && from.Errors.ErrorCaptured) {
    to->LastDiagnostic = ResolveDiagnostic(*from.DiagnosticSource, from.DiagnosticHostText,
                                           from.Errors.Reports, from.Host);
  } else {
    to->LastDiagnostic = from.LastDiagnostic;
  }
  return Evaluator{std::move(to)};
}

PreparedExpression PreparedExpression::CopyFor(Evaluator& instance) const {
  if (binding_ == nullptr) {
    throw CallFailed(FailureKind::InvalidArgument, "the prepared expression was moved from");
  }
  PreparedText text = binding_->text;
  if (text.program) text.program->ForgetSlots();  // found in this instance's table
  PreparedExpression copy{std::make_unique<PreparedBinding>(*instance.state_, std::move(text))};
  copy.binding_->inputs = binding_->inputs.Unfound();  // found there by the first evaluation
  return copy;
}

}  // namespace vandrelcalc
