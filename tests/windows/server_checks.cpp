// The DLL as an in-process server: exactly its entry points and test seam exported, the
// project's version in its version record, its class object, and DllCanUnloadNow following
// the objects it handed out.
#include <set>
#include <string>
#include <vector>

#include <vandrelcalc/version.h>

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

// The version record of a loaded module's file; empty when it has none.
std::vector<BYTE> VersionRecord(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::vector<BYTE> record(size);
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, record.data())) return {};
  return record;
}

// The text NAME of the record's US English Unicode table; empty when it has none.
std::wstring VersionText(std::vector<BYTE>& record, const wchar_t* name) {
  const std::wstring key = std::wstring{L"\\StringFileInfo\\040904B0\\"} + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(record.data(), key.c_str(), &value, &length) || length == 0) return {};
  return static_cast<const wchar_t*>(value);
}

// The record carries the version of the project the DLL was built in, the one this build's
// headers carry, in its fixed part and as text.
void CheckVersionRecord(HMODULE server) {
  std::vector<BYTE> record = VersionRecord(server);
  CHECK(!record.empty());
  if (record.empty()) return;
  void* fixed_value = nullptr;
  UINT fixed_length = 0;
  CHECK(VerQueryValueW(record.data(), L"\\", &fixed_value, &fixed_length) != FALSE);
  CHECK(fixed_length >= sizeof(VS_FIXEDFILEINFO));
  if (fixed_value == nullptr || fixed_length < sizeof(VS_FIXEDFILEINFO)) return;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixed_value);
  const DWORD high = MAKELONG(VANDRELCALC_VERSION_MINOR, VANDRELCALC_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, VANDRELCALC_VERSION_PATCH);
  CHECK_EQ(fixed->dwSignature, DWORD{VS_FFI_SIGNATURE});
  CHECK_EQ(fixed->dwFileVersionMS, high);
  CHECK_EQ(fixed->dwFileVersionLS, low);
  CHECK_EQ(fixed->dwProductVersionMS, high);
  CHECK_EQ(fixed->dwProductVersionLS, low);
  const std::wstring version = L"" VANDRELCALC_VERSION_STRING;
  CHECK_EQ(VersionText(record, L"FileVersion"), version);
  CHECK_EQ(VersionText(record, L"ProductVersion"), version);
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
                                       "DllGetClassObject", "DllCanUnloadNow",
                                       "DllInstall",        "VandrelCalcSetMessageBoxHook"};
  CHECK(ExportedNames(server) == expected);
  CheckVersionRecord(server);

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
