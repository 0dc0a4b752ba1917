#include "dispatch_arguments.hpp"

#include <cstddef>

#include "control/members.hpp"

namespace vandrelcalc::windows {

namespace {

constexpr VARTYPE TEXT_REFERENCE = VT_BYREF | VT_BSTR;
constexpr VARTYPE VARIANT_REFERENCE = VT_BYREF | VT_VARIANT;

// The index in rgvarg of the argument for parameter index, or -1 when it was not passed.
// Named arguments come first in rgvarg; positional ones follow in reverse order.
int ArgumentIndex(const DISPPARAMS& parameters, std::size_t index) {
  for (UINT named = 0; named < parameters.cNamedArgs; ++named) {
    if (parameters.rgdispidNamedArgs[named] == static_cast<DISPID>(index)) {
      return static_cast<int>(named);
    }
  }
  const UINT positional = parameters.cArgs - parameters.cNamedArgs;
  if (index >= positional) return -1;
  return static_cast<int>(parameters.cArgs - 1 - index);
}

}  // namespace

DispatchArguments::~DispatchArguments() {
  for (BSTR text : temporaries_) SysFreeString(text);
}

HRESULT DispatchArguments::Prepare(DISPID id, WORD flags, const DISPPARAMS& original,
                                   UINT* argument_error) {
  parameters_ = original;
  const control::MemberInfo* member = (flags & DISPATCH_METHOD) != 0
                                          ? control::FindMember(id, control::InvokeKind::Method)
                                          : nullptr;
  if (member == nullptr || original.cArgs == 0 || original.rgvarg == nullptr) return S_OK;

  arguments_.assign(original.rgvarg, original.rgvarg + original.cArgs);
  temporaries_.reserve(member->parameters.size());  // no reallocation once referred to
  parameters_.rgvarg = arguments_.data();
  for (std::size_t index = 0; index < member->parameters.size(); ++index) {
    const control::ParameterInfo& parameter = member->parameters[index];
    if (parameter.direction != control::ParameterDirection::InOut ||
        parameter.type != control::ValueType::Text) {
      continue;
    }
    const int position = ArgumentIndex(original, index);
    if (position < 0) continue;  // the dispatch reports the missing argument
    const HRESULT result = ReferToText(arguments_[static_cast<std::size_t>(position)]);
    if (FAILED(result)) {
      if (argument_error != nullptr) *argument_error = static_cast<UINT>(position);
      return result;
    }
  }
  return S_OK;
}

HRESULT DispatchArguments::ReferToText(VARIANTARG& argument) {
  if (V_VT(&argument) == TEXT_REFERENCE) return S_OK;
  if (V_VT(&argument) == VARIANT_REFERENCE && V_VARIANTREF(&argument) != nullptr) {
    VARIANT* target = V_VARIANTREF(&argument);
    while (V_VT(target) == VARIANT_REFERENCE && V_VARIANTREF(target) != nullptr) {
      target = V_VARIANTREF(target);
    }
    if (V_VT(target) == TEXT_REFERENCE) {
      V_BSTRREF(&argument) = V_BSTRREF(target);
    } else {
      // The caller's variable takes the text form of what it holds; the member then
      // replaces it with its result, as an in-out text parameter does.
      if (V_VT(target) != VT_BSTR && FAILED(VariantChangeType(target, target, 0, VT_BSTR))) {
        return DISP_E_TYPEMISMATCH;
      }
      V_BSTRREF(&argument) = &V_BSTR(target);
    }
    V_VT(&argument) = TEXT_REFERENCE;
    return S_OK;
  }
  // A value: the member works on a temporary copy.
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &argument, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
  temporaries_.push_back(V_BSTR(&text));
  V_VT(&argument) = TEXT_REFERENCE;
  V_BSTRREF(&argument) = &temporaries_.back();
  return S_OK;
}

}  // namespace vandrelcalc::windows
