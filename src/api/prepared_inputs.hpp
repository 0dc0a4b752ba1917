// PreparedInputs: the names a prepared expression takes its inputs by, and the variable
// slots they were last found in, for PreparedExpression::EvaluateNumber over a span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vandrelcalc {

struct EvaluatorState;

struct PreparedInputs {
  // No generation reaches it: the slots are to be found, as before the first evaluation.
  static constexpr std::uint64_t NOT_FOUND = ~std::uint64_t{0};

  std::vector<std::u16string> names;  // as the variable table keeps them
  std::vector<std::int32_t> slots;    // names[i]'s variable, while the generations hold
  // The variable table's and the host's words' generations the slots were found in: a clear
  // or a change of the words since means they are found again by name, with SetVariable's
  // checks.
  std::uint64_t generation = NOT_FOUND;
  std::uint64_t words_generation = NOT_FOUND;
  // words_generation where the text's quick run holds for those words too: the one compare
  // of the quick way.
  std::uint64_t quick_generation = NOT_FOUND;
  // The count of inputs the quick run takes (at most MAX_QUICK), or none: a count no span
  // has. Their old values wait in `saved` while it runs, to be put back if it flags.
  static constexpr std::size_t MAX_QUICK = 8;
  std::size_t quick_count = ~std::size_t{0};
  std::vector<double> saved;

  // Sets names and the rest to match: slots to be found.
  void SetNames(std::vector<std::u16string> folded);

  // The same names, with the slots still to be found (for a copy bound to another instance).
  PreparedInputs Unfound() const;
};

// The inputs' names as SetVariable would take them, in order; throws SetVariable's
// CallFailed for a name it refuses and CallFailed (InvalidArgument) for a name given twice.
// Creates nothing.
PreparedInputs CheckInputs(const EvaluatorState& state, std::span<const std::u16string_view> names);

}  // namespace vandrelcalc
