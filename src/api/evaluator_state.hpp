// EvaluatorState: all per-instance state of one calculator, in named parts.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "api/prepared_binding.hpp"
#include "base/host_words.hpp"
#include "evaluation/evaluation_parts.hpp"

namespace vandrelcalc {

// The parts the stages work on (the cursor and token, the variable table, the argument
// list, the random engine, the error state with the settings), and what only the entry
// keeps. Each stage is handed the narrowest of these it needs.
struct EvaluatorState : EvaluationParts {
  double NumericalResult = 0;
  // The value before the rendering rules, of the last evaluation that reached them; NaN
  // after one that ended before.
  double RawResult = std::numeric_limits<double>::quiet_NaN();
  bool Busy = false;  // an evaluation is running (guards re-entry from the error box)
  bool ReleasePending = false;  // the instance was released during an evaluation

  PreparedBinding* Prepared = nullptr;  // the prepared expressions bound to this instance

  // The host's functions and constants; the parts' Host points at them while there are any.
  HostWords Words;

  // Slots whose names SetVariable has found to read back as variables, in the variable
  // table's generation HostNamesGeneration: a name is checked once, not at every call.
  std::vector<bool> HostNameChecked;
  std::uint64_t HostNamesGeneration = 0;

  EvaluatorState() = default;
  ~EvaluatorState() { ReleaseBindings(Prepared); }
};

}  // namespace vandrelcalc
