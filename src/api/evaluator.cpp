// The public Evaluator: one EvaluatorState behind the C++ API.
#include "vandrelcalc/evaluator.hpp"

#include "api/entry.hpp"
#include "base/ascii.hpp"
#include "api/evaluator_state.hpp"
#include "base/number_text.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {

CallFailed::CallFailed(FailureKind kind, const std::string& what)
    : std::runtime_error(what), kind_(kind) {}

ErrorDisplay::~ErrorDisplay() = default;

Evaluator::Evaluator() : state_(std::make_unique<EvaluatorState>()) {}
Evaluator::~Evaluator() = default;
Evaluator::Evaluator(Evaluator&&) noexcept = default;
Evaluator& Evaluator::operator=(Evaluator&&) noexcept = default;

std::u16string Evaluator::GetExpressionValue(std::u16string& Exp) {
  return vandrelcalc::GetExpressionValue(*state_, Exp);
}

std::string Evaluator::GetExpressionValue(std::string& exp) {
  std::u16string text = Utf8ToUtf16(exp);
  try {
    const std::u16string result = GetExpressionValue(text);
    exp = Utf16ToUtf8(text);
    return Utf16ToUtf8(result);
  } catch (const CallFailed&) {
    exp = Utf16ToUtf8(text);  // the text as far as the call had changed it
    throw;
  }
}

std::string Evaluator::Evaluate(std::string_view expression) {
  std::string exp{expression};
  return GetExpressionValue(exp);
}

void Evaluator::ClearVarList() {
  if (state_->Busy) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "ClearVarList during an evaluation of the same instance");
  }
  state_->Vars.Clear();
}

std::u16string Evaluator::GetVariableValue(std::u16string_view varName) const {
  // Names are stored in lower case, and the language ignores case: so does the lookup.
  const std::int32_t slot = state_->Vars.Find(FoldedName(varName));
  if (slot == 0) return {};
  return NumberText(state_->Vars.ValueAt(slot));
}

std::string Evaluator::GetVariableValue(std::string_view varName) const {
  return Utf16ToUtf8(GetVariableValue(std::u16string_view{Utf8ToUtf16(varName)}));
}

std::u16string Evaluator::VarsList() const { return state_->Vars.Listing(); }
std::string Evaluator::VarsListUtf8() const { return Utf16ToUtf8(state_->Vars.Listing()); }

bool Evaluator::ErrorShowEnabled() const noexcept { return state_->Errors.Settings.ErrorShowEnabled; }
void Evaluator::SetErrorShowEnabled(bool enabled) noexcept { state_->Errors.Settings.ErrorShowEnabled = enabled; }

const std::u16string& Evaluator::ErrorWindowCaption() const noexcept {
  return state_->Errors.Settings.ErrorWindowCaption;
}
void Evaluator::SetErrorWindowCaption(std::u16string caption) {
  state_->Errors.Settings.ErrorWindowCaption = std::move(caption);
}
void Evaluator::SetErrorWindowCaption(std::string_view caption_utf8) {
  state_->Errors.Settings.ErrorWindowCaption = Utf8ToUtf16(caption_utf8);
}

double Evaluator::NumericalResult() const noexcept { return state_->NumericalResult; }
bool Evaluator::ErrorCaptured() const noexcept { return state_->Errors.ErrorCaptured; }
std::int16_t Evaluator::ErrorNumber() const noexcept {
  return state_->Errors.ErrorCaptured ? state_->Errors.ErrorNumber : std::int16_t{-1};
}

void Evaluator::SetErrorDisplay(ErrorDisplay* display) noexcept { state_->Errors.Settings.Display = display; }

}  // namespace vandrelcalc
