/// @file evaluator.hpp
/// @brief Public C++ API: one Evaluator per calculator instance.
///
/// An Evaluator takes the text a person typed, evaluates it and hands back the result text;
/// variables assigned by one evaluation stay for the next until ClearVarList. Texts are
/// UTF-16 as the evaluator works in them; every text member also has a UTF-8 overload.
///
/// Instances share nothing: any number may live in one process, each used from one thread
/// at a time. For one formula on many threads, each thread takes its own Evaluator::Clone
/// of the instance and PreparedExpression::CopyFor of the formula; or one bulk evaluation
/// spreads its points over threads (PreparedExpression::EvaluateMany with ParallelOptions).
/// An evaluation or a Prepare at the nesting bound (500 open groups) needs a
/// thread stack of 256 KiB when the library is optimised, 512 KiB when it is not, and 1 MiB
/// when it is built with AddressSanitizer.
///
/// An evaluation reports expression faults through ErrorCaptured/ErrorNumber and the
/// result text "Error"; only a failure that no stage can turn into an error number escapes
/// as vandrelcalc::CallFailed, after which the instance stays usable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vandrelcalc/bound_variable.hpp"
#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/error_display.hpp"
#include "vandrelcalc/export.hpp"
#include "vandrelcalc/host_words.hpp"
#include "vandrelcalc/stop.hpp"

/// The VandrelCalc component: the C++ API (the C API is in vandrelcalc.h).
namespace vandrelcalc {

/// What kind of failure ended a call.
enum class FailureKind : std::uint8_t {
  Overflow,         ///< A count or value left its range (for example the 32,767-character bounds).
  InvalidArgument,  ///< The call itself was not acceptable (re-entered instance, malformed UTF-8).
  Cancelled,        ///< The host stopped the work: its CancelFlag, or a limit it set.
};

/// Thrown by a call that ended as a failed call: no result text was produced.
class VANDRELCALC_API CallFailed : public std::runtime_error {
 public:
  /// A failure of the given kind; what() returns @p what.
  CallFailed(FailureKind kind, const std::string& what);
  /// The kind of failure.
  FailureKind kind() const noexcept { return kind_; }
  /// True for FailureKind::Overflow.
  bool is_overflow() const noexcept { return kind_ == FailureKind::Overflow; }

 private:
  FailureKind kind_;
};

/// Thrown by PreparedExpression::EvaluateMany when not every point could be evaluated
/// (the instance or the prepared expression was released during them). Kind
/// InvalidArgument. The points before points_done() were evaluated and written as usual;
/// each later one has NaN in the results (no NumericalResult is NaN) and true in the errors.
class VANDRELCALC_API BulkEvaluationStopped : public CallFailed {
 public:
  /// The bulk evaluation of @p points values stopped after @p points_done of them.
  BulkEvaluationStopped(std::size_t points_done, std::size_t points);
  /// The points evaluated, the one during which the release happened included.
  std::size_t points_done() const noexcept { return points_done_; }
  /// The points asked for.
  std::size_t points() const noexcept { return points_; }

 protected:
  /// A stop of another kind, with its own reason in what().
  BulkEvaluationStopped(std::size_t points_done, std::size_t points, FailureKind kind,
                        const std::string& what);

 private:
  std::size_t points_done_;
  std::size_t points_;
};

/// Thrown by a call that the host stopped (see stop.hpp): a bulk evaluation given
/// StopOptions, or a FormulaSet's recalculation given a CancelFlag or a limit. Kind
/// Cancelled. points_done() tells how far it got: the points evaluated (written as usual;
/// each later one NaN and flagged as an error), or the formulas recalculated; points() the
/// points asked for, or the formulas the recalculation had to do.
class VANDRELCALC_API EvaluationCancelled : public BulkEvaluationStopped {
 public:
  /// Stopped after @p done of @p total (points or formulas, as @p what says), by the
  /// flag or, when @p limit_reached, by the limit.
  EvaluationCancelled(std::size_t done, std::size_t total, bool limit_reached,
                      const std::string& what);
  /// Whether the limit stopped it, not the flag.
  bool limit_reached() const noexcept { return limit_reached_; }

 private:
  bool limit_reached_;
};

struct EvaluatorState;
struct PreparedBinding;
class PreparedExpression;
class FormulaSet;

/// One name a text uses: its canonical form and where it first stands in the text.
struct NameUse {
  /// UTF-8, lower case, an alias resolved to the function it stands for.
  std::string name;
  /// [start, end) in UTF-16 code units of the text passed, by the rules of Diagnostic's
  /// spans (a built-in constant's span is its name, not the number written for it).
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const NameUse&, const NameUse&) = default;
};

/// The names a text uses, worked out without evaluating it: each list in the order of the
/// names' first appearance, each name once.
struct FormulaNames {
  std::vector<NameUse> reads;      ///< The variables read.
  std::vector<NameUse> assigns;    ///< The variables assigned.
  std::vector<NameUse> functions;  ///< The functions called, built-in or the host's.
  std::vector<NameUse> constants;  ///< The constants, built-in or the host's.
  /// What reading the text reported, as an evaluation would (the rewriting's refusal, a
  /// syntax error, a missing ")"); empty when nothing. An error only a computation finds
  /// (a division by zero, a wrong count of arguments) is not looked for. After a refusal
  /// of the rewriting the lists are empty; after any other report they hold the names
  /// read up to it and past it, as the evaluation reads them.
  Diagnostic diagnostic;
  /// The code part of the text passed (up to its comment), that the spans point into.
  std::u16string text;
};

/// How a bulk evaluation may spread its points over threads.
struct ParallelOptions {
  /// The threads that evaluate points, the caller's included: 0 takes one per processor
  /// (std::thread::hardware_concurrency()); 1 evaluates every point on the caller's thread.
  unsigned threads = 1;
};

/// One calculator instance: its variables, its error state and its two settings.
class VANDRELCALC_API Evaluator {
 public:
  /// A new instance: no variables, ErrorShowEnabled true, the default error caption.
  Evaluator();
  /// Ends the instance and its variables. Allowed from the instance's own error box (the
  /// display's ShowError): then the instance ends when the running evaluation returns,
  /// and the display is not called again.
  ~Evaluator();
  /// Takes over the state of another instance, which may then only be destroyed or
  /// assigned to.
  Evaluator(Evaluator&&) noexcept;
  /// Takes over the state of another instance (see the move constructor).
  Evaluator& operator=(Evaluator&&) noexcept;
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  /// Evaluates Exp and returns the result text ("Error", "Inf", "-Inf", "0", the
  /// note-line text, the empty text for a blank input, or the number's text).
  /// Exp comes back folded to ASCII and cut before its comment.
  /// Throws CallFailed when the call fails (see the class comment).
  std::u16string GetExpressionValue(std::u16string& Exp);
  /// UTF-8 form; throws CallFailed (InvalidArgument) for malformed UTF-8.
  std::string GetExpressionValue(std::string& exp);
  /// Convenience: evaluates a UTF-8 text whose folded form is not needed.
  std::string Evaluate(std::string_view expression);

  /// Removes every variable. The listing keeps its text until the next evaluation. Bound
  /// variables stay bound (see BoundVariable).
  void ClearVarList();
  /// The value text of one variable, or the empty text when there is no such variable.
  /// Leading and trailing spaces of @p varName are ignored, and so is its case (names are
  /// kept in lower case).
  std::u16string GetVariableValue(std::u16string_view varName) const;
  /// UTF-8 form; throws CallFailed (InvalidArgument) for malformed UTF-8.
  std::string GetVariableValue(std::string_view varName) const;
  /// The listing as of the last evaluation that reached the grammar: one line per
  /// variable, name TAB "=" TAB value CR LF.
  std::u16string VarsList() const;
  /// UTF-8 form of VarsList().
  std::string VarsListUtf8() const;

  /// Whether the first error of an evaluation goes to the ErrorDisplay.
  bool ErrorShowEnabled() const noexcept;
  /// Turns the error box on or off.
  void SetErrorShowEnabled(bool enabled) noexcept;
  /// The caption handed to ErrorDisplay::ShowError.
  const std::u16string& ErrorWindowCaption() const noexcept;
  /// Stores the caption as given (the control's property setter adds its blank rule).
  void SetErrorWindowCaption(std::u16string caption);
  /// UTF-8 form; throws CallFailed (InvalidArgument) for malformed UTF-8.
  void SetErrorWindowCaption(std::string_view caption_utf8);

  /// The value of the last evaluation as a double: 0 after an error, LARGEST_VALUE
  /// (about 1.79769313486231E+308) with its sign for "Inf" and "-Inf".
  double NumericalResult() const noexcept;
  /// Whether the last evaluation reported an error.
  bool ErrorCaptured() const noexcept;
  /// The number of the last error of the last evaluation, or -1 when it reported none.
  std::int16_t ErrorNumber() const noexcept;
  /// Every error the last evaluation reported, in order, each with its span in the Exp
  /// passed (see Diagnostic); empty when it reported none. Worked out only for evaluations
  /// that report an error.
  Diagnostic LastDiagnostic() const;

  /// Where the error box goes; nullptr (the default) shows nothing. Not owned.
  void SetErrorDisplay(ErrorDisplay* display) noexcept;

  /// Strict names (off by default): a variable read before anything assigned or set it is
  /// error 4 at its name (hint "<name> is not defined") instead of a new variable worth 0,
  /// and it is not created. Assignments, SetVariable and the host's constants define names;
  /// an assignment in an evaluation that has already reported an error creates no variable.
  /// Throws CallFailed (InvalidArgument) while an evaluation of this instance runs.
  void SetStrictNames(bool strict);
  /// Whether strict names are on.
  bool StrictNames() const noexcept;

  /// @name Values in and out
  /// @{

  /// Creates variable @p name with @p value, or overwrites it; NaN and infinities are stored
  /// as given. The name is taken as an expression takes it (full-width characters folded,
  /// outer spaces trimmed, lower case) and must read back as that variable: letters, digits
  /// and "_", at least one letter, no digit first, no function name, and nothing that the
  /// rewriting changes (no word operator such as `and` inside, no constant such as `pi`, no
  /// number literal such as the `2e5` of `x2e5`). Otherwise, and when the list of names is
  /// full, throws CallFailed (InvalidArgument, Overflow) and changes nothing; so it does
  /// while an evaluation of this instance runs. The listing shows the change after the next
  /// evaluation, as for every change.
  void SetVariable(std::string_view name, double value);
  /// UTF-16 form.
  void SetVariable(std::u16string_view name, double value);
  /// The exact value of variable @p name (read as SetVariable reads it), or nothing when
  /// there is no such variable.
  std::optional<double> VariableNumber(std::string_view name) const;
  /// UTF-16 form.
  std::optional<double> VariableNumber(std::u16string_view name) const;
  /// A variable of the instance: its name as the table keeps it, and its exact value.
  struct Variable {
    std::string name;
    double value;
  };
  /// Every variable as it is now, in the order they were created (the listing's order;
  /// VarsList is the listing as of the last evaluation).
  std::vector<Variable> Variables() const;
  /// The value of the last evaluation that reached the rendering of its result, before the
  /// rendering rules (tiny values, infinities and NaN as computed, also when an error was
  /// reported); NaN after an evaluation that ended before (a blank text, a comment line, a
  /// rewriting error, no first token, a failed call).
  double RawResult() const noexcept;

  /// A handle to variable @p name, which is created with value 0 when it does not exist
  /// yet: setting through it is SetVariable(@p name, value) without the name's lookup (see
  /// BoundVariable, also for what ClearVarList does to it). The name rules, the failures
  /// and the refusal during an evaluation of this instance are SetVariable's.
  BoundVariable Bind(std::string_view name);
  /// UTF-16 form.
  BoundVariable Bind(std::u16string_view name);

  /// @}

  /// @name The host's own functions and constants (none unless the host defines them)
  /// @{

  /// Defines function @p name for this instance: wherever the language asks for a function
  /// name it is one, with the built-ins' rules (followed by its group; full-width and
  /// upper-case spellings fold to it). @p function receives the items of its group as
  /// doubles; a call with fewer than @p min_args or more than @p max_args items is error 5.
  /// With @p min_args 0 it may be called with an empty group, `now()`, and receives no item.
  /// The name follows SetVariable's rules and must be no variable of the instance yet;
  /// otherwise, and for a missing callable or a range that is empty, throws CallFailed
  /// (InvalidArgument) and changes nothing. Defining a name again replaces its definition.
  void DefineFunction(std::string_view name, int min_args, int max_args, HostFunction function);
  /// Defines constant @p name: an expression reads it as exactly @p value; an assignment to
  /// it is error 7; it is no variable (not listed, not created, not cleared by ClearVarList).
  /// The same name rules.
  void DefineConstant(std::string_view name, double value);
  /// Defines constant @p name as DefineConstant does, with a value SetConstantValue may
  /// change: every evaluation reads the value as it stands when it runs (it is never
  /// computed ahead with its neighbours), so a new value leaves prepared expressions
  /// prepared. For a value that follows the host's own state, such as the last result.
  void DefineChangingConstant(std::string_view name, double value);
  /// Gives the constant of DefineChangingConstant @p name a new value, which the next
  /// evaluation reads; false, and nothing changed, when @p name is no such constant.
  /// Throws CallFailed (InvalidArgument) while an evaluation of this instance runs.
  bool SetConstantValue(std::string_view name, double value);
  /// Removes a host function (constant) definition; false when there was none.
  bool UndefineFunction(std::string_view name);
  bool UndefineConstant(std::string_view name);
  /// The names defined, in alphabetical order.
  std::vector<std::string> HostFunctionNames() const;
  std::vector<std::string> HostConstantNames() const;

  /// @}

  /// One formula, many evaluations: the text worked out once (see PreparedExpression).
  /// Never fails and reports nothing; every outcome happens at each evaluation.
  PreparedExpression Prepare(std::string_view text);
  /// UTF-16 form.
  PreparedExpression Prepare(std::u16string_view text);
  /// A prepared expression with inputs: the names PreparedExpression::EvaluateNumber over a
  /// span of values sets, in this order. Each name is checked as SetVariable checks it and
  /// throws its CallFailed when refused (a host's word, a named formula); a name given
  /// twice throws CallFailed (InvalidArgument). Creates nothing: the first evaluation
  /// creates the variables, in input order, as SetVariable would.
  PreparedExpression Prepare(std::string_view text, std::span<const std::string_view> inputs);
  /// The same with a list: `calc.Prepare("x*y+z", {"x", "y", "z"})`.
  PreparedExpression Prepare(std::string_view text, std::initializer_list<std::string_view> inputs);
  /// UTF-16 forms.
  PreparedExpression Prepare(std::u16string_view text,
                             std::span<const std::u16string_view> inputs);
  PreparedExpression Prepare(std::u16string_view text,
                             std::initializer_list<std::u16string_view> inputs);

  /// The names @p text uses, with the host's words as they stand, without evaluating it:
  /// nothing about the instance changes (no variable is created, the error state and the
  /// last result stay). A blank text or a comment line uses none. Throws CallFailed as the
  /// evaluation of the text would whatever the instance holds (Overflow beyond the
  /// 32,767-character bound; InvalidArgument for malformed UTF-8).
  FormulaNames Names(std::string_view text) const;
  /// UTF-16 form.
  FormulaNames Names(std::u16string_view text) const;
  /// A new instance equal to this one in every observable: the variables (names, order and
  /// values), the listing, the last evaluation's results, error state and diagnostic, the
  /// settings (the error display included), the host's functions and constants, and the
  /// state of `rnd` (both then draw the same numbers). Afterwards the two share only what
  /// the host gave them: the error display and what the functions' callables hold (they are
  /// copied). So a clone may be used on another thread while this instance is, when that
  /// holds for those. No prepared expression comes along (see PreparedExpression::CopyFor).
  /// Throws CallFailed (InvalidArgument) during an evaluation of this instance.
  Evaluator Clone() const;

 private:
  friend class PreparedExpression;  // CopyFor binds a text to another instance
  explicit Evaluator(std::unique_ptr<EvaluatorState> state) noexcept;
  friend class FormulaSet;  // keeps its values in the instance's variables
  std::unique_ptr<EvaluatorState> state_;
};

/// A text prepared for an instance, to be evaluated many times.
///
/// Each evaluation does exactly what Evaluator::GetExpressionValue of the same text does at
/// that moment on that instance, with every effect identical: the error state, the error
/// box, NumericalResult and RawResult, the variables created and assigned, the listing,
/// `rnd`, failed calls of the same kind and the refusal of re-entry. Only the work is done
/// once: the folding, the rewriting and the reading of the text happen at Prepare.
///
/// Bound to its instance (also across moves of the Evaluator); it may outlive it, and then
/// its evaluations throw CallFailed (InvalidArgument). Used from the instance's thread only.
///
/// It may be released while it is being evaluated, from the instance's error box or from a
/// host function (destroyed, assigned to, or moved out of into an object destroyed then):
/// its text then ends when the running evaluation returns, which finishes on it and answers
/// as usual (EvaluateMany stops after the current point). The instance may be released in
/// the same evaluation.
class VANDRELCALC_API PreparedExpression {
 public:
  /// Ends the prepared expression (see the class comment for a release during a run).
  ~PreparedExpression();
  PreparedExpression(PreparedExpression&&) noexcept;
  /// Ends this prepared expression's own text (as the destructor does) and takes the other's.
  PreparedExpression& operator=(PreparedExpression&&) noexcept;
  PreparedExpression(const PreparedExpression&) = delete;
  PreparedExpression& operator=(const PreparedExpression&) = delete;

  /// The result text, as GetExpressionValue would return it.
  std::u16string Evaluate();
  /// UTF-8 form of Evaluate().
  std::string EvaluateUtf8();
  /// The same evaluation without building the result text; returns NumericalResult.
  double EvaluateNumber();
  /// For an expression prepared with inputs: exactly SetVariable(Inputs()[i], values[i])
  /// for each i in order, then EvaluateNumber(), with every effect of those (the listing,
  /// the error box, the diagnostic, the named formulas recalculated after each
  /// store); returns NumericalResult. After ClearVarList or a change of the host's words
  /// the names are found again as SetVariable finds them: a name it refuses by then throws
  /// its CallFailed, the inputs before it set. Throws CallFailed (InvalidArgument), with
  /// nothing changed, when @p values is not as long as Inputs(), and as EvaluateNumber()
  /// and SetVariable do (during an evaluation of the instance, once it has ended).
  double EvaluateNumber(std::span<const double> values);
  /// The same with a list: `expr.EvaluateNumber({1.0, 2.0, 3.0})`.
  double EvaluateNumber(std::initializer_list<double> values) {
    return EvaluateNumber(std::span<const double>{values.begin(), values.size()});
  }
  /// The names of Prepare(text, inputs), as the variable table keeps them (folded,
  /// trimmed, lower case), in order; none for an expression prepared without inputs.
  std::vector<std::string> Inputs() const;
  /// For each value: SetVariable(@p name, value) and EvaluateNumber(), with every effect of
  /// each (an error box per failing point while boxes are enabled; the variable left at the
  /// last value). Writes each point's NumericalResult to @p results and, when @p errors is
  /// not empty, its ErrorCaptured to @p errors; both must be as long as @p values. A name
  /// SetVariable refuses throws before the first point, also when there are no values.
  /// When the instance or this prepared expression is released during a point (from the
  /// error box or a host function), no further point is evaluated and it throws
  /// BulkEvaluationStopped.
  void EvaluateMany(std::string_view name, std::span<const double> values,
                    std::span<double> results, std::span<bool> errors = {});
  /// A variable for EvaluateMany over several variables: its name and its values, one per
  /// point, or a single value that every point takes.
  struct Column {
    std::string_view name;
    std::span<const double> values;
  };
  /// EvaluateMany over several variables at once: for each point, SetVariable of every
  /// column's name to its value at that point, in the order of @p columns, and
  /// EvaluateNumber(), with every effect of each, as the one-variable form. The columns
  /// have one length, the number of points (a column of one value goes with any length);
  /// @p results and @p errors (when not empty) are that long. Throws CallFailed
  /// (InvalidArgument) before any point and with nothing changed for no column, columns of
  /// different lengths, spans that do not match, a name SetVariable refuses or a name given
  /// twice (also when there are no points); BulkEvaluationStopped as the one-variable form.
  void EvaluateMany(std::span<const Column> columns, std::span<double> results,
                    std::span<bool> errors = {});
  /// EvaluateMany over up to @p options.threads threads: the same results and error flags
  /// bit for bit, the same exceptions, and the instance left exactly as the one-thread call
  /// leaves it. The first and the last point run on the instance, on the caller's thread;
  /// the points between (at least 1,024 per thread) are shared out in chunks to the
  /// threads, each with its own copy of the instance, in the caller's floating-point
  /// environment. A formula with an assignment, `rnd` or a host function, or one read anew
  /// at every run (a text with an error found while reading it, a function without a group
  /// of its own), runs on the caller's thread alone. Error boxes are shown on the caller's
  /// thread in point order: while boxes are enabled with a display set, each failing point
  /// is evaluated again on the instance, after the point before it, so the box sees what
  /// the one-thread call shows; a release from the box stops as there.
  void EvaluateMany(std::string_view name, std::span<const double> values,
                    std::span<double> results, std::span<bool> errors, ParallelOptions options);
  /// EvaluateMany over several variables on up to @p options.threads threads, as the
  /// one-variable form with ParallelOptions spreads its points: the same results, error
  /// flags, exceptions and instance afterwards as the one-thread call over @p columns.
  void EvaluateMany(std::span<const Column> columns, std::span<double> results,
                    std::span<bool> errors, ParallelOptions options);
  /// @name Bulk evaluations that the host may stop
  /// The forms above with StopOptions: the same work, checking @p stop.cancel between
  /// blocks of points (a few hundred), between chunks of the parallel form and between the
  /// points the instance evaluates one by one, and evaluating at most @p stop.max_points
  /// points. A stopped call throws EvaluationCancelled: the points before points_done()
  /// are evaluated and written, each later one NaN with true in the errors, and the
  /// instance is left as after evaluating those points one by one (the variables at the
  /// last one's values, the formulas of its set recalculated). A flag set before the call
  /// stops it before the first point; one set during it stops it within a block or a
  /// chunk of points.
  /// @{
  void EvaluateMany(std::string_view name, std::span<const double> values,
                    std::span<double> results, std::span<bool> errors, StopOptions stop);
  void EvaluateMany(std::span<const Column> columns, std::span<double> results,
                    std::span<bool> errors, StopOptions stop);
  void EvaluateMany(std::string_view name, std::span<const double> values,
                    std::span<double> results, std::span<bool> errors, ParallelOptions options,
                    StopOptions stop);
  void EvaluateMany(std::span<const Column> columns, std::span<double> results,
                    std::span<bool> errors, ParallelOptions options, StopOptions stop);
  /// @}
  /// The diagnostic of the instance's last evaluation (Evaluator::LastDiagnostic), which
  /// for an evaluation of this expression equals that of GetExpressionValue of its text.
  /// Throws CallFailed (InvalidArgument) once the instance has ended.
  Diagnostic LastDiagnostic() const;
  /// The text as the evaluations leave Exp: folded to ASCII and cut before its comment.
  const std::u16string& Exp() const noexcept;
  /// Throws the CallFailed that every evaluation throws whatever the instance holds, when
  /// there is one: the code part is beyond the 32,767-character bound (spaces, TABs and
  /// CR LF pairs not counted) with the host's words as they stand; returns otherwise. A
  /// host that keeps texts can refuse such a text at once. Throws CallFailed
  /// (InvalidArgument) once the instance has ended.
  void ThrowIfEveryRunFails() const;
  /// The names of the text (Evaluator::Names), with the instance's words as they stand.
  /// Throws CallFailed (InvalidArgument) once the instance has ended.
  FormulaNames Names() const;

  /// The same text prepared for @p instance, typically a Clone of this one's, without
  /// working it out again: each evaluation there is that of instance.Prepare of the text.
  /// (When the instance's host words are not those this text was worked out with, its
  /// first evaluation works it out again, as after a change of them.) The inputs come
  /// along; the first evaluation there finds them as SetVariable does. Throws CallFailed
  /// (InvalidArgument) for a prepared expression moved from.
  PreparedExpression CopyFor(Evaluator& instance) const;

 private:
  friend class Evaluator;
  explicit PreparedExpression(std::unique_ptr<PreparedBinding> binding) noexcept;
  std::unique_ptr<PreparedBinding> binding_;
};

}  // namespace vandrelcalc
