/// @file bound_variable.hpp
/// @brief A variable of an instance held by the host: set and read without a name lookup.
///
/// Evaluator::Bind returns one. A host that evaluates a prepared expression many times
/// with new inputs binds each input once and sets it through the handle before each
/// evaluation: the name is checked at Bind, so a Set is a store into the variable's slot.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vandrelcalc/export.hpp"

namespace vandrelcalc {

struct BoundSlot;

/// A handle to one variable of one instance (see Evaluator::Bind).
///
/// Set is exactly SetVariable of the bound name: the same store, with the same effects
/// (the listing shows the value after the next evaluation, as for every change). The
/// handle belongs to its instance (also across moves of the Evaluator) and is used from
/// its thread only; it may outlive the instance, and then Set and Value throw CallFailed
/// (InvalidArgument).
///
/// ClearVarList removes the variable but not the handle: the next Set creates the variable
/// again, as SetVariable of its name would (at the end of the listing, with the checks of
/// SetVariable, so a host word defined under that name since makes Set throw), and Value
/// reads nothing until the variable exists again, through Set or an evaluation.
///
/// Move-only; a default-constructed or moved-from handle is bound to nothing, and its Set
/// and Value throw CallFailed (InvalidArgument).
class VANDRELCALC_API BoundVariable {
 public:
  /// A handle bound to nothing (see the class comment).
  BoundVariable() noexcept;
  ~BoundVariable();
  BoundVariable(BoundVariable&&) noexcept;
  BoundVariable& operator=(BoundVariable&&) noexcept;
  BoundVariable(const BoundVariable&) = delete;
  BoundVariable& operator=(const BoundVariable&) = delete;

  /// Stores @p value in the variable, as SetVariable(Name(), value) does; NaN and
  /// infinities as given. Throws CallFailed (InvalidArgument) while an evaluation of the
  /// instance runs (from its error box or a host function), once the instance has ended,
  /// and for a handle bound to nothing; (Overflow) when re-creating the variable after
  /// ClearVarList finds the list of names full. Nothing changes when it throws.
  void Set(double value);
  /// The variable's exact value, or nothing while it does not exist (after ClearVarList).
  /// Allowed during an evaluation. Throws CallFailed (InvalidArgument) once the instance
  /// has ended and for a handle bound to nothing.
  std::optional<double> Value() const;
  /// The name as the variable table keeps it (folded, trimmed, lower case); empty for a
  /// handle bound to nothing.
  std::string Name() const;
  /// Whether the handle is bound to a variable of an instance that has not ended.
  bool Valid() const noexcept;

 private:
  friend class Evaluator;
  explicit BoundVariable(std::unique_ptr<BoundSlot> slot) noexcept;
  std::unique_ptr<BoundSlot> slot_;
};

}  // namespace vandrelcalc
