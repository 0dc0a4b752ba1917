// The DLL as a COM server: its module handle and path, the count of live objects and locks
// that DllCanUnloadNow answers from, and the type library it carries.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace vandrelcalc::windows {

HMODULE ServerModule() noexcept;

/// The full path of the DLL; empty when it cannot be read.
std::wstring ServerModulePath();

/// Each object the server hands out counts from its creation to its destruction.
void CountObject() noexcept;
void UncountObject() noexcept;
/// IClassFactory::LockServer.
void LockServerModule(bool lock) noexcept;
/// No object is alive and no lock is held.
bool ServerCanUnload() noexcept;

/// The type library embedded in the DLL (resource 1), not registered by loading.
HRESULT LoadServerTypeLibrary(ITypeLib** library) noexcept;

}  // namespace vandrelcalc::windows
