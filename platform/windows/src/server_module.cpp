/*
 * Remembers the DLL's handle when the process loads it, and works out from that handle the file
 * path and the type library embedded in that file. One atomic counter, raised and lowered by
 * objects and locks alike, decides whether the DLL may be unloaded: only at zero.
 */
#include "server_module.hpp"

#include <atomic>
#include <vector>

namespace vandrelcalc::windows {

namespace {

HMODULE server_module = nullptr;
std::atomic<long> live_count{0};  // objects and locks together

// Longest path the platform accepts for a module.
constexpr DWORD MAX_MODULE_PATH = 32768;

}  // namespace

HMODULE ServerModule() noexcept { return server_module; }

std::wstring ServerModulePath() {
  std::vector<wchar_t> path(MAX_PATH);
  // GetModuleFileNameW returns the buffer's full size when the path did not fit, so only a smaller
  // length is a whole path. The buffer doubles from 260 characters until a try with 33280 fails
  // too.
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(server_module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return std::wstring(path.data(), length);
    if (path.size() >= MAX_MODULE_PATH) return {};
    path.resize(path.size() * 2);
  }
}

void CountObject() noexcept { ++live_count; }
void UncountObject() noexcept { --live_count; }
void LockServerModule(bool lock) noexcept { lock ? ++live_count : --live_count; }
bool ServerCanUnload() noexcept { return live_count.load() == 0; }

HRESULT LoadServerTypeLibrary(ITypeLib** library) noexcept {
  *library = nullptr;
  try {
    const std::wstring path = ServerModulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    return LoadTypeLibEx(path.c_str(), REGKIND_NONE, library);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace vandrelcalc::windows

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    vandrelcalc::windows::server_module = instance;
  }
  return TRUE;
}
