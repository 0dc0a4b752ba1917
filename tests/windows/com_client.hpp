// What the C++ client needs to drive the server as any COM host does: owning wrappers for
// interface pointers, BSTRs and VARIANTs, IDispatch calls by member id, and creation by
// the control's ProgID.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expected_identity.hpp"

namespace client {

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }

  Interface* get() const noexcept { return pointer_; }
  Interface* operator->() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }
  /// For out-parameters: releases what is held first.
  Interface** put() noexcept {
    reset();
    return &pointer_;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
  void reset() noexcept {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = nullptr;
  }

  template <typename Other>
  HRESULT As(REFIID iid, ComPtr<Other>& other) const {
    return pointer_->QueryInterface(iid, other.put_void());
  }

 private:
  Interface* pointer_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::wstring_view text)
      : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const noexcept { return text_; }
  BSTR* put() noexcept {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  std::wstring str() const { return {text_, SysStringLen(text_)}; }

 private:
  BSTR text_ = nullptr;
};

/// A VARIANT that clears itself.
class Variant {
 public:
  Variant() noexcept { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  static Variant Text(std::wstring_view text) {
    Variant v;
    V_VT(&v.value_) = VT_BSTR;
    V_BSTR(&v.value_) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
  }
  static Variant Boolean(bool value) {
    Variant v;
    V_VT(&v.value_) = VT_BOOL;
    V_BOOL(&v.value_) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
  }
  static Variant Int32(LONG value) {
    Variant v;
    V_VT(&v.value_) = VT_I4;
    V_I4(&v.value_) = value;
    return v;
  }
  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }

  VARIANT* get() noexcept { return &value_; }
  const VARIANT* get() const noexcept { return &value_; }
  VARTYPE type() const noexcept { return V_VT(&value_); }
  std::wstring text() const {
    return type() == VT_BSTR ? std::wstring{V_BSTR(&value_), SysStringLen(V_BSTR(&value_))}
                             : std::wstring{L"<not a text>"};
  }

 private:
  VARIANT value_;
};

/// A GUID from its form without braces ("0123ABCD-...").
inline GUID GuidOf(std::wstring_view text) {
  const std::wstring braced = L"{" + std::wstring{text} + L"}";
  GUID guid{};
  CLSIDFromString(braced.c_str(), &guid);
  return guid;
}

/// Calls member id through IDispatch as flags with the arguments in their written order.
/// A property put passes its one argument as the named DISPID_PROPERTYPUT, as clients do.
inline HRESULT Invoke(IDispatch* object, DISPID id, WORD flags,
                      std::initializer_list<VARIANT*> arguments, VARIANT* result = nullptr,
                      EXCEPINFO* exception = nullptr) {
  std::vector<VARIANTARG> reversed;
  for (auto it = arguments.end(); it != arguments.begin();) reversed.push_back(**--it);
  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (flags == DISPATCH_PROPERTYPUT) {
    parameters.rgdispidNamedArgs = &put_id;
    parameters.cNamedArgs = 1;
  }
  EXCEPINFO ignored{};
  UINT argument_error = 0;
  const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result,
                                    exception != nullptr ? exception : &ignored, &argument_error);
  if (exception == nullptr) {
    SysFreeString(ignored.bstrDescription);
    SysFreeString(ignored.bstrSource);
    SysFreeString(ignored.bstrHelpFile);
  }
  return hr;
}

/// A new control by its ProgID, as IDispatch (null on failure).
inline ComPtr<IDispatch> CreateControl() {
  ComPtr<IDispatch> control;
  CLSID clsid{};
  if (SUCCEEDED(CLSIDFromProgID(std::wstring{PROG_ID}.c_str(), &clsid))) {
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control.put_void());
  }
  return control;
}

}  // namespace client
