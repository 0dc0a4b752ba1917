// Bound variables: Evaluator::Bind and the handle's store, a slot and generation check in
// front of the variable table's Store, the one SetVariable ends in.
#include "vandrelcalc/bound_variable.hpp"

#include <string>
#include <utility>

#include "api/bound_slot.hpp"
#include "api/evaluator_state.hpp"
#include "api/formula_graph.hpp"
#include "api/host_variables.hpp"
#include "base/attributes.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {

BoundSlot::BoundSlot(EvaluatorState& owner, std::int32_t variable)
    : state(&owner),
      slot(variable),
      generation(owner.Vars.Generation()),
      words_generation(owner.Words.Generation()),
      name(owner.Vars.NameAt(variable)),
      next(owner.Bound) {
  if (next != nullptr) next->previous = this;
  owner.Bound = this;
}

BoundSlot::~BoundSlot() {
  if (state == nullptr) return;
  if (previous != nullptr) {
    previous->next = next;
  } else {
    state->Bound = next;
  }
  if (next != nullptr) next->previous = previous;
}

void ReleaseBoundSlots(BoundSlot* first) noexcept {
  for (BoundSlot* bound = first; bound != nullptr;) {
    BoundSlot* const following = bound->next;
    bound->state = nullptr;
    bound->previous = bound->next = nullptr;
    bound = following;
  }
}

namespace {

// The instance of a handle that may still be used: not ended, not released during a
// running evaluation (it ends when that returns).
EvaluatorState& LiveState(const BoundSlot* bound) {
  if (bound == nullptr) {
    throw CallFailed(FailureKind::InvalidArgument, "the bound variable is bound to nothing");
  }
  if (bound->state == nullptr || bound->state->ReleasePending) {
    throw CallFailed(FailureKind::InvalidArgument, "the bound variable's instance has ended");
  }
  return *bound->state;
}

void RefuseWhileBusy(const EvaluatorState& state, const char* what) {
  if (state.Busy) {
    throw CallFailed(FailureKind::InvalidArgument,
                     std::string{what} + " during an evaluation of the same instance");
  }
}

// Set when the quick check fails: a handle bound to nothing or of an ended instance, an
// evaluation running, or the variable gone with ClearVarList or the host's words changed
// (found or created again by name, with SetVariable's checks: a host word or a named
// formula may have taken the name since).
VANDRELCALC_OUT_OF_LINE void SetSlowly(BoundSlot* bound, double value) {
  EvaluatorState& state = LiveState(bound);
  RefuseWhileBusy(state, "BoundVariable::Set");
  if (bound->generation != state.Vars.Generation() ||
      bound->words_generation != state.Words.Generation()) {
    bound->slot = HostVariableSlot(state, bound->name);
    bound->generation = state.Vars.Generation();
    bound->words_generation = state.Words.Generation();
  }
  state.Vars.Store(bound->slot, value);
  AfterStores(state);
}

}  // namespace

BoundVariable::BoundVariable() noexcept = default;
BoundVariable::BoundVariable(std::unique_ptr<BoundSlot> slot) noexcept : slot_(std::move(slot)) {}
BoundVariable::~BoundVariable() = default;
BoundVariable::BoundVariable(BoundVariable&&) noexcept = default;
BoundVariable& BoundVariable::operator=(BoundVariable&&) noexcept = default;

void BoundVariable::Set(double value) {
  // The common case: a live instance, no evaluation running, no clear since the slot was
  // found. Busy and ReleasePending go together, so Busy covers a released instance.
  BoundSlot* const bound = slot_.get();
  if (bound != nullptr && bound->state != nullptr) [[likely]] {
    EvaluatorState& state = *bound->state;
    if (!state.Busy && bound->generation == state.Vars.Generation() &&
        bound->words_generation == state.Words.Generation()) [[likely]] {
      state.Vars.StoreInto(bound->slot, value);  // found in this generation
      AfterStores(state);
      return;
    }
  }
  SetSlowly(bound, value);
}

std::optional<double> BoundVariable::Value() const {
  BoundSlot* const bound = slot_.get();
  VariableTable& vars = LiveState(bound).Vars;
  if (bound->generation != vars.Generation()) {
    // Cleared since: the variable counts again once it exists, whoever created it.
    const std::int32_t slot = vars.Find(bound->name);
    if (slot == 0) return std::nullopt;
    bound->slot = slot;
    bound->generation = vars.Generation();
  }
  return vars.ValueAt(bound->slot);
}

std::string BoundVariable::Name() const {
  return slot_ != nullptr ? Utf16ToUtf8(slot_->name) : std::string{};
}

bool BoundVariable::Valid() const noexcept {
  return slot_ != nullptr && slot_->state != nullptr && !slot_->state->ReleasePending;
}

BoundVariable Evaluator::Bind(std::u16string_view name) {
  RefuseWhileBusy(*state_, "Bind");
  const std::int32_t slot = HostVariableSlot(*state_, name);
  return BoundVariable{std::make_unique<BoundSlot>(*state_, slot)};
}

BoundVariable Evaluator::Bind(std::string_view name) {
  return Bind(std::u16string_view{Utf8ToUtf16(name)});
}

}  // namespace vandrelcalc
