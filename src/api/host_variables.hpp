// The variables a host sets by name: the checks SetVariable applies, shared with Bind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vandrelcalc {

struct EvaluatorState;

// The slot of a host's variable, created with value 0 when it does not exist yet. Throws
// CallFailed for a name SetVariable refuses (InvalidArgument) and when the list of names
// is full (Overflow); then nothing changed. The caller refuses a running evaluation.
std::int32_t HostVariableSlot(EvaluatorState& state, std::u16string_view name);

// The name as the variable table keeps it when SetVariable would take it (whether or not
// the variable exists); throws SetVariable's CallFailed (InvalidArgument) otherwise.
// Creates nothing.
std::u16string HostVariableNameChecked(const EvaluatorState& state, std::u16string_view name);

}  // namespace vandrelcalc
