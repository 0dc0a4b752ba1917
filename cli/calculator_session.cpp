// CalculatorSession: UTF-8 in and out around the evaluator's UTF-16 members.
#include "cli/calculator_session.hpp"

#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {

namespace {

// Runs expressions for the command-line host, which speaks UTF-8, on an evaluator whose
// expression, result and caption are UTF-16. Evaluate lowers the shown flag, converts the input
// into exp_ and calls the evaluator. Errors come back through display_, registered in the
// constructor, which keeps the latest box for LastErrorBox. Exp and LastErrorBox therefore
// describe the most recent Evaluate call.
void ConvertIfChanged(std::u16string_view text, std::u16string& converted_from, std::string& utf8) {
  if (text == converted_from) return;
  converted_from.assign(text);
  utf8 = Utf16ToUtf8(text);
}

}  // namespace

void CalculatorSession::RecordingDisplay::ShowError(std::u16string_view caption,
                                                    std::u16string_view text) {
  ConvertIfChanged(caption, caption16_, box.caption);
  ConvertIfChanged(text, text16_, box.text);
  shown = true;
}

// Registered before any evaluation can run. The evaluator is given the address of a member, so
// display_ must stay where it is while the evaluator uses it.
CalculatorSession::CalculatorSession() { evaluator_.SetErrorDisplay(&display_); }

std::string CalculatorSession::Evaluate(std::string_view expression) {
  // Only the flag is reset: the old texts stay in the box so that ConvertIfChanged can reuse them.
  display_.shown = false;
  exp_.clear();  // a text that does not convert leaves no stale Exp behind
  exp_ = Utf8ToUtf16(expression);
  return Utf16ToUtf8(evaluator_.GetExpressionValue(exp_));
}

std::string CalculatorSession::Exp() const { return Utf16ToUtf8(exp_); }

const MessageBoxText* CalculatorSession::LastErrorBox() const {
  // Points into display_, so a later error overwrites the texts behind it; copy the box to keep
  // it.
  return display_.shown ? &display_.box : nullptr;
}

double CalculatorSession::NumericalResult() const { return evaluator_.NumericalResult(); }
bool CalculatorSession::ErrorCaptured() const { return evaluator_.ErrorCaptured(); }
int CalculatorSession::ErrorNumber() const { return evaluator_.ErrorNumber(); }
std::string CalculatorSession::VarsList() const { return evaluator_.VarsListUtf8(); }

std::string CalculatorSession::GetVariableValue(std::string_view name) {
  return evaluator_.GetVariableValue(name);
}

void CalculatorSession::ClearVarList() { evaluator_.ClearVarList(); }

bool CalculatorSession::ErrorShowEnabled() const { return evaluator_.ErrorShowEnabled(); }
void CalculatorSession::SetErrorShowEnabled(bool enabled) {
  evaluator_.SetErrorShowEnabled(enabled);
}

std::string CalculatorSession::ErrorWindowCaption() const {
  return Utf16ToUtf8(evaluator_.ErrorWindowCaption());
}
void CalculatorSession::SetErrorWindowCaption(std::string_view caption) {
  evaluator_.SetErrorWindowCaption(caption);
}

// These five leave the evaluator untouched; false or nullopt tells the caller that nothing was
// done.
bool CalculatorSession::PlaceNewInstance() { return false; }
bool CalculatorSession::LoadInstance(const PropertyStore&) { return false; }
std::optional<PropertyStore> CalculatorSession::SaveInstance() { return std::nullopt; }
std::optional<ControlSize> CalculatorSession::Resize(ControlSize) { return std::nullopt; }
std::optional<MessageBoxText> CalculatorSession::About() { return std::nullopt; }

}  // namespace vandrelcalc::cli
