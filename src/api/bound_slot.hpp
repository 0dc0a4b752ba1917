// BoundSlot: where a host's bound variable lives. The instance keeps its bound slots in a
// list and cuts them loose when it ends, so that a handle that outlives it fails its calls
// instead of reaching freed state.
#pragma once

#include <cstdint>
#include <string>

namespace vandrelcalc {

struct EvaluatorState;

struct BoundSlot {
  // Expects: slot is a variable of owner's table in its current generation.
  BoundSlot(EvaluatorState& owner, std::int32_t slot);
  ~BoundSlot();
  BoundSlot(const BoundSlot&) = delete;
  BoundSlot& operator=(const BoundSlot&) = delete;

  EvaluatorState* state;  // nullptr once the instance has ended
  std::int32_t slot;
  // The variable table's generation in which `slot` is this variable's: a clear since
  // means the variable is gone and is found or created again by its name.
  std::uint64_t generation;
  // The host's words' generation when the slot was found: a new word since (a named
  // formula's value is read-only) means the name is checked again.
  std::uint64_t words_generation;
  std::u16string name;  // as the table keeps it
  BoundSlot* previous = nullptr;
  BoundSlot* next = nullptr;
};

// Cuts every bound slot of the instance loose; called as it ends.
void ReleaseBoundSlots(BoundSlot* first) noexcept;

}  // namespace vandrelcalc
