// The class object of VandrelCalc and the two creation entry points of the server.
#include <windows.h>
#include <objbase.h>

#include "control_object.hpp"
#include "server_module.hpp"
#include "type_library.hpp"

namespace vandrelcalc::windows {

namespace {

// One class object for the life of the DLL: its references do not count, its locks do.
class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return VandrelCalcObject::Create(riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    LockServerModule(lock != FALSE);
    return S_OK;
  }
};

ClassFactory class_factory;

}  // namespace

}  // namespace vandrelcalc::windows

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(rclsid, CLSID_VandrelCalc)) return CLASS_E_CLASSNOTAVAILABLE;
  return vandrelcalc::windows::class_factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() { return vandrelcalc::windows::ServerCanUnload() ? S_OK : S_FALSE; }
