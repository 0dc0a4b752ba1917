// ReportError: the one funnel through which every stage records an error.
#include "engine/errors.hpp"

#include <string>

#include "engine/evaluator_state.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {

std::u16string ErrorBoxText(ErrorCode n) {
  std::u16string text{ERROR_NUMBER_PREFIX};
  text += static_cast<char16_t>(u'0' + n);
  text += u"\r\n";
  text += ERROR_MESSAGE_PREFIX;
  text += ERROR_MESSAGES[static_cast<std::size_t>(n)];
  return text;
}

void ReportError(EvaluatorState& state, ErrorCode n) {
  if (!state.ErrorCaptured) {
    // The box is modal: the evaluation waits for it. Only the first error is shown.
    if (state.ErrorShowEnabled && state.Display != nullptr) {
      state.Display->ShowError(state.ErrorWindowCaption, ErrorBoxText(n));
    }
    state.ErrorCaptured = true;
  }
  state.ErrorNumber = n;
}

}  // namespace vandrelcalc
