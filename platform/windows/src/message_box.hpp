// The control's modal boxes, shown through a replaceable function (MessageBoxW by default).
#pragma once

#include <windows.h>

#include <string_view>

#include "vandrelcalc/control/host.hpp"

namespace vandrelcalc::windows {

/// Shows a modal box over owner (null: modal to the calling thread's windows) in style and
/// returns when it has been closed. Fails when the box could not be shown.
control::Status ShowModalBox(HWND owner, std::u16string_view caption, std::u16string_view text,
                             control::MessageBoxStyle style);

}  // namespace vandrelcalc::windows
