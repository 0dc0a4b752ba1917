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

void PreparedInputs::SetNames(std::vector<std::u16string> folded) {
  names = std::move(folded);
  slots.assign(names.size(), 0);
  saved.assign(names.size(), 0.0);
  quick_count = names.size() <= MAX_QUICK ? names.size() : ~std::size_t{0};
  generation = words_generation = quick_generation = NOT_FOUND;
}

PreparedInputs PreparedInputs::Unfound() const {
  PreparedInputs copy;
  copy.SetNames(names);
  return copy;
}

PreparedInputs CheckInputs(const EvaluatorState& state, std::span<const std::u16string_view> names) {
  std::vector<std::u16string> checked;
  checked.reserve(names.size());
  for (const std::u16string_view name : names) {
    std::u16string folded = HostVariableNameChecked(state, name);
    if (std::find(checked.begin(), checked.end(), folded) != checked.end()) {
      throw CallFailed(FailureKind::InvalidArgument,
                       "Prepare was given input " + Utf16ToUtf8(folded) + " twice");
    }
    checked.push_back(std::move(folded));
  }
  PreparedInputs inputs;
  inputs.SetNames(std::move(checked));
  return inputs;
}

namespace {

double EvaluateWithInputsExactly(PreparedBinding* binding, std::span<const double> values);

// Where a quick run with inputs goes when it cannot end by itself. Flagged: the new values
// leave the slots for the old ones and are stored the exact way, so that what a box or a
// host function sees is what the host's own loop shows; else the recalculation its stores
// cause.
double EndInputsRun(EvaluationParts& parts, double value) {
  auto* const binding = static_cast<PreparedBinding*>(parts.NumberRunContext);
  if (!std::isnan(value)) {
    AfterStores(*binding->state);
    return value;
  }
  PreparedInputs& inputs = binding->inputs;
  double* const table = binding->state->Vars.ValuesWhileUnwatched();  // as when it began
  std::array<double, PreparedInputs::MAX_QUICK> values;
  for (std::size_t i = 0; i < inputs.quick_count; ++i) {
    const auto k = static_cast<std::size_t>(inputs.slots[i]);
    values[i] = table[k];
    table[k] = inputs.saved[i];
  }
  return EvaluateWithInputsExactly(binding, std::span{values.data(), inputs.quick_count});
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
  inputs.quick_generation = PreparedInputs::NOT_FOUND;
  for (std::size_t i = 0; i < inputs.names.size(); ++i) {
    if (!current) inputs.slots[i] = HostVariableSlot(state, inputs.names[i]);
    state.Vars.Store(inputs.slots[i], values[i]);
    AfterStores(state);
  }
  inputs.generation = generation;
  inputs.words_generation = words_generation;
}

VANDRELCALC_OUT_OF_LINE double EvaluateWithInputsExactly(PreparedBinding* binding,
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
  // The quick way from the next call on, where the text's quick run holds for these words
  // (a stale text is prepared again by this evaluation; the call after takes it then).
  EvaluatorState& state = *binding->state;
  if (binding->text.quick_generation == state.Words.Generation()) {
    inputs.quick_generation = inputs.words_generation;
  }
  return EvaluateNumberOf(binding);
}

}  // namespace

// The quick way: where the slots are current, the instance is not busy, the text has its
// quick run and no input is watched by a named formula, the values go straight into the
// slots (no copy-on-write of the listing: the run's snapshot supersedes it) and the run
// ends the call; the old values wait in `saved` in case it flags (EndInputsRun).
double PreparedExpression::EvaluateNumber(std::span<const double> values) {
  PreparedBinding* const binding = binding_.get();
  if (binding != nullptr && binding->state != nullptr) [[likely]] {
    EvaluatorState& state = *binding->state;
    PreparedInputs& inputs = binding->inputs;
    if (FAST_PATHS && values.size() == inputs.quick_count && !state.Vars.Watching() &&
        !state.Busy && inputs.generation == state.Vars.Generation() &&
        inputs.quick_generation == state.Words.Generation()) [[likely]] {
      // Not watched, with slots: the table is there.
      double* const table = state.Vars.ValuesWhileUnwatched();
      const std::int32_t* const slots = inputs.slots.data();
      double* const saved = inputs.saved.data();
      const auto put = [&](std::size_t i) {
        const auto k = static_cast<std::size_t>(slots[i]);
        saved[i] = table[k];
        table[k] = values[i];
      };
      static_assert(PreparedInputs::MAX_QUICK == 8);
      switch (values.size()) {  // unrolled: the inputs are few
        case 8: put(7); [[fallthrough]];
        case 7: put(6); [[fallthrough]];
        case 6: put(5); [[fallthrough]];
        case 5: put(4); [[fallthrough]];
        case 4: put(3); [[fallthrough]];
        case 3: put(2); [[fallthrough]];
        case 2: put(1); [[fallthrough]];
        case 1: put(0); break;
        case 0: break;
        default: VANDRELCALC_UNREACHABLE();  // quick_count is at most MAX_QUICK
      }
      state.NumberRunEnd = EndInputsRun;
      state.NumberRunContext = binding;
      return binding->text.program->RunForNumber(state);
    }
  }
  return EvaluateWithInputsExactly(binding, values);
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
