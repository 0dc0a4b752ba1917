/// @file formula_set.hpp
/// @brief Named formulas over one instance, recalculated when what they read changes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/export.hpp"
#include "vandrelcalc/stop.hpp"

namespace vandrelcalc {

/// Thrown by FormulaSet::Define for a definition that would close a cycle; kind
/// InvalidArgument, and nothing changed.
class VANDRELCALC_API FormulaCycle : public CallFailed {
 public:
  /// The cycle's members, each reading the next, the first repeated at the end.
  explicit FormulaCycle(std::vector<std::string> cycle);
  /// For `a` = `b + 1` and then `b` = `a * 2`: {"b", "a", "b"}.
  const std::vector<std::string>& cycle() const noexcept { return cycle_; }

 private:
  std::vector<std::string> cycle_;
};

class FormulaGraph;

/// Named formulas over one instance: each name's value is its formula evaluated on the
/// instance, kept as a read-only variable of the instance (listed by VarsList and Variables,
/// read by every expression; an evaluation that assigns it reports error 7, and SetVariable
/// of it throws CallFailed). The other names a formula reads are its inputs: variables of
/// the instance, created as an evaluation creates them.
///
/// Whatever changes an input (SetVariable, an evaluation such as `r = 3`, a prepared
/// expression, a bulk evaluation), the formulas that depend on it are recalculated when that
/// call returns: each once, in dependency order, and none that does not depend on it. A
/// formula whose evaluation reports an error has the result "Error" and its diagnostic, and
/// its value variable holds NaN (reading it reports error 6); the formulas that read it are
/// failed through it without being evaluated. Recalculation shows no error box and leaves
/// the instance's last result, error state and diagnostic as the call left them; the listing
/// (VarsList) is taken again after it. ClearVarList removes the values with the other
/// variables, and the formulas are then recalculated from inputs of 0.
///
/// At most one set per instance, used from the instance's thread. It may outlive the
/// instance; its calls then throw CallFailed (InvalidArgument). Destroying it leaves each
/// value as a plain variable.
class VANDRELCALC_API FormulaSet {
 public:
  /// The formula set of @p calc; throws CallFailed (InvalidArgument) when it has one.
  explicit FormulaSet(Evaluator& calc);
  ~FormulaSet();
  FormulaSet(const FormulaSet&) = delete;
  FormulaSet& operator=(const FormulaSet&) = delete;

  /// Defines (or redefines) @p name as the formula @p text and recalculates it and what
  /// depends on it; returns how many formulas were recalculated. The name follows
  /// SetVariable's rules (it may be a variable, which becomes the formula's value). Throws
  /// FormulaCycle for a formula that would read itself through the set; CallFailed
  /// (InvalidArgument) for a text that assigns a variable, a name SetVariable refuses, or a
  /// call during an evaluation of the instance; CallFailed as an evaluation of the text would
  /// whatever the instance holds. Then nothing changed.
  std::size_t Define(std::string_view name, std::string_view text);
  /// Removes a formula: its value stays, as a plain variable. False when @p name is no
  /// formula of the set.
  bool Undefine(std::string_view name);
  /// SetVariable(@p name, @p value) and the recalculation it causes; returns how many
  /// formulas were recalculated.
  std::size_t SetInput(std::string_view name, double value);

  /// A formula's value as its last recalculation left it.
  struct Value {
    std::string result;      ///< The result text ("Error" for a failed formula).
    double numerical = 0;    ///< NumericalResult of its evaluation (0 when failed).
    Diagnostic diagnostic;   ///< Its evaluation's errors; empty unless it reported any.
    /// For a formula failed through another one, the formula whose error it failed
    /// through (not evaluated); empty otherwise.
    std::string failed_through;
    bool failed() const noexcept { return result == "Error"; }
  };
  /// The value of formula @p name (read as SetVariable reads names), or nothing when it is
  /// no formula of the set.
  std::optional<Value> ValueOf(std::string_view name) const;

  /// One formula: its canonical name and its text as defined.
  struct Definition {
    std::string name;
    std::string text;
  };
  /// The text of formula @p name as defined, or nothing when it is no formula of the set.
  std::optional<std::string> TextOf(std::string_view name) const;
  /// The formulas in the order they were first defined.
  std::vector<Definition> Definitions() const;
  /// How many formulas the set holds.
  std::size_t size() const noexcept;

  /// @name Stopping a long recalculation
  /// A recalculation checks the host's flag between formulas and recalculates at most the
  /// limit's count of formulas. A recalculation stopped so leaves every formula it had not
  /// recalculated yet stale: failed (result "Error", no diagnostic, NaN in its variable,
  /// so that an expression reading it reports error 6), listed by Stale(), and taken
  /// first by the next recalculation, whatever causes it, or by Recalculate(). Define,
  /// SetInput and Recalculate then throw EvaluationCancelled (points_done() the formulas
  /// recalculated, points() those it had to do) after their change is made; any other
  /// call that recalculates (SetVariable, an evaluation, a bulk evaluation) answers as
  /// usual and leaves the stale formulas to be read.
  /// @{

  /// The flag read between formulas (not owned; nullptr, the default, never stops).
  void SetCancelFlag(const CancelFlag* cancel) noexcept;
  /// The most formulas one recalculation recalculates (StopOptions::NO_LIMIT, the
  /// default: all it reaches).
  void SetRecalculationLimit(std::size_t max_formulas) noexcept;
  /// Recalculates the stale formulas and what reads them; returns how many were.
  /// Throws as Define's recalculation does, and CallFailed during an evaluation.
  std::size_t Recalculate();
  /// The stale formulas, in the order they were marked.
  std::vector<std::string> Stale() const;
  /// Whether @p name (read as SetVariable reads names) is a stale formula.
  bool IsStale(std::string_view name) const;
  /// @}

 private:
  std::unique_ptr<FormulaGraph> graph_;
};

}  // namespace vandrelcalc
