// The DLL as an in-process server: exactly its entry points and test seam exported, its
// class object, and DllCanUnloadNow following the objects it handed out.
#include <set>
#include <string>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"
#include "sections.hpp"

namespace client {

namespace {

// The names in the export directory of a loaded module.
std::set<std::string> ExportedNames(HMODULE module) {
  std::set<std::string> names;
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (directory.Size == 0) return names;
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* name_offsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.insert(reinterpret_cast<const char*>(base + name_offsets[i]));
  }
  return names;
}

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();
using InstallFunction = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void ServerSection() {
  ComPtr<IDispatch> control = CreateControl();
  CHECK(static_cast<bool>(control));
  HMODULE server = GetModuleHandleW(L"VandrelCalc.dll");
  CHECK(server != nullptr);
  if (!control || server == nullptr) return;

  const std::set<std::string> expected{"DllRegisterServer", "DllUnregisterServer",
                                       "DllGetClassObject", "DllCanUnloadNow", "DllInstall",
                                       "VandrelCalcSetMessageBoxHook"};
  CHECK(ExportedNames(server) == expected);

  const auto get_class_object = Export<GetClassObjectFunction>(server, "DllGetClassObject");
  const auto can_unload_now = Export<CanUnloadNowFunction>(server, "DllCanUnloadNow");
  CHECK(get_class_object != nullptr && can_unload_now != nullptr);
  if (get_class_object == nullptr || can_unload_now == nullptr) return;

  // DllInstall knows the current user and the machine, nothing else; it refuses the rest
  // before touching the registry.
  const auto install = Export<InstallFunction>(server, "DllInstall");
  CHECK(install != nullptr);
  if (install != nullptr) {
    CHECK_HR(install(TRUE, L"everyone"), E_INVALIDARG);
    CHECK_HR(install(FALSE, L"everyone"), E_INVALIDARG);
  }

  const CLSID clsid = GuidOf(CLASS_GUID);
  ComPtr<IClassFactory> factory;
  CHECK_OK(get_class_object(clsid, IID_IClassFactory, factory.put_void()));
  ComPtr<IUnknown> other;
  CHECK_HR(get_class_object(IID_IDispatch, IID_IClassFactory, other.put_void()),
           CLASS_E_CLASSNOTAVAILABLE);
  if (!factory) return;
  ComPtr<IUnknown> aggregated;
  CHECK_HR(factory->CreateInstance(control.get(), IID_IUnknown, aggregated.put_void()),
           CLASS_E_NOAGGREGATION);
  ComPtr<IUnknown> unsupported;
  CHECK_HR(factory->CreateInstance(nullptr, IID_IClassFactory, unsupported.put_void()),
           E_NOINTERFACE);

  // Each interface of one object answers for the same identity.
  ComPtr<IUnknown> identity;
  ComPtr<IOleObject> ole_object;
  ComPtr<IUnknown> identity_again;
  CHECK_OK(control.As(IID_IUnknown, identity));
  CHECK_OK(control.As(IID_IOleObject, ole_object));
  if (ole_object) CHECK_OK(ole_object.As(IID_IUnknown, identity_again));
  CHECK(identity.get() == identity_again.get());

  // Alive objects and locks keep the server loaded; without them it may unload.
  CHECK_HR(can_unload_now(), S_FALSE);
  identity.reset();
  identity_again.reset();
  ole_object.reset();
  control.reset();
  CHECK_OK(factory->LockServer(TRUE));
  CHECK_HR(can_unload_now(), S_FALSE);
  CHECK_OK(factory->LockServer(FALSE));
  CHECK_OK(can_unload_now());
}

}  // namespace client
