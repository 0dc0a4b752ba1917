// Calculator: the Calculator members as dispatch calls on the hosted control, UTF-8
// on this side of the interface, automation values on the other.
#include "cli/calculator.hpp"

#include <array>
#include <utility>

#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/extras.hpp"
#include "vandrelcalc/number_text.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

using control::Argument;
using control::InvokeKind;
using control::Status;
using control::StatusCode;
using control::Variant;
using control::VariantKind;

// Overflow is the one code that keeps its own kind. The name of the code stands in when the status
// has no description, so the exception still tells what failed.
[[noreturn]] void ThrowFailed(const Status& status) {
  const FailureKind kind =
      status.code() == StatusCode::Overflow ? FailureKind::Overflow : FailureKind::InvalidArgument;
  throw CallFailed(kind, status.description().empty()
                             ? std::string{control::StatusCodeName(status.code())}
                             : status.description());
}

// Turns a failed status into an exception, so the statements after a Check run only when the call
// succeeded.
void Check(const Status& status) {
  if (!status.ok()) ThrowFailed(status);
}

// A result of a kind this host does not expect: the control broke its own contract.
[[noreturn]] void ThrowUnexpected(std::string_view member, const Variant& value,
                                  std::string_view expected) {
  throw CallFailed(FailureKind::InvalidArgument,
                   std::string{member} + " gave " +
                       std::string{control::VariantKindName(value.kind())} + ", not " +
                       std::string{expected});
}

// The reference points into value, so the caller must keep the Variant alive while it uses the
// text. TextOf converts within the same expression, which is why it can be given a temporary.
const std::u16string& Utf16TextOf(const Variant& value, std::string_view member) {
  if (value.kind() != VariantKind::Text) ThrowUnexpected(member, value, "Text");
  return value.text();
}

std::string TextOf(const Variant& value, std::string_view member) {
  return Utf16ToUtf8(Utf16TextOf(value, member));
}

// Compared with VARIANT_FALSE rather than with true: automation writes true as -1, and every value
// other than false counts as true here.
bool BooleanOf(const Variant& value, std::string_view member) {
  if (value.kind() != VariantKind::Boolean) ThrowUnexpected(member, value, "Boolean");
  return value.boolean() != control::VARIANT_FALSE;
}

control::InMemoryPropertyStore ToControlStore(const PropertyStore& store) {
  control::InMemoryPropertyStore::Entries entries;
  for (const auto& [name, value] : store) {
    Variant converted;
    if (const bool* flag = std::get_if<bool>(&value)) {
      converted = Variant::Boolean(*flag);
    } else if (const double* number = std::get_if<double>(&value)) {
      converted = Variant::Double(*number);
    } else {
      converted = Variant::Text(Utf8ToUtf16(std::get<std::string>(value)));
    }
    // The host's store is a plain list and may hold a name twice. The later entry then replaces
    // the earlier one.
    entries.insert_or_assign(Utf8ToUtf16(name), std::move(converted));
  }
  return control::InMemoryPropertyStore{std::move(entries)};
}

// The host's store has one kind of number, so an Int16 is widened to a double. Saved and loaded
// again, it reaches the control as a Double, since ToControlStore makes no Int16.
PropertyValue FromVariant(const std::u16string& name, const Variant& value) {
  switch (value.kind()) {
    case VariantKind::Boolean:
      return value.boolean() != control::VARIANT_FALSE;
    case VariantKind::Int16:
      return static_cast<double>(value.int16());
    case VariantKind::Double:
      return value.real();
    case VariantKind::Text:
      return Utf16ToUtf8(value.text());
    case VariantKind::Empty:
      break;
  }
  throw CallFailed(FailureKind::InvalidArgument, "WriteProperties wrote an empty value under " +
                                                     Utf16ToUtf8(name) +
                                                     ", which this host's store cannot keep");
}

std::unique_ptr<control::VandrelCalc> LoadControl(control::HostSite& site,
                                                  const PropertyStore& store) {
  // The converted store lives only until Load returns, so the control has to take what it needs
  // during that call.
  control::InMemoryPropertyStore converted = ToControlStore(store);
  return control::VandrelCalc::Load(site, converted);
}

}  // namespace

void Calculator::RecordedBox::Record(std::u16string_view caption, std::u16string_view text) {
  // Each text is compared on its own: a second error with the same caption and a new message
  // converts only the message. The UTF-16 copy and the UTF-8 text must change together, or a later
  // comparison would keep an outdated text.
  if (caption != caption16_) {
    caption16_.assign(caption);
    box.caption = Utf16ToUtf8(caption);
  }
  if (text != text16_) {
    text16_.assign(text);
    box.text = Utf16ToUtf8(text);
  }
  shown = true;
}

// The host has no property browser to refresh and no layout to redo.
Status Calculator::Site::NotifyPropertyChanged(std::u16string_view) { return Status{}; }

// Keeps the size that the control asks for. Resize reads it back from extent after the call.
Status Calculator::Site::SetExtent(control::TwipsSize size) {
  extent = size;
  return Status{};
}

// A box on a terminal has neither icon nor buttons: the caption and the text are all
// there is to keep. The user "closes" it by reading on.
Status Calculator::Site::ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                                        control::MessageBoxStyle) {
  // Outside a BoxScope there is no record, and the box is dropped while the control is still told
  // that it was shown.
  if (record_into != nullptr) record_into->Record(caption, text);
  return Status{};
}

// Sends the boxes shown during one call to record, which starts the call with none.
class Calculator::BoxScope {
 public:
  BoxScope(Site& site, RecordedBox& record) : site_(site) {
    record.shown = false;
    site_.record_into = &record;
  }
  // Sets nullptr instead of the record that was there before, so scopes must not be nested: after
  // an inner one, the outer call's boxes would be lost. As a destructor it also runs when the call
  // throws, so no later box lands in this record.
  ~BoxScope() { site_.record_into = nullptr; }
  BoxScope(const BoxScope&) = delete;
  BoxScope& operator=(const BoxScope&) = delete;

 private:
  Site& site_;
};

// The initializers rely on the order of the members: site_ is declared before control_, which is
// created on it, and control_ before ids_, which are looked up through it.
Calculator::Calculator()
    : control_(control::VandrelCalc::CreateNew(site_)),
      ids_(LookUpMemberIds(control::Dispatch{*control_})) {}

Calculator::Calculator(const PropertyStore& store)
    : control_(LoadControl(site_, store)), ids_(LookUpMemberIds(control::Dispatch{*control_})) {}

Calculator::~Calculator() = default;

Calculator::MemberIds Calculator::LookUpMemberIds(const control::Dispatch& dispatch) {
  struct Entry {
    std::u16string_view name;
    control::MemberId MemberIds::*id;
  };
  // Pairs each member name with the field that receives its id. A new member needs a field in
  // MemberIds and an entry here; without the entry its id would stay 0.
  static constexpr std::array ENTRIES = {
      Entry{u"ClearVarList", &MemberIds::clear_var_list},
      Entry{u"GetVariableValue", &MemberIds::get_variable_value},
      Entry{u"GetExpressionValue", &MemberIds::get_expression_value},
      Entry{u"ShowAbout", &MemberIds::show_about},
      Entry{u"ErrorShowEnabled", &MemberIds::error_show_enabled},
      Entry{u"NumericalResult", &MemberIds::numerical_result},
      Entry{u"VarsList", &MemberIds::vars_list},
      Entry{u"ErrorCaptured", &MemberIds::error_captured},
      Entry{u"ErrorNumber", &MemberIds::error_number},
      Entry{u"ErrorWindowCaption", &MemberIds::error_window_caption},
  };
  MemberIds ids;
  // A name that the control does not know throws here, so a Calculator is not constructed with
  // some of its ids unset.
  for (const Entry& entry : ENTRIES) Check(dispatch.GetIdOfName(entry.name, ids.*entry.id));
  return ids;
}

// The way to the control for gets, puts and method calls alike. It is const although a call can
// change the control, because constness does not pass through the unique_ptr. The arguments are a
// mutable span, so one passed by reference can be written back.
Variant Calculator::Invoke(control::MemberId id, InvokeKind kind,
                           std::span<Argument> arguments) const {
  Variant result;
  Check(control::Dispatch{*control_}.Invoke(id, kind, arguments, &result));
  return result;
}

Variant Calculator::Get(control::MemberId id) const { return Invoke(id, InvokeKind::PropertyGet); }

void Calculator::Put(control::MemberId id, Variant value) {
  std::array<Argument, 1> arguments{Argument{std::move(value)}};
  Invoke(id, InvokeKind::PropertyPut, arguments);
}

namespace {

constexpr std::string_view ANSWER_NAME = "ans";
// The result texts that are no number: an error's, and a comment line's.
constexpr std::string_view ERROR_RESULT = "Error";
// KeepAnswer compares whole result texts with these two, so they must match the control's texts
// exactly, or ans would be updated after a line that gave no number.
constexpr std::string_view NOTE_LINE_RESULT = "VandrelCalc Note Line";

}  // namespace

// Takes an instance that is already built, so when creating or loading one throws, this is not
// reached and the old instance stays in use. Prepared expressions and formulas are dropped before
// control_ is assigned, because they refer to the engine that the assignment destroys.
// last_prepared_id_ runs on, so an id from the old instance does not come to mean something else
// in the new one.
void Calculator::Replace(std::unique_ptr<control::VandrelCalc> control) {
  prepared_.clear();  // bound to the instance that ends here
  formulas_.reset();
  control_ = std::move(control);
  exp_.text().clear();
  error_box_.shown = false;
  // The host's choice, not the instance's: a fresh instance has no variable in the way.
  if (extra_functions_) vandrelcalc::SetExtraFunctions(control_->Engine(), true);
  // The engine's settings end with the old instance, so the flags kept in this class are applied
  // again. A new setting that should survive a replacement needs its own line here.
  if (strict_names_) control_->Engine().SetStrictNames(true);
  // A new instance starts as a new run does: ans is 0 there, if it is offered.
  answer_ = 0;
  if (answer_offered_) control_->Engine().DefineChangingConstant(ANSWER_NAME, answer_);
}

// Converts into a spare buffer and swaps only on success, which is what leaves Exp untouched by
// malformed text. An offset in the result means failure; nullopt means that Exp now holds the
// expression.
std::optional<std::size_t> Calculator::TakeExpression(std::string_view expression) {
  try {
    if (const auto invalid = Utf8ToUtf16(expression, next_exp_)) return invalid;
  } catch (...) {
    // Too large to convert: a malformed text is still told as such, and any other fails
    // without leaving a stale Exp behind.
    if (const auto invalid = FindInvalidUtf8(expression)) return invalid;
    exp_.text().clear();
    throw;
  }
  exp_.text().swap(next_exp_);  // the old Exp's buffer takes the next expression
  return std::nullopt;
}

// The box is cleared before the conversion, so a malformed text does not leave the previous
// evaluation's box to be reported as its own. The recording scope opens only once there is
// something to evaluate.
std::optional<std::size_t> Calculator::EvaluateInto(std::string_view expression,
                                                    std::string& result) {
  error_box_.shown = false;
  if (const auto invalid = TakeExpression(expression)) return invalid;
  const BoxScope boxes(site_, error_box_);
  // Passed by reference so that the control can write the text it leaves back into exp_, where
  // Exp() reads it.
  std::array<Argument, 1> arguments{Argument::ByReference(exp_)};
  const Variant value = Invoke(ids_.get_expression_value, InvokeKind::Method, arguments);
  Utf16ToUtf8(Utf16TextOf(value, "GetExpressionValue"), result);
  return std::nullopt;
}

std::string Calculator::Evaluate(std::string_view expression) {
  std::string result;
  // EvaluateInto keeps the old Exp for malformed text, while this form promises none, hence the
  // clearing before the throw.
  if (const auto invalid = EvaluateInto(expression, result)) {
    exp_.text().clear();  // no stale Exp is left behind
    throw CallFailed(FailureKind::InvalidArgument,
                     "invalid UTF-8 at byte offset " + std::to_string(*invalid));
  }
  return result;
}

void Calculator::SetVariable(std::string_view name, double value) {
  control_->Engine().SetVariable(name, value);
}

void Calculator::SetExtraFunctions(bool defined) {
  // The engine goes first: if it throws, the flag keeps its old value and Replace will not ask a
  // later instance for functions that were refused here.
  vandrelcalc::SetExtraFunctions(control_->Engine(), defined);
  extra_functions_ = defined;
}

void Calculator::SetStrictNames(bool strict) {
  control_->Engine().SetStrictNames(strict);
  strict_names_ = strict;
}

void Calculator::DefineConstant(std::string_view name, double value) {
  control_->Engine().DefineConstant(name, value);
}

void Calculator::OfferAnswer(bool offered) {
  // Asking for the present state does nothing, so the constant is neither defined twice nor
  // removed when absent. answer_ outlives the withdrawal: with ans at 7, turning it off and on
  // again defines it as 7.
  if (offered == answer_offered_) return;
  if (offered) {
    control_->Engine().DefineChangingConstant(ANSWER_NAME, answer_);
  } else {
    control_->Engine().UndefineConstant(ANSWER_NAME);
  }
  answer_offered_ = offered;
}

// The text only decides whether there is a number. The value comes from NumericalResult, so ans
// does not depend on how the result was written out. It must be called before another evaluation
// replaces that property.
void Calculator::KeepAnswer(std::string_view result) {
  if (!answer_offered_ || result.empty() || result == ERROR_RESULT || result == NOTE_LINE_RESULT) {
    return;
  }
  // "Inf" and "-Inf" are kept as NumericalResult has them: the largest value, signed.
  answer_ = NumericalResult();
  control_->Engine().SetConstantValue(ANSWER_NAME, answer_);
}

std::optional<double> Calculator::VariableNumber(std::string_view name) const {
  return control_->Engine().VariableNumber(name);
}

std::vector<std::string> Calculator::VariableNames() const {
  std::vector<std::string> names;
  for (Evaluator::Variable& variable : control_->Engine().Variables()) {
    names.push_back(std::move(variable.name));
  }
  return names;
}

std::string Calculator::CurrentVarsList() const {
  std::string listing;
  for (const Evaluator::Variable& variable : control_->Engine().Variables()) {
    listing += variable.name;
    listing += "\t=\t";
    listing += Utf16ToUtf8(NumberText(variable.value));
    listing += "\r\n";
  }
  return listing;
}

std::vector<std::string> Calculator::HostNames() const {
  const Evaluator& engine = control_->Engine();
  std::vector<std::string> names = engine.HostFunctionNames();
  for (std::string& name : engine.HostConstantNames()) names.push_back(std::move(name));
  return names;
}

PreparedExpression Calculator::Prepare(std::string_view expression) {
  PreparedExpression prepared = control_->Engine().Prepare(expression);
  // Checked before the expression is handed out, so a text that can only fail is reported at
  // preparation and gets no id.
  prepared.ThrowIfEveryRunFails();
  return prepared;
}

std::uint64_t Calculator::Keep(PreparedExpression prepared) {
  // Incremented before use, so the first id is 1 and 0 is never given. Release does not lower the
  // counter, so a released id is not reused.
  const std::uint64_t id = ++last_prepared_id_;
  prepared_.emplace(id, std::move(prepared));
  return id;
}

// An unknown id returns before anything is touched, so the last Exp and error box remain. The run
// goes to the engine and not through dispatch, so Exp and the box record, which EvaluateInto sets
// up for its own call, are set up here by hand.
bool Calculator::RunPrepared(std::uint64_t id, std::string& result) {
  const auto found = prepared_.find(id);
  if (found == prepared_.end()) return false;
  error_box_.shown = false;
  // Assigned before the evaluation, so Exp already belongs to this expression if the run throws.
  exp_.text().assign(found->second.Exp());  // Exp as the evaluation leaves it
  const BoxScope boxes(site_, error_box_);
  result = found->second.EvaluateUtf8();
  return true;
}

PreparedExpression Calculator::Prepare(std::string_view expression,
                                       std::span<const std::string_view> inputs) {
  PreparedExpression prepared = control_->Engine().Prepare(expression, inputs);
  prepared.ThrowIfEveryRunFails();
  return prepared;
}

bool Calculator::RunPrepared(std::uint64_t id, std::span<const double> values,
                             std::string& result) {
  const auto found = prepared_.find(id);
  if (found == prepared_.end()) return false;
  const std::vector<std::string> inputs = found->second.Inputs();
  // Compared before the first variable is set. One value for the inputs a and b throws "run was
  // given 1 values for 2 inputs" and leaves both variables as they were.
  if (values.size() != inputs.size()) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "run was given " + std::to_string(values.size()) + " values for " +
                         std::to_string(inputs.size()) + " inputs");
  }
  // The inputs are ordinary variables of the instance: they keep these values after the run, and
  // other expressions see them.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    control_->Engine().SetVariable(inputs[i], values[i]);
  }
  return RunPrepared(id, result);
}

// True only when the id was still kept, so releasing it a second time gives false.
bool Calculator::Release(std::uint64_t id) { return prepared_.erase(id) == 1; }

BoundVariable Calculator::Bind(std::string_view name) { return control_->Engine().Bind(name); }

std::string Calculator::Exp() const { return Utf16ToUtf8(exp_.text()); }

Diagnostic Calculator::LastDiagnostic() const {
  Diagnostic diagnostic = control_->Engine().LastDiagnostic();
  // The calculator offers the opt-in common functions as --extras: its hints say so.
  for (DiagnosticError& error : diagnostic.errors) {
    // Works on this function's own copy of the diagnostic, and replaces the first mention in each
    // hint. A hint without one is left as it is.
    const std::size_t at = error.hint.find(EXTRAS_IN_HINTS);
    if (at != std::u16string::npos) error.hint.replace(at, EXTRAS_IN_HINTS.size(), u"--extras");
  }
  return diagnostic;
}

// Points at the record itself, not at a copy: the next evaluation may overwrite the texts, so a
// caller that needs them longer must copy them.
const MessageBoxText* Calculator::LastErrorBox() const {
  return error_box_.shown ? &error_box_.box : nullptr;
}

double Calculator::NumericalResult() const {
  const Variant value = Get(ids_.numerical_result);
  // The kind must match exactly and nothing is converted: even an Int16 would be refused.
  if (value.kind() != VariantKind::Double) ThrowUnexpected("NumericalResult", value, "Double");
  return value.real();
}

bool Calculator::ErrorCaptured() const {
  return BooleanOf(Get(ids_.error_captured), "ErrorCaptured");
}

int Calculator::ErrorNumber() const {
  const Variant value = Get(ids_.error_number);
  if (value.kind() != VariantKind::Int16) ThrowUnexpected("ErrorNumber", value, "Int16");
  return value.int16();
}

std::string Calculator::VarsList() const { return TextOf(Get(ids_.vars_list), "VarsList"); }

std::string Calculator::GetVariableValue(std::string_view name) {
  // The name goes by value, unlike Exp, because nothing written back to it is needed.
  std::array<Argument, 1> arguments{Argument{Variant::Text(Utf8ToUtf16(name))}};
  return TextOf(Invoke(ids_.get_variable_value, InvokeKind::Method, arguments), "GetVariableValue");
}

void Calculator::ClearVarList() { Invoke(ids_.clear_var_list, InvokeKind::Method); }

bool Calculator::ErrorShowEnabled() const {
  return BooleanOf(Get(ids_.error_show_enabled), "ErrorShowEnabled");
}

void Calculator::SetErrorShowEnabled(bool enabled) {
  Put(ids_.error_show_enabled, Variant::Boolean(enabled));
}

std::string Calculator::ErrorWindowCaption() const {
  return TextOf(Get(ids_.error_window_caption), "ErrorWindowCaption");
}

void Calculator::SetErrorWindowCaption(std::string_view caption) {
  Put(ids_.error_window_caption, Variant::Text(Utf8ToUtf16(caption)));
}

// The new instance is created while the old one still exists, and both use the same site_. The old
// one ends inside Replace.
void Calculator::PlaceNewInstance() { Replace(control::VandrelCalc::CreateNew(site_)); }

void Calculator::LoadInstance(const PropertyStore& store) { Replace(LoadControl(site_, store)); }

// The control writes into a temporary store, which is then converted entry by entry. A failed
// write, or a value that FromVariant refuses, throws before anything is returned.
PropertyStore Calculator::SaveInstance() {
  control::InMemoryPropertyStore store;
  Check(control_->WriteProperties(store));
  PropertyStore saved;
  saved.reserve(store.entries().size());
  for (const auto& [name, value] : store.entries()) {
    saved.emplace_back(Utf16ToUtf8(name), FromVariant(name, value));
  }
  return saved;
}

ControlSize Calculator::Resize(ControlSize requested) {
  // The request is the starting value. If the control answers 3000 by 3000 with SetExtent of 480
  // by 480, the result is 480 by 480; if it sets no size, the request comes back unchanged.
  site_.extent = {requested.width, requested.height};  // the host has resized the control
  Check(control_->Resize());
  return ControlSize{site_.extent.width, site_.extent.height};
}

MessageBoxText Calculator::About() {
  // Recorded apart from error_box_, so showing the about box does not change what LastErrorBox
  // gives.
  const BoxScope boxes(site_, about_box_);
  Invoke(ids_.show_about, InvokeKind::Method);
  // A successful call alone does not prove that a box came. The scope cleared shown, so a box left
  // from an earlier About is not returned as this one's.
  if (!about_box_.shown) {
    throw CallFailed(FailureKind::InvalidArgument, "ShowAbout showed no box");
  }
  return about_box_.box;
}

FormulaSet& Calculator::Formulas() {
  if (formulas_ == nullptr) {
    // Bound to the engine of the present instance, so Replace must drop the set, and a reference
    // returned here ends with it.
    formulas_ = std::make_unique<FormulaSet>(control_->Engine());
    formulas_->SetCancelFlag(formula_cancel_);
  }
  return *formulas_;
}

void Calculator::SetFormulaCancelFlag(const CancelFlag* cancel) {
  // Remembered even when no set exists yet: Formulas hands it to the set it makes, also after a
  // replacement. The flag is only pointed at, so it must outlive its use or be reset with nullptr.
  formula_cancel_ = cancel;
  if (formulas_ != nullptr) formulas_->SetCancelFlag(cancel);
}

FormulaNames Calculator::Names(std::string_view expression) const {
  return control_->Engine().Names(expression);
}

}  // namespace vandrelcalc::cli
