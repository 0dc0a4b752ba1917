// EvaluatorCalculator: UTF-8 in and out around the evaluator's UTF-16 members.
#include "cli/evaluator_calculator.hpp"

#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {

namespace {

// Compares against converted_from, the UTF-16 that utf8 was last made from, so the same two
// strings must be passed together each time. Both start empty, which makes an empty first text
// return early with utf8 already right.
void ConvertIfChanged(std::u16string_view text, std::u16string& converted_from, std::string& utf8) {
  if (text == converted_from) return;
  converted_from.assign(text);
  utf8 = Utf16ToUtf8(text);
}

}  // namespace

void EvaluatorCalculator::RecordingDisplay::ShowError(std::u16string_view caption,
                                                    std::u16string_view text) {
  ConvertIfChanged(caption, caption16_, box.caption);
  ConvertIfChanged(text, text16_, box.text);
  // Set last, so LastErrorBox offers the box only once both texts are in place.
  shown = true;
}

// The evaluator is given the address of this object's own display_, which is why the object must
// not be copied.
EvaluatorCalculator::EvaluatorCalculator() { evaluator_.SetErrorDisplay(&display_); }

std::string EvaluatorCalculator::Evaluate(std::string_view expression) {
  // Only the flag is reset; the box keeps its texts because ConvertIfChanged relies on them for
  // the next error.
  display_.shown = false;
  exp_.clear();  // a text that does not convert leaves no stale Exp behind
  exp_ = Utf8ToUtf16(expression);
  return Utf16ToUtf8(evaluator_.GetExpressionValue(exp_));
}

std::string EvaluatorCalculator::Exp() const { return Utf16ToUtf8(exp_); }

// The pointer leads into display_: the next Evaluate may overwrite the texts behind it, so a
// caller that needs them longer must copy them.
const MessageBoxText* EvaluatorCalculator::LastErrorBox() const {
  return display_.shown ? &display_.box : nullptr;
}

double EvaluatorCalculator::NumericalResult() const { return evaluator_.NumericalResult(); }
bool EvaluatorCalculator::ErrorCaptured() const { return evaluator_.ErrorCaptured(); }
int EvaluatorCalculator::ErrorNumber() const { return evaluator_.ErrorNumber(); }
std::string EvaluatorCalculator::VarsList() const { return evaluator_.VarsListUtf8(); }

std::string EvaluatorCalculator::GetVariableValue(std::string_view name) {
  return evaluator_.GetVariableValue(name);
}

void EvaluatorCalculator::ClearVarList() { evaluator_.ClearVarList(); }

bool EvaluatorCalculator::ErrorShowEnabled() const { return evaluator_.ErrorShowEnabled(); }
void EvaluatorCalculator::SetErrorShowEnabled(bool enabled) {
  evaluator_.SetErrorShowEnabled(enabled);
}

std::string EvaluatorCalculator::ErrorWindowCaption() const {
  return Utf16ToUtf8(evaluator_.ErrorWindowCaption());
}
void EvaluatorCalculator::SetErrorWindowCaption(std::string_view caption) {
  evaluator_.SetErrorWindowCaption(caption);
}

// From here on the answers are fixed and arguments are ignored: a store passed to LoadInstance
// changes no setting of evaluator_.
bool EvaluatorCalculator::PlaceNewInstance() { return false; }
bool EvaluatorCalculator::LoadInstance(const PropertyStore&) { return false; }
std::optional<PropertyStore> EvaluatorCalculator::SaveInstance() { return std::nullopt; }
std::optional<ControlSize> EvaluatorCalculator::Resize(ControlSize) { return std::nullopt; }
std::optional<MessageBoxText> EvaluatorCalculator::About() { return std::nullopt; }

}  // namespace vandrelcalc::cli
