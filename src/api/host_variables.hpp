// The variables a host sets by name: the checks SetVariable applies, shared with Bind.
#pragma once

#include <cstdint>
#include <string_view>

namespace vandrelcalc {

struct EvaluatorState;

// The slot of a host's variable, created with value 0 when it does not exist yet. Throws
// CallFailed for a name SetVariable refuses (InvalidArgument) and when the list of names
// is full (Overflow); then nothing changed. The caller refuses a running evaluation.
std::int32_t HostVariableSlot(EvaluatorState& state, std::u16string_view name);

}  // namespace vandrelcalc
