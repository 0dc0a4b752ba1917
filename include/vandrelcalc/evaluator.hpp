/// @file evaluator.hpp
/// @brief Public C++ API: one Evaluator per calculator instance.
///
/// An Evaluator takes the text a person typed, evaluates it and hands back the result text;
/// variables assigned by one evaluation stay for the next until ClearVarList. Texts are
/// UTF-16 as the evaluator works in them; every text member also has a UTF-8 overload.
///
/// Instances share nothing: any number may live in one process, each used from one thread
/// at a time. An evaluation reports expression faults through ErrorCaptured/ErrorNumber and
/// the result text "Error"; only a failure that no stage can turn into an error number
/// escapes as vandrelcalc::CallFailed, after which the instance stays usable.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vandrelcalc/error_display.hpp"
#include "vandrelcalc/export.hpp"

/// The VandrelCalc component: the C++ API (the C API is in vandrelcalc.h).
namespace vandrelcalc {

/// What kind of failure ended a call.
enum class FailureKind : std::uint8_t {
  Overflow,         ///< A count or value left its range (for example the 32,767-character bounds).
  InvalidArgument,  ///< The call itself was not acceptable (re-entered instance, malformed UTF-8).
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

struct EvaluatorState;

/// One calculator instance: its variables, its error state and its two settings.
class VANDRELCALC_API Evaluator {
 public:
  /// A new instance: no variables, ErrorShowEnabled true, the default error caption.
  Evaluator();
  /// Ends the instance and its variables.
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

  /// Removes every variable. The listing keeps its text until the next evaluation.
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

  /// Where the error box goes; nullptr (the default) shows nothing. Not owned.
  void SetErrorDisplay(ErrorDisplay* display) noexcept;

 private:
  std::unique_ptr<EvaluatorState> state_;
};

}  // namespace vandrelcalc
