/// @file error_display.hpp
/// @brief Where an evaluation's first error is shown, and the caption it is shown with.
#pragma once

#include <string_view>

#include "vandrelcalc/export.hpp"

namespace vandrelcalc {

/// The caption of the error box of a new instance.
inline constexpr std::u16string_view DEFAULT_ERROR_CAPTION = u"[岚舟表达式求值控件]发现错误：(";

/// Where the first error of an evaluation is shown while ErrorShowEnabled is true.
/// The call blocks the evaluation until it returns, like a modal box would.
class VANDRELCALC_API ErrorDisplay {
 public:
  /// Hosts derive from this class; the evaluator never deletes a display.
  virtual ~ErrorDisplay();
  /// caption is ErrorWindowCaption; text is "错误号：N" CR LF "错误信息：message".
  virtual void ShowError(std::u16string_view caption, std::u16string_view text) = 0;
};

}  // namespace vandrelcalc
