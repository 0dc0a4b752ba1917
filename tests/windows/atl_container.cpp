// The control in a container nobody here wrote: the platform's ATL hosting functions, loaded
// at run time from the ATL DLL named on the command line (atl, atl80, ... atl110). A new
// control placed by the container has its defaults; its changed settings, saved through the
// container's stream, come back in a control the container creates from that stream; and an
// existing control attached to a window is the one the window hosts. Ends with
// "N passed, M failed"; exits with 1 when a check failed.
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <oleidl.h>

#include <cstdio>
#include <string>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"

namespace {

using client::ComPtr;
using client::Variant;

// The hosting functions as the ATL DLLs export them.
using AxWinInitFunction = BOOL(WINAPI*)();
using AxCreateControlFunction = HRESULT(WINAPI*)(LPCOLESTR name, HWND window, IStream* stream,
                                                 IUnknown** container);
using AxCreateControlExFunction = HRESULT(WINAPI*)(LPCOLESTR name, HWND window, IStream* stream,
                                                   IUnknown** container, IUnknown** control,
                                                   REFIID sink_iid, IUnknown* sink);
using AxAttachControlFunction = HRESULT(WINAPI*)(IUnknown* control, HWND window,
                                                 IUnknown** container);
using AxGetControlFunction = HRESULT(WINAPI*)(HWND window, IUnknown** control);

struct Hosting {
  AxWinInitFunction win_init = nullptr;
  AxCreateControlFunction create_control = nullptr;
  AxCreateControlExFunction create_control_ex = nullptr;
  AxAttachControlFunction attach_control = nullptr;
  AxGetControlFunction get_control = nullptr;
};

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool LoadHosting(HMODULE atl, Hosting& hosting) {
  hosting.win_init = Export<AxWinInitFunction>(atl, "AtlAxWinInit");
  hosting.create_control = Export<AxCreateControlFunction>(atl, "AtlAxCreateControl");
  hosting.create_control_ex = Export<AxCreateControlExFunction>(atl, "AtlAxCreateControlEx");
  hosting.attach_control = Export<AxAttachControlFunction>(atl, "AtlAxAttachControl");
  hosting.get_control = Export<AxGetControlFunction>(atl, "AtlAxGetControl");
  return hosting.win_init != nullptr && hosting.create_control != nullptr &&
         hosting.create_control_ex != nullptr && hosting.attach_control != nullptr &&
         hosting.get_control != nullptr;
}

// A hidden top-level window for the container to host one control in.
class HostWindow {
 public:
  HostWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"VandrelCalc host", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~HostWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND get() const noexcept { return window_; }

 private:
  HWND window_;
};

VARIANT_BOOL ShowOf(IDispatch* control) {
  Variant show;
  CHECK_OK(
      client::Invoke(control, client::ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYGET, {}, show.get()));
  return V_BOOL(show.get());
}

std::wstring CaptionOf(IDispatch* control) {
  Variant caption;
  CHECK_OK(client::Invoke(control, client::ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYGET, {},
                          caption.get()));
  return caption.text();
}

// The control a window hosts, as IDispatch; and that the container gave it a client site.
ComPtr<IDispatch> HostedControl(const Hosting& hosting, HWND window) {
  ComPtr<IUnknown> hosted;
  ComPtr<IDispatch> control;
  CHECK_OK(hosting.get_control(window, hosted.put()));
  if (!hosted) return control;
  CHECK_OK(hosted.As(IID_IDispatch, control));
  ComPtr<IOleObject> object;
  CHECK_OK(hosted.As(IID_IOleObject, object));
  if (object) {
    ComPtr<IOleClientSite> site;
    CHECK_OK(object->GetClientSite(site.put()));
    CHECK(static_cast<bool>(site));
  }
  return control;
}

bool SameObject(IUnknown* one, IUnknown* other) {
  ComPtr<IUnknown> one_identity;
  ComPtr<IUnknown> other_identity;
  if (one == nullptr || other == nullptr) return false;
  one->QueryInterface(IID_IUnknown, one_identity.put_void());
  other->QueryInterface(IID_IUnknown, other_identity.put_void());
  return one_identity.get() == other_identity.get();
}

constexpr wchar_t SAVED_CAPTION[] = L"Saved through the container";

void CheckContainer(const Hosting& hosting) {
  CHECK(hosting.win_init() != FALSE);
  const std::wstring prog_id{client::PROG_ID};

  // A new control: the container runs InitNew, so the defaults hold.
  HostWindow first;
  CHECK(first.get() != nullptr);
  if (first.get() == nullptr) return;
  ComPtr<IUnknown> first_container;
  CHECK_OK(hosting.create_control(prog_id.c_str(), first.get(), nullptr, first_container.put()));
  ComPtr<IDispatch> created = HostedControl(hosting, first.get());
  if (!created) return;
  CHECK_EQ(ShowOf(created.get()), VARIANT_TRUE);
  CHECK_EQ(CaptionOf(created.get()), client::DEFAULT_ERROR_CAPTION);

  // Both settings changed and saved into a stream, as the container keeps them.
  Variant off = Variant::Boolean(false);
  Variant caption = Variant::Text(SAVED_CAPTION);
  CHECK_OK(client::Invoke(created.get(), client::ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYPUT,
                          {off.get()}));
  CHECK_OK(client::Invoke(created.get(), client::ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYPUT,
                          {caption.get()}));
  ComPtr<IPersistStreamInit> persist;
  CHECK_OK(created.As(IID_IPersistStreamInit, persist));
  if (!persist) return;
  CHECK_OK(persist->IsDirty());
  ComPtr<IStream> stream;
  CHECK_OK(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()));
  if (!stream) return;
  CHECK_OK(persist->Save(stream.get(), TRUE));
  CHECK_HR(persist->IsDirty(), S_FALSE);
  const LARGE_INTEGER start{};
  CHECK_OK(stream->Seek(start, STREAM_SEEK_SET, nullptr));

  // Reloaded: the container creates the control from the stream.
  HostWindow second;
  ComPtr<IUnknown> second_container;
  ComPtr<IUnknown> reloaded;
  CHECK_OK(hosting.create_control_ex(prog_id.c_str(), second.get(), stream.get(),
                                     second_container.put(), reloaded.put(), IID_NULL, nullptr));
  ComPtr<IDispatch> loaded = HostedControl(hosting, second.get());
  if (!loaded) return;
  CHECK(SameObject(loaded.get(), reloaded.get()));
  CHECK(!SameObject(loaded.get(), created.get()));
  CHECK_EQ(ShowOf(loaded.get()), VARIANT_FALSE);
  CHECK_EQ(CaptionOf(loaded.get()), SAVED_CAPTION);

  // An existing control attached to a window: hosted as it is, its settings untouched.
  ComPtr<IDispatch> existing = client::CreateControl();
  CHECK(static_cast<bool>(existing));
  if (!existing) return;
  Variant own = Variant::Text(L"Attached");
  CHECK_OK(client::Invoke(existing.get(), client::ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYPUT,
                          {own.get()}));
  HostWindow third;
  ComPtr<IUnknown> third_container;
  CHECK_OK(hosting.attach_control(existing.get(), third.get(), third_container.put()));
  ComPtr<IDispatch> attached = HostedControl(hosting, third.get());
  CHECK(SameObject(attached.get(), existing.get()));
  if (attached) CHECK_EQ(CaptionOf(attached.get()), L"Attached");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: atl_container ATL-DLL-NAME\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::printf("CoInitializeEx failed\n");
    return 2;
  }
  // Loaded for the life of the process: the hosting windows keep pointers into it.
  HMODULE atl = LoadLibraryA(argv[1]);
  CHECK(atl != nullptr);
  Hosting hosting;
  if (atl != nullptr) {
    const bool found = LoadHosting(atl, hosting);
    CHECK(found);
    if (found) CheckContainer(hosting);
  }
  CoUninitialize();
  const client::Tally& tally = client::CurrentTally();
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.failed == 0 && tally.passed > 0 ? 0 : 1;
}
