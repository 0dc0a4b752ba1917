// Self-registration: the class, its ProgID, the in-process server, the type library and
// the control's flags in the registry, and their removal; for the whole machine
// (DllRegisterServer, DllUnregisterServer) or for the current user alone (DllInstall with
// the command line "user", as regsvr32 /n /i:user passes it).
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "com_text.hpp"
#include "server_module.hpp"
#include "type_library.hpp"

#include "control/identity.hpp"

// The per-user type library registration of oleaut32, which the tool chain's headers do not
// declare.
extern "C" {
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* help_folder);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID library, WORD major_version, WORD minor_version,
                                        LCID locale, SYSKIND kind);
}

namespace vandrelcalc::windows {

namespace {

namespace control = vandrelcalc::control;

// GUIDs in registry form: braces, upper case.
constexpr int GUID_TEXT_LENGTH = 39;
constexpr DVASPECT MISC_STATUS_ASPECT = DVASPECT_CONTENT;

constexpr std::u16string_view ThreadingModelName(control::ThreadingModel model) noexcept {
  switch (model) {
    case control::ThreadingModel::Apartment:
      return u"Apartment";
  }
  return u"Apartment";
}

std::wstring GuidText(REFGUID guid) {
  wchar_t text[GUID_TEXT_LENGTH];
  StringFromGUID2(guid, text, GUID_TEXT_LENGTH);
  return text;
}

std::wstring ClassKey() { return L"CLSID\\" + GuidText(CLSID_VandrelCalc); }

// Where the classes of a registration live: the machine's (as HKEY_CLASSES_ROOT merges
// them) or the current user's.
struct Scope {
  HKEY root;
  const wchar_t* classes;  // the key of the classes under root, with a final backslash
  bool per_user;
};
const Scope MACHINE{HKEY_CLASSES_ROOT, L"", false};
const Scope CURRENT_USER{HKEY_CURRENT_USER, L"Software\\Classes\\", true};

// One value under a scope's classes; an empty name is the key's default value. A key
// without a value is written with no data (the key's presence is the flag).
struct RegistryValue {
  std::wstring key;
  std::wstring name;
  std::wstring data;
  bool has_data = true;
};

std::vector<RegistryValue> ServerEntries(const std::wstring& module_path) {
  const std::wstring class_key = ClassKey();
  const std::wstring class_id = GuidText(CLSID_VandrelCalc);
  const std::wstring prog_id = WideOf(control::PROG_ID);
  const std::wstring class_name = WideOf(control::CLASS_NAME);
  const std::wstring version = std::to_wstring(control::TYPE_LIBRARY_MAJOR_VERSION) + L"." +
                               std::to_wstring(control::TYPE_LIBRARY_MINOR_VERSION);
  const std::wstring misc_status = std::to_wstring(control::MISC_STATUS);
  std::vector<RegistryValue> entries{
      {class_key, L"", class_name},
      {class_key + L"\\InprocServer32", L"", module_path},
      {class_key + L"\\InprocServer32", L"ThreadingModel",
       WideOf(ThreadingModelName(control::THREADING_MODEL))},
      {class_key + L"\\ProgID", L"", prog_id},
      {class_key + L"\\TypeLib", L"", GuidText(LIBID_VandrelCalcLib)},
      {class_key + L"\\Version", L"", version},
      {class_key + L"\\ToolboxBitmap32", L"",
       module_path + L", " + std::to_wstring(control::TOOLBOX_BITMAP_RESOURCE_ID)},
      // The misc status for every aspect, and for the content aspect that hosts ask about.
      {class_key + L"\\MiscStatus", L"", misc_status},
      {class_key + L"\\MiscStatus\\" + std::to_wstring(MISC_STATUS_ASPECT), L"", misc_status},
      {prog_id, L"", class_name},
      {prog_id + L"\\CLSID", L"", class_id},
      {class_key + L"\\Control", L"", L"", false},  // the class is a control
  };
  return entries;
}

LSTATUS WriteValue(const Scope& scope, const RegistryValue& entry) {
  HKEY key = nullptr;
  const std::wstring path = scope.classes + entry.key;
  LSTATUS status = RegCreateKeyExW(scope.root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  if (entry.has_data) {
    const auto bytes = static_cast<DWORD>((entry.data.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, entry.name.empty() ? nullptr : entry.name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(entry.data.c_str()), bytes);
  }
  RegCloseKey(key);
  return status;
}

// A key that is already absent counts as removed.
HRESULT DeleteTree(const Scope& scope, const std::wstring& key) {
  const std::wstring path = scope.classes + key;
  const LSTATUS status = RegDeleteTreeW(scope.root, path.c_str());
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return S_OK;
  return HRESULT_FROM_WIN32(status);
}

// The platform this DLL's type library is for.
constexpr SYSKIND LIBRARY_SYSKIND = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

HRESULT UnregisterTypeLibrary(const Scope& scope) {
  const auto unregister = scope.per_user ? UnRegisterTypeLibForUser : UnRegisterTypeLib;
  return unregister(LIBID_VandrelCalcLib, control::TYPE_LIBRARY_MAJOR_VERSION,
                    control::TYPE_LIBRARY_MINOR_VERSION, LOCALE_NEUTRAL, LIBRARY_SYSKIND);
}

// The folder of a file's path, without the final backslash.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring{} : path.substr(0, separator);
}

// The registry view of the other bitness: 64-bit and 32-bit servers have their class keys
// apart, while the ProgID and the type library's keys are shared. On a 32-bit system the
// flag is ignored and this is the one view there is.
constexpr REGSAM OTHER_VIEW = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
constexpr const wchar_t* OWN_PLATFORM = sizeof(void*) == 8 ? L"win64" : L"win32";
constexpr const wchar_t* OTHER_PLATFORM = sizeof(void*) == 8 ? L"win32" : L"win64";

// The class is registered for the other bitness too (checked after this one's is gone).
bool OtherBitnessRegistered(const Scope& scope) {
  const std::wstring path = scope.classes + ClassKey() + L"\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExW(scope.root, path.c_str(), 0, KEY_READ | OTHER_VIEW, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

std::wstring LibraryVersionKey() {
  return L"TypeLib\\" + GuidText(LIBID_VandrelCalcLib) + L"\\" +
         std::to_wstring(control::TYPE_LIBRARY_MAJOR_VERSION) + L"." +
         std::to_wstring(control::TYPE_LIBRARY_MINOR_VERSION);
}

// Removes this bitness's file from the shared type library registration and leaves the
// rest, the interfaces included, to the other bitness, whose folder becomes the help folder.
HRESULT UnregisterOwnPlatform(const Scope& scope) {
  const std::wstring version_key = LibraryVersionKey();
  const std::wstring locale_key = version_key + L"\\" + std::to_wstring(LOCALE_NEUTRAL) + L"\\";
  HRESULT result = DeleteTree(scope, locale_key + OWN_PLATFORM);
  wchar_t other_path[MAX_PATH * 4];
  DWORD size = sizeof other_path;
  const std::wstring other_key = scope.classes + locale_key + OTHER_PLATFORM;
  if (RegGetValueW(scope.root, other_key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, other_path,
                   &size) == ERROR_SUCCESS) {
    const LSTATUS written =
        WriteValue(scope, {version_key + L"\\HELPDIR", L"", FolderOf(other_path)});
    if (SUCCEEDED(result) && written != ERROR_SUCCESS) result = HRESULT_FROM_WIN32(written);
  }
  return result;
}

HRESULT UnregisterServer(const Scope& scope) noexcept {
  try {
    HRESULT result = DeleteTree(scope, ClassKey());
    if (OtherBitnessRegistered(scope)) {
      // The other bitness's server stays usable: its ProgID and type library remain.
      const HRESULT library = UnregisterOwnPlatform(scope);
      return SUCCEEDED(result) && FAILED(library) ? SELFREG_E_TYPELIB : result;
    }
    const HRESULT prog_id = DeleteTree(scope, WideOf(control::PROG_ID));
    if (SUCCEEDED(result)) result = prog_id;
    const HRESULT library = UnregisterTypeLibrary(scope);
    // A type library that is not registered is as good as removed.
    if (SUCCEEDED(result) && FAILED(library) && library != TYPE_E_REGISTRYACCESS) {
      result = SELFREG_E_TYPELIB;
    }
    return result;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RegisterServer(const Scope& scope) noexcept {
  try {
    const std::wstring module_path = ServerModulePath();
    if (module_path.empty()) return HRESULT_FROM_WIN32(GetLastError());

    // The help folder is the DLL's, so that registering from another folder moves it too.
    const std::wstring help_folder = FolderOf(module_path);
    ITypeLib* library = nullptr;
    HRESULT result = LoadServerTypeLibrary(&library);
    if (SUCCEEDED(result)) {
      const auto register_library = scope.per_user ? RegisterTypeLibForUser : RegisterTypeLib;
      result = register_library(library, const_cast<OLECHAR*>(module_path.c_str()),
                                const_cast<OLECHAR*>(help_folder.c_str()));
      library->Release();
    }
    if (FAILED(result)) return SELFREG_E_TYPELIB;

    for (const RegistryValue& entry : ServerEntries(module_path)) {
      const LSTATUS status = WriteValue(scope, entry);
      if (status != ERROR_SUCCESS) {
        UnregisterServer(scope);  // leave nothing half written
        return SELFREG_E_CLASS;
      }
    }
    return S_OK;
  } catch (...) {
    UnregisterServer(scope);
    return E_OUTOFMEMORY;
  }
}

// DllInstall's command line: "user" (in any case) for the current user alone; none, or
// "machine", for the whole machine.
const Scope* ScopeOf(LPCWSTR command_line) noexcept {
  if (command_line == nullptr || *command_line == L'\0' ||
      CompareStringOrdinal(command_line, -1, L"machine", -1, TRUE) == CSTR_EQUAL) {
    return &MACHINE;
  }
  if (CompareStringOrdinal(command_line, -1, L"user", -1, TRUE) == CSTR_EQUAL) {
    return &CURRENT_USER;
  }
  return nullptr;
}

}  // namespace

}  // namespace vandrelcalc::windows

STDAPI DllRegisterServer() {
  return vandrelcalc::windows::RegisterServer(vandrelcalc::windows::MACHINE);
}

STDAPI DllUnregisterServer() {
  return vandrelcalc::windows::UnregisterServer(vandrelcalc::windows::MACHINE);
}

STDAPI DllInstall(BOOL install, LPCWSTR command_line) {
  const vandrelcalc::windows::Scope* scope = vandrelcalc::windows::ScopeOf(command_line);
  if (scope == nullptr) return E_INVALIDARG;
  return install ? vandrelcalc::windows::RegisterServer(*scope)
                 : vandrelcalc::windows::UnregisterServer(*scope);
}
