// Prepared inputs: Evaluator::Prepare with the names of a formula's inputs, and the
// evaluation that sets them from a span of values. Where the register program's run is
// taken, the values go straight into the variables' slots; everywhere else they are set
// by SetVariable's steps, so both ways leave what the host's own loop of SetVariable and
// EvaluateNumber leaves.
#include "api/prepared_inputs.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "api/entry.hpp"
#include "api/evaluator_state.hpp"
#include "api/formula_graph.hpp"
#include "api/host_variables.hpp"
#include "api/prepared_binding.hpp"
#include "base/attributes.hpp"
#include "base/fast_paths.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {

PreparedInputs PreparedInputs::Unfound() const {
  PreparedInputs copy;
  copy.names = names;
  copy.slots.assign(names.size(), 0);
  return copy;
}

PreparedInputs CheckInputs(const EvaluatorState& state, std::span<const std::u16string_view> names) {
  PreparedInputs inputs;
  inputs.names.reserve(names.size());
  for (const std::u16string_view name : names) {
    std::u16string folded = HostVariableNameChecked(state, name);
    if (std::find(inputs.names.begin(), inputs.names.end(), folded) != inputs.names.end()) {
      throw CallFailed(FailureKind::InvalidArgument,
                       "Prepare was given input " + Utf16ToUtf8(folded) + " twice");
    }
    inputs.names.push_back(std::move(folded));
  }
  inputs.slots.assign(inputs.names.size(), 0);
  return inputs;
}

namespace {

// The inputs whose old values the quick run keeps on the stack; more take the plain way.
constexpr std::size_t MAX_QUICK_INPUTS = 8;

// Exchanges the first `count` slots' values with saved[0..count).
void ExchangeValues(VariableTable& vars, const std::int32_t* slots, double* saved,
                    std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) vars.SwapUnwatched(slots[i], saved[i]);
}

// The register program's run with the values written straight into the inputs' slots:
// taken when the slots are current, the instance is not busy and no input is watched by
// a named formula. The stores skip the listing's copy-on-write, which the run's snapshot
// supersedes. False, with the old values put back and so nothing changed, when it was not
// taken or flagged.
VANDRELCALC_HOT_INLINE bool EvaluateWithInputsQuickly(EvaluatorState& state,
                                                      PreparedBinding& binding,
                                                      std::span<const double> values) {
  const PreparedInputs& inputs = binding.inputs;
  const std::size_t count = inputs.slots.size();
  if (!FAST_PATHS || count > MAX_QUICK_INPUTS || count != values.size() || state.Busy ||
      inputs.generation != state.Vars.Generation() ||
      inputs.words_generation != state.Words.Generation()) {
    return false;
  }
  VariableTable& vars = state.Vars;
  const std::int32_t* const slots = inputs.slots.data();
  std::array<double, MAX_QUICK_INPUTS> saved;
  for (std::size_t i = 0; i < count; ++i) {
    double value = values[i];
    if (!vars.SwapUnwatched(slots[i], value)) [[unlikely]] {
      ExchangeValues(vars, slots, saved.data(), i);
      return false;
    }
    saved[i] = value;
  }
  if (EvaluatePreparedQuickly(state, binding.text)) [[likely]] {
    return true;
  }
  ExchangeValues(vars, slots, saved.data(), count);
  return false;
}

// SetVariable of each input in order, each store followed by the recalculation it causes;
// the slots found again by name, with SetVariable's checks, after a clear or a change of
// the host's words. A recalculation cannot clear the table or change the words (both are
// refused while an evaluation runs), so the slots found before it stay current.
void StoreInputs(EvaluatorState& state, PreparedInputs& inputs, std::span<const double> values) {
  if (state.Busy) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "EvaluateNumber during an evaluation of the same instance");
  }
  const std::uint64_t generation = state.Vars.Generation();
  const std::uint64_t words_generation = state.Words.Generation();
  const bool current =
      inputs.generation == generation && inputs.words_generation == words_generation;
  inputs.generation = inputs.words_generation = PreparedInputs::NOT_FOUND;  // until all are
  for (std::size_t i = 0; i < inputs.names.size(); ++i) {
    if (!current) inputs.slots[i] = HostVariableSlot(state, inputs.names[i]);
    state.Vars.Store(inputs.slots[i], values[i]);
    AfterStores(state);
  }
  inputs.generation = generation;
  inputs.words_generation = words_generation;
}

VANDRELCALC_OUT_OF_LINE double EvaluateWithInputsExactly(PreparedExpression& expression,
                                                         PreparedBinding* binding,
                                                         std::span<const double> values) {
  if (binding == nullptr || binding->state == nullptr) {
    throw CallFailed(FailureKind::InvalidArgument, "the prepared expression's instance has ended");
  }
  PreparedInputs& inputs = binding->inputs;
  if (values.size() != inputs.names.size()) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "EvaluateNumber was given " + std::to_string(values.size()) +
                         " values for " + std::to_string(inputs.names.size()) + " inputs");
  }
  StoreInputs(*binding->state, inputs, values);
  return expression.EvaluateNumber();
}

}  // namespace

double PreparedExpression::EvaluateNumber(std::span<const double> values) {
  PreparedBinding* const binding = binding_.get();
  if (binding != nullptr && binding->state != nullptr) [[likely]] {
    EvaluatorState& state = *binding->state;
    if (EvaluateWithInputsQuickly(state, *binding, values)) [[likely]] {
      AfterStores(state);
      return state.NumericalResult;
    }
  }
  return EvaluateWithInputsExactly(*this, binding, values);
}

std::vector<std::string> PreparedExpression::Inputs() const {
  std::vector<std::string> names;
  if (binding_ == nullptr) return names;
  names.reserve(binding_->inputs.names.size());
  for (const std::u16string& name : binding_->inputs.names) names.push_back(Utf16ToUtf8(name));
  return names;
}

PreparedExpression Evaluator::Prepare(std::u16string_view text,
                                      std::span<const std::u16string_view> inputs) {
  PreparedInputs checked = CheckInputs(*state_, inputs);
  PreparedExpression prepared = Prepare(text);
  prepared.binding_->inputs = std::move(checked);
  return prepared;
}

PreparedExpression Evaluator::Prepare(std::u16string_view text,
                                      std::initializer_list<std::u16string_view> inputs) {
  return Prepare(text, std::span<const std::u16string_view>{inputs.begin(), inputs.size()});
}

PreparedExpression Evaluator::Prepare(std::string_view text,
                                      std::span<const std::string_view> inputs) {
  std::vector<std::u16string> names;
  names.reserve(inputs.size());
  for (const std::string_view name : inputs) names.push_back(Utf8ToUtf16(name));
  const std::vector<std::u16string_view> views(names.begin(), names.end());
  return Prepare(std::u16string_view{Utf8ToUtf16(text)}, std::span{views});
}

PreparedExpression Evaluator::Prepare(std::string_view text,
                                      std::initializer_list<std::string_view> inputs) {
  return Prepare(text, std::span<const std::string_view>{inputs.begin(), inputs.size()});
}

}  // namespace vandrelcalc
