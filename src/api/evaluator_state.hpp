// EvaluatorState: all per-instance state of one calculator, in named parts.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "api/bound_slot.hpp"
#include "api/prepared_binding.hpp"
#include "base/host_words.hpp"
#include "evaluation/evaluation_parts.hpp"
#include "vandrelcalc/diagnostic.hpp"

namespace vandrelcalc {

class FormulaGraph;
// Cuts the formula set loose from its instance, which is ending (formula_graph.hpp).
void InstanceEnded(FormulaGraph& graph) noexcept;

// The parts the stages work on (the cursor and token, the variable table, the argument
// list, the random engine, the error state with the settings), and what only the entry
// keeps. Each stage is handed the narrowest of these it needs.
struct EvaluatorState : EvaluationParts {
  bool Busy = false;            // an evaluation is running (guards re-entry from the error box)
  bool ReleasePending = false;  // the instance was released during an evaluation
  bool EndPending = false;      // the instance or the running prepared text's was released
  const PreparedText* RunningText = nullptr;  // the prepared text being evaluated, if any

  // Where the errors of the last evaluation were. An evaluation that reports any leaves
  // the code part they point into: a prepared text's own, or a copy of the host's text in
  // DiagnosticCode. The diagnostic is worked out from it and the reports when first asked
  // for (SettleDiagnostic), which also happens before that code part or the host's words
  // go away. Only meaningful while Errors.ErrorCaptured.
  const std::u16string* DiagnosticSource = nullptr;  // nullptr once worked out
  std::u16string DiagnosticCode;
  // The same code part as the host passed it, before folding, and its copy for a one-shot
  // evaluation; the text the host passed, when folding may have changed it.
  std::u16string_view DiagnosticHostText;
  std::u16string DiagnosticHostCode;
  std::u16string UnfoldedExp;
  Diagnostic LastDiagnostic;

  PreparedBinding* Prepared = nullptr;  // the prepared expressions bound to this instance

  // The instance's named formulas, when it has a formula set: told when inputs change and
  // when the instance ends.
  FormulaGraph* Formulas = nullptr;

  // The host's functions and constants; the parts' Host points at them while there are any.
  HostWords Words;

  // Slots whose names SetVariable has found to read back as variables, in the variable
  // table's generation HostNamesGeneration: a name is checked once, not at every call.
  std::vector<bool> HostNameChecked;
  std::uint64_t HostNamesGeneration = 0;

  BoundSlot* Bound = nullptr;  // the host's bound variables of this instance

  EvaluatorState() = default;
  ~EvaluatorState() {
    ReleaseBindings(Prepared);
    ReleaseBoundSlots(Bound);
    if (Formulas != nullptr) InstanceEnded(*Formulas);
  }
};

}  // namespace vandrelcalc
