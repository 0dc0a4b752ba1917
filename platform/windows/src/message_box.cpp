/*
 * Shows a modal message box through a function pointer held in one atomic, which an exported
 * setter can swap while the process runs. A style is turned into MB_ flags, both texts are
 * widened, and a zero answer from the function becomes a Failed status.
 */
#include "message_box.hpp"

#include <atomic>
#include <string>

#include "com_text.hpp"
#include "vandrelcalc_windows.h"

namespace vandrelcalc::windows {

namespace {

std::atomic<VandrelCalcMessageBoxFunction> message_box_function{&MessageBoxW};

UINT BoxType(control::MessageBoxStyle style) noexcept {
  UINT type = 0;
  switch (style.icon) {
    case control::MessageBoxIcon::Information:
      type |= MB_ICONINFORMATION;
      break;
  }
  switch (style.buttons) {
    case control::MessageBoxButtons::Ok:
      type |= MB_OK;
      break;
  }
  return type;
}

}  // namespace

control::Status ShowModalBox(HWND owner, std::u16string_view caption, std::u16string_view text,
                             control::MessageBoxStyle style) {
  const std::wstring shown_caption = WideOf(caption);
  const std::wstring shown_text = WideOf(text);
  const UINT type = BoxType(style) | (owner == nullptr ? MB_TASKMODAL : 0);
  // Loaded once, so a hook swapped in meanwhile takes effect from the next box on.
  const VandrelCalcMessageBoxFunction show = message_box_function.load();
  if (show(owner, shown_text.c_str(), shown_caption.c_str(), type) == 0) {
    return control::Status{
        control::StatusCode::Failed,
        "the message box could not be shown (error " + std::to_string(GetLastError()) + ")"};
  }
  return control::Status{};
}

}  // namespace vandrelcalc::windows

extern "C" VandrelCalcMessageBoxFunction WINAPI
VandrelCalcSetMessageBoxHook(VandrelCalcMessageBoxFunction hook) {
  // A null hook puts MessageBoxW back, and the function replaced is returned so that a caller can
  // restore it.
  return vandrelcalc::windows::message_box_function.exchange(hook != nullptr ? hook : &MessageBoxW);
}
