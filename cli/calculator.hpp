// Calculator: the calculator instance as the command-line host sees it, in UTF-8 texts.
//
// Every front end (arguments, piped lines, the prompt, the JSON Lines protocol) talks to
// the component through it. It hosts the VandrelCalc control and drives it as an
// automation client does, only through its dispatch interface: its site records each
// message box the control shows (the front ends print it, or put it in a JSON answer), and
// its property store is an in-memory store. Member ids are looked up by name once, when
// the calculator starts. A failed status of the control becomes vandrelcalc::CallFailed:
// Overflow as an overflow, every other code as an invalid call; the instance stays usable
// afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "control/dispatch.hpp"
#include "vandrelcalc/control.hpp"
#include "vandrelcalc/formula_set.hpp"

namespace vandrelcalc::cli {

// A modal message box the instance showed (the error box) or would show (the about box).
struct MessageBoxText {
  std::string caption;
  std::string text;  // lines joined by CR LF, as the component wrote them
  bool operator==(const MessageBoxText&) const = default;
};

// One value of a host's property store, as a JSON scalar can carry it: a Boolean, a
// number or a text.
using PropertyValue = std::variant<bool, double, std::string>;
// The host's property store: named values, ordered by name.
using PropertyStore = std::vector<std::pair<std::string, PropertyValue>>;

// A control's size in twips.
struct ControlSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ControlSize&) const = default;
};

class Calculator {
 public:
  // A new instance placed on a form (InitProperties).
  Calculator();
  // A stored instance loaded from store (ReadProperties only).
  explicit Calculator(const PropertyStore& store);
  virtual ~Calculator();
  Calculator(const Calculator&) = delete;
  Calculator& operator=(const Calculator&) = delete;

  // GetExpressionValue of expression, with its result text in result. Both texts reuse
  // the buffers of the call before, so evaluating line after line allocates nothing of its
  // own. A text that is not UTF-8 is not evaluated: the answer is then the byte offset of
  // its first malformed sequence, Exp stays as it was and no error box is left. Virtual, with
  // GetVariableValue, so that tests can make calls fail as other hosts' calls can.
  virtual std::optional<std::size_t> EvaluateInto(std::string_view expression, std::string& result);
  // GetExpressionValue: expression must be valid UTF-8 (otherwise a CallFailed, with no Exp
  // and no error box left). Returns the result text.
  std::string Evaluate(std::string_view expression);
  // Exp as the last evaluation left it (folded, cut before its comment).
  std::string Exp() const;
  // The error box that the last evaluation showed; nullptr when it showed none.
  const MessageBoxText* LastErrorBox() const;
  // Every error of the last evaluation with its span in the text it was given; empty when
  // it reported none. From the control's evaluator: the automation interface has no member
  // for it. Its hints name the common functions by the option that offers them.
  Diagnostic LastDiagnostic() const;

  double NumericalResult() const;
  bool ErrorCaptured() const;
  // The property: -1 while the last evaluation reported no error.
  int ErrorNumber() const;
  std::string VarsList() const;
  virtual std::string GetVariableValue(std::string_view name);
  void ClearVarList();

  bool ErrorShowEnabled() const;
  void SetErrorShowEnabled(bool enabled);
  std::string ErrorWindowCaption() const;
  // The control's setter: a caption that is empty or all spaces becomes its blank caption.
  void SetErrorWindowCaption(std::string_view caption);

  // Numeric variables and prepared expressions, which the automation interface does not
  // carry: straight to the control's evaluator, with its failures as CallFailed.
  void SetVariable(std::string_view name, double value);
  void DefineConstant(std::string_view name, double value);
  std::optional<double> VariableNumber(std::string_view name) const;
  // Defines or removes the extra functions (vandrelcalc/extras.hpp), on this instance and
  // on each new or loaded one that replaces it; throws CallFailed, changing nothing, when
  // one of their names is a variable.
  void SetExtraFunctions(bool defined);
  bool ExtraFunctions() const noexcept { return extra_functions_; }
  // Strict names (Evaluator::SetStrictNames), on this instance and on each new or loaded
  // one that replaces it.
  void SetStrictNames(bool strict);
  bool StrictNames() const noexcept { return strict_names_; }
  // `ans`, the last result: a constant of the instance (read-only, in no listing), 0 until
  // the first result, whose value is read when an evaluation runs, so that keeping it up
  // to date prepares nothing again. Offered again, it has the value it had. Throws
  // CallFailed when a variable named ans stands in the way, and nothing changes.
  void OfferAnswer(bool offered);
  bool AnswerOffered() const { return answer_offered_; }
  // After an evaluation that answered result: ans takes its value when it was a number.
  void KeepAnswer(std::string_view result);
  // The names of the instance's variables as they are now, in the order they were created.
  std::vector<std::string> VariableNames() const;
  // The variables as they are now, in the listing's own format (name TAB "=" TAB value
  // CR LF): unlike VarsList, which holds them as of the last evaluation.
  std::string CurrentVarsList() const;
  // The host's functions, then its constants, each in alphabetical order.
  std::vector<std::string> HostNames() const;
  // A text prepared for this instance; throws the CallFailed that every evaluation of it
  // would throw, if there is one (see PreparedExpression::ThrowIfEveryRunFails).
  PreparedExpression Prepare(std::string_view expression);
  // Keeps a prepared expression under its id: 1, 2, 3, ... in the order of the run, never
  // given twice. A new or loaded instance forgets the ids of the one before.
  std::uint64_t Keep(PreparedExpression prepared);
  // Evaluate of the prepared text, as Evaluate of that text would do now; false for an
  // unknown id.
  bool RunPrepared(std::uint64_t id, std::string& result);
  // Prepare with the names of its inputs (Evaluator::Prepare(text, inputs)).
  PreparedExpression Prepare(std::string_view expression,
                             std::span<const std::string_view> inputs);
  // RunPrepared with its inputs set first, as SetVariable of each to its value of `values`
  // in order would; throws CallFailed (InvalidArgument), with nothing changed, for a count
  // of values other than that of the inputs.
  bool RunPrepared(std::uint64_t id, std::span<const double> values, std::string& result);
  bool Release(std::uint64_t id);
  // A variable of this instance bound by name (Evaluator::Bind); it ends with the instance.
  BoundVariable Bind(std::string_view name);

  // The control's lifecycle and about box.
  // InitProperties on a fresh instance that replaces this one: no variables, no Exp.
  void PlaceNewInstance();
  // ReadProperties from store on a fresh instance that replaces this one.
  void LoadInstance(const PropertyStore& store);
  // What WriteProperties writes.
  PropertyStore SaveInstance();
  // Resize: the size the control set itself to.
  ControlSize Resize(ControlSize requested);
  // The box that ShowAbout shows.
  MessageBoxText About();

  // The names a text uses, without evaluating it (Evaluator::Names).
  FormulaNames Names(std::string_view expression) const;
  // The instance's named formulas, made when first asked for; a new or loaded instance
  // starts with none.
  FormulaSet& Formulas();
  bool HasFormulas() const noexcept { return formulas_ != nullptr && formulas_->size() != 0; }
  // The flag every formula set of this calculator reads between formulas (not owned).
  void SetFormulaCancelFlag(const CancelFlag* cancel);

 private:
  // One box as the site recorded it.
  class RecordedBox {
   public:
    void Record(std::u16string_view caption, std::u16string_view text);
    MessageBoxText box;
    bool shown = false;

   private:
    // The UTF-16 texts behind box: an error box mostly repeats the one before (one
    // caption, ten messages), and an unchanged text is not converted again.
    std::u16string caption16_;
    std::u16string text16_;
  };

  // The host's side of the placed control.
  class Site final : public control::HostSite {
   public:
    control::Status NotifyPropertyChanged(std::u16string_view name);
    control::Status SetExtent(control::TwipsSize size);
    control::Status ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                                   control::MessageBoxStyle style);

    // Where the boxes of the call under way go; nullptr keeps them nowhere.
    RecordedBox* record_into = nullptr;
    control::TwipsSize extent{0, 0};  // the control's size as the host last knows it
  };

  // The member ids this host uses, found by name.
  struct MemberIds {
    control::MemberId clear_var_list = 0;
    control::MemberId get_variable_value = 0;
    control::MemberId get_expression_value = 0;
    control::MemberId show_about = 0;
    control::MemberId error_show_enabled = 0;
    control::MemberId numerical_result = 0;
    control::MemberId vars_list = 0;
    control::MemberId error_captured = 0;
    control::MemberId error_number = 0;
    control::MemberId error_window_caption = 0;
  };
  static MemberIds LookUpMemberIds(const control::Dispatch& dispatch);

  // Invokes a member through the dispatch interface; throws CallFailed for a failed status.
  control::Variant Invoke(control::MemberId id, control::InvokeKind kind,
                          std::span<control::Argument> arguments = {}) const;
  control::Variant Get(control::MemberId id) const;
  void Put(control::MemberId id, control::Variant value);
  class BoxScope;

  // Converts expression into Exp; a malformed text leaves Exp as it was and gives the
  // offset of its first malformed sequence.
  std::optional<std::size_t> TakeExpression(std::string_view expression);
  // Starts over with control as the instance: no Exp and no error box yet.
  void Replace(std::unique_ptr<control::VandrelCalc> control);

  Site site_;  // outlives control_, which points at it
  std::unique_ptr<control::VandrelCalc> control_;
  MemberIds ids_;
  // Exp, always a text, passed by reference to GetExpressionValue.
  control::Variant exp_ = control::Variant::Text({});
  // The next expression while it is converted: Exp stays as it was if the text is not UTF-8.
  std::u16string next_exp_;
  RecordedBox error_box_;
  RecordedBox about_box_;
  std::map<std::uint64_t, PreparedExpression> prepared_;
  std::uint64_t last_prepared_id_ = 0;
  std::unique_ptr<FormulaSet> formulas_;  // over control_'s instance, which outlives it
  const CancelFlag* formula_cancel_ = nullptr;
  bool extra_functions_ = false;
  bool strict_names_ = false;
  bool answer_offered_ = false;
  double answer_ = 0;
};

}  // namespace vandrelcalc::cli
