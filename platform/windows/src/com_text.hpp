// Texts and statuses across the COM boundary: BSTR and wide strings to and from the control's
// UTF-16 texts, and a control Status turned into an HRESULT with its IErrorInfo.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

#include "vandrelcalc/control/status.hpp"

namespace vandrelcalc::windows {

// On Windows wchar_t is a UTF-16 code unit, so the control's texts cross without conversion.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

/// The text of a BSTR; a null BSTR is the empty text, as automation defines it.
inline std::u16string_view TextOf(BSTR text) noexcept {
  return {reinterpret_cast<const char16_t*>(text), SysStringLen(text)};
}

/// The text of a null-terminated wide string (nullptr is the empty text).
inline std::u16string_view TextOf(const wchar_t* text) noexcept {
  return text == nullptr ? std::u16string_view{}
                         : std::u16string_view{reinterpret_cast<const char16_t*>(text)};
}

/// A wide string holding text, for the platform's functions that want one.
inline std::wstring WideOf(std::u16string_view text) {
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

/// A new BSTR holding text; nullptr when there is no memory for it.
BSTR AllocateBstr(std::u16string_view text) noexcept;

/// Replaces *target (freeing the BSTR it held) by a copy of text. False when out of memory;
/// *target is then unchanged.
bool ReplaceBstr(BSTR* target, std::u16string_view text) noexcept;

/// The HRESULT for a failure of this kind (S_OK for Success).
HRESULT HResultOf(control::StatusCode code) noexcept;

/// "0x80004005" and the like, for descriptions.
std::string HResultText(HRESULT result);

/// Ends a call of member: S_OK for a success; for a failure, an IErrorInfo for this thread
/// whose description names the member and says what failed, and the failure's HRESULT.
HRESULT CompleteCall(const control::Status& status, std::u16string_view member) noexcept;

/// Ends a call with failure, with an IErrorInfo for this thread that carries description.
HRESULT FailCall(HRESULT failure, std::u16string_view description) noexcept;

}  // namespace vandrelcalc::windows
