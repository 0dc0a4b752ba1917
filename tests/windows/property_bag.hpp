// A host's property bag in memory, as a container keeps a control's settings with its form:
// it records the names read and written and can be told to refuse writes.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <map>
#include <string>
#include <vector>

namespace client {

class PropertyBag final : public IPropertyBag {
 public:
  PropertyBag() = default;
  ~PropertyBag() {
    for (auto& entry : values_) VariantClear(&entry.second);
  }
  PropertyBag(const PropertyBag&) = delete;
  PropertyBag& operator=(const PropertyBag&) = delete;

  /// Stores a copy of value under name.
  void Set(const std::wstring& name, const VARIANT& value) {
    VARIANT copy;
    VariantInit(&copy);
    VariantCopy(&copy, const_cast<VARIANT*>(&value));
    auto [entry, added] = values_.try_emplace(name, copy);
    if (!added) {
      VariantClear(&entry->second);
      entry->second = copy;
    }
  }
  bool Has(const std::wstring& name) const { return values_.count(name) != 0; }
  const VARIANT& At(const std::wstring& name) const { return values_.at(name); }
  std::size_t size() const { return values_.size(); }

  HRESULT refuse_writes = S_OK;      // a failure makes every write fail with it
  std::vector<std::wstring> writes;  // every name written or tried

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
      *object = static_cast<IPropertyBag*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the client's stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    const auto found = values_.find(name);
    if (found == values_.end()) return E_INVALIDARG;
    const VARTYPE wanted = V_VT(value);
    VariantInit(value);
    if (wanted == VT_EMPTY) return VariantCopy(value, &found->second);
    return VariantChangeType(value, &found->second, 0, wanted);
  }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override {
    writes.emplace_back(name);
    if (FAILED(refuse_writes)) return refuse_writes;
    Set(name, *value);
    return S_OK;
  }

 private:
  std::map<std::wstring, VARIANT> values_;
};

}  // namespace client
