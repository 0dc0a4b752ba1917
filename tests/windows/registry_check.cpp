// Checks what registering VandrelCalc.dll left in the registry ("registered") or that
// unregistering removed it all ("unregistered"), reading the registry as hosts do; and the
// same for a registration for the current user alone ("user-registered",
// "user-unregistered"). Ends with "N passed, M failed"; exits with 1 when a check failed.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <objbase.h>
#include <ole2.h>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"

namespace {

using client::GuidOf;

// The identity constants carry a GUID bare, while registry keys and values spell it in braces.
std::wstring Braced(std::wstring_view guid) { return L"{" + std::wstring{guid} + L"}"; }

// Relative to a classes root: it is used as it stands under HKEY_CLASSES_ROOT and needs CLASSES in
// front under the user's or the machine's root.
std::wstring ClassKey() { return L"CLSID\\" + Braced(client::CLASS_GUID); }

// The classes of the current user and of the machine, as separate keys.
const std::wstring CLASSES = L"Software\\Classes\\";

// False stands for any failure to open the key, a denied access as well as a missing key.
bool KeyExists(const std::wstring& key, HKEY root = HKEY_CLASSES_ROOT) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

// A text value under root (HKEY_CLASSES_ROOT unless given); the default value when name is
// null.
std::optional<std::wstring> TextValue(const std::wstring& key, const wchar_t* name = nullptr,
                                      HKEY root = HKEY_CLASSES_ROOT) {
  // Room for 1023 characters and the terminator. A longer value makes RegGetValueW fail, so it
  // counts as missing.
  wchar_t data[1024];
  DWORD size = sizeof data;
  DWORD type = 0;
  // The size goes in as bytes, not characters. A value that is not text, such as a number, fails
  // the type filter. RegGetValueW terminates the text even when it was stored without a null,
  // which is why the buffer can become a string without looking at size.
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, &type, data, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring{data};
}

// Reads the value once and checks first that it is there. A missing value therefore counts as one
// failed check, and the empty optional is never dereferenced. The do/while wrapper makes the macro
// a single statement, so it can stand after an if.
#define CHECK_VALUE_IN(root, key, name, expected)                                      \
  do {                                                                                 \
    const std::optional<std::wstring> check_value_ = TextValue((key), (name), (root)); \
    CHECK(check_value_.has_value());                                                   \
    if (check_value_) CHECK_EQ(*check_value_, (expected));                             \
  } while (false)
#define CHECK_VALUE(key, name, expected) CHECK_VALUE_IN(HKEY_CLASSES_ROOT, key, name, expected)

// File names on Windows ignore case. The length test has to come first, because a text shorter
// than the end would put the start of the comparison before the string. For "C:\X\vandrelcalc.dll"
// (20 characters) and "\VandrelCalc.dll" (16) the comparison starts at index 4.
bool EndsWithIgnoringCase(const std::wstring& text, std::wstring_view end) {
  return text.size() >= end.size() &&
         _wcsicmp(text.c_str() + text.size() - end.size(), std::wstring{end}.c_str()) == 0;
}

// The toolbox picture that ToolboxBitmap32 names: "path, resource number".
void CheckToolboxBitmap(const std::wstring& value, const std::wstring& server_path) {
  // The last comma is the separator, as a folder name may hold commas too: "C:\a,b\x.dll, 7"
  // splits before the 7.
  const std::size_t comma = value.rfind(L',');
  CHECK(comma != std::wstring::npos);
  if (comma == std::wstring::npos) return;
  CHECK_EQ(value.substr(0, comma), server_path);
  // _wtoi skips the blank after the comma and gives 0 for text that is no number.
  const int id = _wtoi(value.c_str() + comma + 1);
  CHECK_EQ(id, client::TOOLBOX_BITMAP_ID);

  // Mapped as data, the DLL runs no code and loads none of its imports; its resources are all that
  // is needed here.
  HMODULE image = LoadLibraryExW(server_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  CHECK(image != nullptr);
  if (image == nullptr) return;
  // RT_BITMAP itself is a narrow or a wide pointer depending on UNICODE, so the wide form is
  // spelled out for FindResourceW.
  HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
  CHECK(resource != nullptr);
  if (resource != nullptr) {
    // A bitmap resource has no BITMAPFILEHEADER and starts directly with its info header. The
    // memory belongs to the mapped module, so the header must be read before FreeLibrary and is
    // not freed by itself.
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(image, resource)));
    CHECK(header != nullptr);
    if (header != nullptr) {
      CHECK_EQ(header->biWidth, client::TOOLBOX_BITMAP_WIDTH);
      CHECK_EQ(header->biHeight, client::TOOLBOX_BITMAP_HEIGHT);
      CHECK_EQ(header->biBitCount, client::TOOLBOX_BITMAP_BITS);
    }
  }
  FreeLibrary(image);
}

// The path under InprocServer32 is the reference for the later checks: the toolbox picture, the
// type library and the help folder must all point to the same file or its folder. When it is
// missing, its own check fails and the comparisons that need it are skipped.
void CheckRegistered() {
  const std::wstring class_key = ClassKey();
  const std::wstring class_id = Braced(client::CLASS_GUID);
  const std::wstring library_id = Braced(client::TYPE_LIBRARY_GUID);

  CHECK_VALUE(class_key, nullptr, client::CLASS_NAME);
  const std::optional<std::wstring> server = TextValue(class_key + L"\\InprocServer32");
  CHECK(server.has_value());
  if (server) {
    // The leading backslash makes this match the whole file name, so a path ending in
    // "\OldVandrelCalc.dll" would fail.
    CHECK(EndsWithIgnoringCase(*server, L"\\VandrelCalc.dll"));
    CHECK(GetFileAttributesW(server->c_str()) != INVALID_FILE_ATTRIBUTES);
  }
  CHECK_VALUE(class_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  CHECK_VALUE(class_key + L"\\ProgID", nullptr, client::PROG_ID);
  CHECK_VALUE(class_key + L"\\TypeLib", nullptr, library_id);
  CHECK_VALUE(class_key + L"\\Version", nullptr, L"1.0");
  // This key is a marker: its presence is what counts, so no value is read.
  CHECK(KeyExists(class_key + L"\\Control"));
  CHECK_VALUE(std::wstring{client::PROG_ID}, nullptr, client::CLASS_NAME);
  CHECK_VALUE(std::wstring{client::PROG_ID} + L"\\CLSID", nullptr, class_id);
  const std::optional<std::wstring> bitmap = TextValue(class_key + L"\\ToolboxBitmap32");
  CHECK(bitmap.has_value());
  if (bitmap && server) CheckToolboxBitmap(*bitmap, *server);

  // As the platform's own readers of these entries see them.
  CLSID from_prog_id{};
  CHECK_OK(CLSIDFromProgID(std::wstring{client::PROG_ID}.c_str(), &from_prog_id));
  CHECK(IsEqualCLSID(from_prog_id, GuidOf(client::CLASS_GUID)));
  DWORD misc_status = 0;
  CHECK_OK(OleRegGetMiscStatus(GuidOf(client::CLASS_GUID), DVASPECT_CONTENT, &misc_status));
  CHECK_EQ(misc_status, client::MISC_STATUS);

  // The type library, registered for hosts of this bitness, and its interfaces.
  CHECK_VALUE(L"TypeLib\\" + library_id + L"\\1.0", nullptr, client::LIBRARY_HELP_STRING);
  // Below the version come the language and the platform: 0 is the neutral language, and the
  // platform key tells 32-bit and 64-bit files apart.
  const std::optional<std::wstring> library_path = TextValue(
      L"TypeLib\\" + library_id + L"\\1.0\\0\\" + std::wstring{client::LIBRARY_PLATFORM_KEY});
  CHECK(library_path.has_value());
  if (library_path && server) CHECK_EQ(*library_path, *server);
  // The help folder is the DLL's own.
  const std::optional<std::wstring> help_folder =
      TextValue(L"TypeLib\\" + library_id + L"\\1.0\\HELPDIR");
  CHECK(help_folder.has_value());
  // Cutting before the last backslash leaves no backslash at the end: "C:\X\VandrelCalc.dll" gives
  // "C:\X".
  if (help_folder && server) CHECK_EQ(*help_folder, server->substr(0, server->rfind(L'\\')));
  client::ComPtr<ITypeLib> library;
  // Goes through the registered entries to the file and opens it, so it also fails when the keys
  // look right but the file holds no readable type library.
  CHECK_OK(LoadRegTypeLib(GuidOf(client::TYPE_LIBRARY_GUID), 1, 0, LOCALE_NEUTRAL, library.put()));
  if (library) {
    TLIBATTR* attributes = nullptr;
    CHECK_OK(library->GetLibAttr(&attributes));
    if (attributes != nullptr) {
      // This flag marks a library that describes controls.
      CHECK((attributes->wLibFlags & LIBFLAG_FCONTROL) != 0);
      // The library allocated the attributes and has to free them itself, so this comes while the
      // pointer to it is still held.
      library->ReleaseTLibAttr(attributes);
    }
  }
  const std::wstring interface_key = L"Interface\\" + Braced(client::DEFAULT_INTERFACE_GUID);
  CHECK_VALUE(interface_key, nullptr, client::DEFAULT_INTERFACE_NAME);
  CHECK_VALUE(interface_key + L"\\TypeLib", nullptr, library_id);
}

// With the server of the other bitness still registered (scripts/windows-test.sh says so
// in VANDRELCALC_OTHER_BITNESS_REGISTERED), unregistering this one removes its class and its
// file from the type library, and leaves the shared keys to the other.
void CheckUnregisteredBesideOther() {
  // Selects the registry view of the other bitness: a 64-bit build, with 8-byte pointers, looks
  // into the 32-bit view and expects a "win32" library entry; a 32-bit build does the reverse.
  constexpr REGSAM other_view = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  const std::wstring other_platform = sizeof(void*) == 8 ? L"win32" : L"win64";
  const std::wstring version_key = L"TypeLib\\" + Braced(client::TYPE_LIBRARY_GUID) + L"\\1.0";
  // KeyExists asks for no particular view, so it sees the one of this process, where the class
  // must be gone.
  CHECK(!KeyExists(ClassKey()));
  CHECK(!KeyExists(version_key + L"\\0\\" + std::wstring{client::LIBRARY_PLATFORM_KEY}));
  client::ComPtr<IDispatch> control;
  CHECK(FAILED(CoCreateInstance(GuidOf(client::CLASS_GUID), nullptr, CLSCTX_INPROC_SERVER,
                                IID_IDispatch, control.put_void())));

  HKEY other_class = nullptr;
  // Opened directly because KeyExists cannot ask for the other view. The handle stays null when
  // this fails, which the close below relies on.
  CHECK_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (ClassKey() + L"\\InprocServer32").c_str(), 0,
                         KEY_READ | other_view, &other_class),
           ERROR_SUCCESS);
  if (other_class != nullptr) RegCloseKey(other_class);
  CHECK_VALUE(std::wstring{client::PROG_ID} + L"\\CLSID", nullptr, Braced(client::CLASS_GUID));
  CHECK_VALUE(version_key, nullptr, client::LIBRARY_HELP_STRING);
  const std::optional<std::wstring> other_path = TextValue(version_key + L"\\0\\" + other_platform);
  CHECK(other_path.has_value());
  if (other_path) {
    // The help folder must belong to the file that is still registered, so it is derived from the
    // other server's path.
    CHECK_VALUE(version_key + L"\\HELPDIR", nullptr,
                other_path->substr(0, other_path->rfind(L'\\')));
  }
  HKEY other_interface = nullptr;
  CHECK_EQ(RegOpenKeyExW(
               HKEY_CLASSES_ROOT,
               (L"Interface\\" + Braced(client::DEFAULT_INTERFACE_GUID) + L"\\TypeLib").c_str(), 0,
               KEY_READ | other_view, &other_interface),
           ERROR_SUCCESS);
  if (other_interface != nullptr) RegCloseKey(other_interface);
}

void CheckUnregistered() {
  // With no buffer the call returns the size it would need, and 0 when the variable does not
  // exist. Its presence decides, whatever its value.
  if (GetEnvironmentVariableW(L"VANDRELCALC_OTHER_BITNESS_REGISTERED", nullptr, 0) != 0) {
    CheckUnregisteredBesideOther();
    return;
  }
  // HKEY_CLASSES_ROOT merges the classes of the user and the machine, so a key left in either
  // place fails these checks.
  CHECK(!KeyExists(ClassKey()));
  CHECK(!KeyExists(std::wstring{client::PROG_ID}));
  CHECK(!KeyExists(L"TypeLib\\" + Braced(client::TYPE_LIBRARY_GUID)));
  CHECK(!KeyExists(L"Interface\\" + Braced(client::DEFAULT_INTERFACE_GUID)));
  CHECK(!KeyExists(L"Interface\\" + Braced(client::EVENT_INTERFACE_GUID)));
  CLSID clsid{};
  CHECK(FAILED(CLSIDFromProgID(std::wstring{client::PROG_ID}.c_str(), &clsid)));
  client::ComPtr<IDispatch> control;
  CHECK(FAILED(CoCreateInstance(GuidOf(client::CLASS_GUID), nullptr, CLSCTX_INPROC_SERVER,
                                IID_IDispatch, control.put_void())));
}

// Per-user registration writes the class and its ProgID under the user's classes and none
// under the machine's. Where the type library goes is left to the platform (Wine registers
// it for the machine even when asked for the user): it only has to be registered.
void CheckUserRegistered() {
  // The roots are named one by one here, since the merged HKEY_CLASSES_ROOT could not tell in
  // which of them a key was written.
  const std::wstring class_key = CLASSES + ClassKey();
  const std::wstring prog_id = CLASSES + std::wstring{client::PROG_ID};
  CHECK_VALUE_IN(HKEY_CURRENT_USER, class_key, nullptr, client::CLASS_NAME);
  const std::optional<std::wstring> server =
      TextValue(class_key + L"\\InprocServer32", nullptr, HKEY_CURRENT_USER);
  CHECK(server.has_value());
  if (server) {
    CHECK(EndsWithIgnoringCase(*server, L"\\VandrelCalc.dll"));
    CHECK(GetFileAttributesW(server->c_str()) != INVALID_FILE_ATTRIBUTES);
  }
  CHECK_VALUE_IN(HKEY_CURRENT_USER, class_key + L"\\InprocServer32", L"ThreadingModel",
                 L"Apartment");
  CHECK_VALUE_IN(HKEY_CURRENT_USER, class_key + L"\\ProgID", nullptr, client::PROG_ID);
  CHECK(KeyExists(class_key + L"\\Control", HKEY_CURRENT_USER));
  CHECK_VALUE_IN(HKEY_CURRENT_USER, prog_id + L"\\CLSID", nullptr, Braced(client::CLASS_GUID));

  CHECK(!KeyExists(class_key, HKEY_LOCAL_MACHINE));
  CHECK(!KeyExists(prog_id, HKEY_LOCAL_MACHINE));
  client::ComPtr<ITypeLib> library;
  // The lookup covers user and machine registrations alike, so this holds wherever the platform
  // put the library.
  CHECK_OK(LoadRegTypeLib(GuidOf(client::TYPE_LIBRARY_GUID), 1, 0, LOCALE_NEUTRAL, library.put()));
}

// Besides the user's own keys being gone, the library must no longer load, which also catches a
// registration that the platform made for the machine.
void CheckUserUnregistered() {
  CHECK(!KeyExists(CLASSES + ClassKey(), HKEY_CURRENT_USER));
  CHECK(!KeyExists(CLASSES + std::wstring{client::PROG_ID}, HKEY_CURRENT_USER));
  CHECK(!KeyExists(CLASSES + L"TypeLib\\" + Braced(client::TYPE_LIBRARY_GUID), HKEY_CURRENT_USER));
  client::ComPtr<ITypeLib> library;
  CHECK(FAILED(
      LoadRegTypeLib(GuidOf(client::TYPE_LIBRARY_GUID), 1, 0, LOCALE_NEUTRAL, library.put())));
}

struct Mode {
  const char* name;
  void (*check)();
};

// The names are the command line arguments; a new mode needs an entry here and its name in the
// usage text in main.
constexpr Mode MODES[] = {
    {"registered", CheckRegistered},
    {"unregistered", CheckUnregistered},
    {"user-registered", CheckUserRegistered},
    {"user-unregistered", CheckUserUnregistered},
};

}  // namespace

int main(int argc, char** argv) {
  const Mode* chosen = nullptr;
  for (const Mode& mode : MODES) {
    // Without exactly one argument nothing matches, so missing and surplus arguments both end in
    // the usage text.
    if (argc == 2 && std::strcmp(argv[1], mode.name) == 0) chosen = &mode;
  }
  if (chosen == nullptr) {
    std::printf(
        "usage: registry_check registered|unregistered|user-registered|user-unregistered\n");
    // Exit code 2 means that no check ran, here or when COM does not start; 1 is kept for failed
    // checks.
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  // The COM pointers are locals of the check functions, so they are released before CoUninitialize
  // runs.
  chosen->check();
  CoUninitialize();
  const client::Tally& tally = client::CurrentTally();
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  // A run in which nothing passed is no success, even with no failure counted.
  return tally.failed == 0 && tally.passed > 0 ? 0 : 1;
}
