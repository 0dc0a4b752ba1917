// The arguments of one IDispatch::Invoke, made fit for the type library's dispatch.
//
// Script clients pass a variable as a reference to a VARIANT (VT_BYREF | VT_VARIANT), or a
// value where there is no variable. The standard dispatch refuses both for an in-out text
// parameter (BSTR*), which wants VT_BYREF | VT_BSTR. For each in-out text parameter of the
// member invoked this class hands the dispatch a reference to the text inside the caller's
// VARIANT, so the result is written back into the caller's variable; a value gets a
// temporary text whose result is dropped. Every other argument passes unchanged.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <vector>

namespace vandrelcalc::windows {

class DispatchArguments {
 public:
  DispatchArguments() = default;
  ~DispatchArguments();
  DispatchArguments(const DispatchArguments&) = delete;
  DispatchArguments& operator=(const DispatchArguments&) = delete;

  /// Prepares the arguments for invoking id with flags. On DISP_E_TYPEMISMATCH (a value
  /// that has no text form), *argument_error (when given) is the argument's index.
  HRESULT Prepare(DISPID id, WORD flags, const DISPPARAMS& original, UINT* argument_error);

  /// The parameters to hand to the dispatch; valid until this object ends.
  DISPPARAMS* parameters() noexcept { return &parameters_; }

 private:
  HRESULT ReferToText(VARIANTARG& argument);

  DISPPARAMS parameters_{};
  std::vector<VARIANTARG> arguments_;  // shallow copies of the caller's, some redirected
  std::vector<BSTR> temporaries_;      // texts made for arguments passed by value
};

}  // namespace vandrelcalc::windows
