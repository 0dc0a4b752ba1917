#include "com_text.hpp"

#include <array>
#include <cstddef>
#include <cstdio>

#include "type_library.hpp"

#include "control/identity.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::windows {

namespace {

using control::StatusCode;

// Indexed by StatusCode: the closest platform code for each kind of failure, so that a
// script sees Overflow as an overflow and a refused conversion as a type mismatch.
constexpr std::array<HRESULT, 11> STATUS_HRESULTS{
    S_OK,                   // Success
    E_FAIL,                 // Failed
    E_OUTOFMEMORY,          // OutOfMemory
    DISP_E_OVERFLOW,        // Overflow
    E_INVALIDARG,           // InvalidArgument
    DISP_E_UNKNOWNNAME,     // UnknownName
    DISP_E_MEMBERNOTFOUND,  // MemberNotFound
    DISP_E_MEMBERNOTFOUND,  // ReadOnlyProperty
    DISP_E_TYPEMISMATCH,    // TypeMismatch
    DISP_E_BADPARAMCOUNT,   // WrongArgumentCount
    E_INVALIDARG,           // KeyNotFound
};
static_assert(STATUS_HRESULTS.size() == static_cast<std::size_t>(StatusCode::KeyNotFound) + 1);

std::u16string Describe(const control::Status& status, std::u16string_view member) {
  std::u16string description{member};
  description += u" failed: ";
  if (status.description().empty()) {
    const std::string_view name = control::StatusCodeName(status.code());
    description.append(name.begin(), name.end());  // ASCII
  } else {
    description += Utf8ToUtf16(status.description());
  }
  return description;
}

}  // namespace

BSTR AllocateBstr(std::u16string_view text) noexcept {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                           static_cast<UINT>(text.size()));
}

bool ReplaceBstr(BSTR* target, std::u16string_view text) noexcept {
  BSTR copy = AllocateBstr(text);
  if (copy == nullptr) return false;
  SysFreeString(*target);
  *target = copy;
  return true;
}

HRESULT HResultOf(control::StatusCode code) noexcept {
  const auto index = static_cast<std::size_t>(code);
  return index < STATUS_HRESULTS.size() ? STATUS_HRESULTS[index] : E_FAIL;
}

std::string HResultText(HRESULT result) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%08lX", static_cast<unsigned long>(result));
  return text.data();
}

HRESULT CompleteCall(const control::Status& status, std::u16string_view member) noexcept {
  if (status.ok()) return S_OK;
  const HRESULT failure = HResultOf(status.code());
  try {
    return FailCall(failure, Describe(status, member));
  } catch (...) {
    // Without memory for the description the caller still gets the failure's code.
    return failure;
  }
}

HRESULT FailCall(HRESULT failure, std::u16string_view description) noexcept {
  ICreateErrorInfo* creator = nullptr;
  if (FAILED(CreateErrorInfo(&creator))) return failure;
  try {
    const std::wstring wide_description = WideOf(description);
    const std::wstring source = WideOf(control::PROG_ID);
    creator->SetDescription(const_cast<LPOLESTR>(wide_description.c_str()));
    creator->SetSource(const_cast<LPOLESTR>(source.c_str()));
    creator->SetGUID(IID__VandrelCalc);
  } catch (...) {
    // Without memory for the description the caller still gets the failure's code.
  }
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  creator->Release();
  return failure;
}

}  // namespace vandrelcalc::windows
