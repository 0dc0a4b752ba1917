// ReportError: the one funnel through which every stage records an error.
#include "base/errors.hpp"

#include <string>

namespace vandrelcalc {

std::u16string ErrorBoxText(ErrorCode n) {
  static_assert(ERROR_COUNT <= 10, "the box writes the number as one digit");
  std::u16string text{ERROR_NUMBER_PREFIX};
  text += static_cast<char16_t>(u'0' + n);
  text += u"\r\n";
  text += ERROR_MESSAGE_PREFIX;
  text += ERROR_TEXTS[static_cast<std::size_t>(n)].message;
  return text;
}

void ReportError(ErrorSink& sink, ErrorCode n, ErrorSite site) {
  if (!sink.ErrorCaptured) {
    sink.Reports.clear();
    // The box is modal: the evaluation waits for it. Only the first error is shown.
    const ErrorSettings& settings = sink.Settings;
    if (settings.ErrorShowEnabled && settings.Display != nullptr) {
      settings.Display->ShowError(settings.ErrorWindowCaption, ErrorBoxText(n));
    }
    sink.ErrorCaptured = true;
  }
  sink.Reports.push_back({n, site});
  sink.ErrorNumber = n;
}

void ReportError(ErrorSink& sink, ErrorCode n) {
  ReportError(sink, n, {ErrorSite::Kind::CanonicalName, {sink.FunctionSite, sink.FunctionSite}});
}

}  // namespace vandrelcalc
