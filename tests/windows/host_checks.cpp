// The control's side of its host: change notifications through an IPropertyNotifySink
// connection point, the extent through IOleObject, and the modal boxes, read back through
// the server's message-box test seam.
#include <string>
#include <vector>

#include <ocidl.h>
#include <oleidl.h>
#include <olectl.h>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"
#include "sections.hpp"
#include "vandrelcalc_windows.h"

namespace client {

namespace {

// A sink that records each changed id in call order and replies with a settable status. It is an
// ordinary local object with fixed reference counts, so no Release ever destroys it. Whoever
// advises it has to unadvise before it goes out of scope, or the control would keep a pointer to a
// dead object.
class ChangeSink final : public IPropertyNotifySink {
 public:
  std::vector<DISPID> changed;
  // Returned by OnChanged after the id is recorded, so a notification that the sink fails is still
  // counted in changed.
  HRESULT answer = S_OK;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // Both ids get the same pointer, and no AddRef is needed because the counts are constants.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyNotifySink)) {
      *object = static_cast<IPropertyNotifySink*>(this);
      return S_OK;
    }
    *object = nullptr;
    // COM requires the out pointer to be null when the interface is refused.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the client's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnChanged(DISPID id) override {
    changed.push_back(id);
    return answer;
  }
  // S_OK permits the edit; S_FALSE would forbid it.
  HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return S_OK; }
};

// One recorded box. The strings are copied because the caller's pointers need only last for the
// duration of the call.
struct ShownBox {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT type;
};

// The hook is a plain function pointer without a context argument, so the recorder and the checks
// share these two variables.
std::vector<ShownBox> shown_boxes;
int box_answer = IDOK;

// Has the signature of MessageBoxW but returns at once, so the run does not wait for someone to
// click.
int WINAPI RecordBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  shown_boxes.push_back({owner, text, caption, type});
  return box_answer;
}

// The server's test seam, found as any client finds an export.
VandrelCalcMessageBoxFunction SetBoxHook(VandrelCalcMessageBoxFunction hook) {
  // This finds only a module that is already loaded, and takes no reference to it. A control
  // therefore has to exist in this process before the hook can be set.
  HMODULE server = GetModuleHandleW(L"VandrelCalc.dll");
  CHECK(server != nullptr);
  if (server == nullptr) return nullptr;
  // The function type comes from the header's declaration, so the call here follows any change
  // made there.
  auto set_hook = reinterpret_cast<decltype(&VandrelCalcSetMessageBoxHook)>(
      reinterpret_cast<void*>(GetProcAddress(server, "VandrelCalcSetMessageBoxHook")));
  CHECK(set_hook != nullptr);
  // The result is the function that was installed before, or null when the export is not found.
  return set_hook != nullptr ? set_hook(hook) : nullptr;
}

void CheckNotifications() {
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IConnectionPointContainer> container;
  CHECK(static_cast<bool>(control));
  if (!control) return;
  CHECK_OK(control.As(IID_IConnectionPointContainer, container));
  if (!container) return;

  ComPtr<IConnectionPoint> point;
  CHECK_OK(container->FindConnectionPoint(IID_IPropertyNotifySink, point.put()));
  ComPtr<IConnectionPoint> events;
  CHECK_OK(container->FindConnectionPoint(GuidOf(EVENT_INTERFACE_GUID), events.put()));
  ComPtr<IConnectionPoint> none;
  // IDispatch is not one of the control's connection points, so the lookup has to be refused.
  CHECK_HR(container->FindConnectionPoint(IID_IDispatch, none.put()), CONNECT_E_NOCONNECTION);
  if (!point) return;
  IID iid{};
  CHECK_OK(point->GetConnectionInterface(&iid));
  CHECK(IsEqualIID(iid, IID_IPropertyNotifySink));

  // Both points are enumerated.
  ComPtr<IEnumConnectionPoints> all;
  CHECK_OK(container->EnumConnectionPoints(all.put()));
  if (all) {
    // Three are asked for although two are expected: S_FALSE with a count of 2 shows that there is
    // no third.
    IConnectionPoint* points[3] = {};
    ULONG fetched = 0;
    CHECK_HR(all->Next(3, points, &fetched), S_FALSE);
    CHECK_EQ(fetched, 2UL);
    // Next hands over a reference with each pointer, which the caller must release.
    for (ULONG i = 0; i < fetched; ++i) points[i]->Release();
  }

  ChangeSink sink;
  DWORD cookie = 0;
  CHECK_OK(point->Advise(&sink, &cookie));
  CHECK(cookie != 0);

  // Every set notifies, also with an unchanged value; nothing else does.
  Variant yes = Variant::Boolean(true);
  CHECK_OK(Invoke(control.get(), ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYPUT, {yes.get()}));
  CHECK_OK(Invoke(control.get(), ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYPUT, {yes.get()}));
  Variant caption = Variant::Text(L"Oops");
  CHECK_OK(Invoke(control.get(), ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYPUT, {caption.get()}));
  // A valid expression, since ErrorShowEnabled is on and no message-box hook is set here: an error
  // would open a real box.
  Variant exp = Variant::Text(L"1");
  Variant result;
  CHECK_OK(
      Invoke(control.get(), ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {exp.get()}, result.get()));
  const std::vector<DISPID> expected{ID_ERROR_SHOW_ENABLED, ID_ERROR_SHOW_ENABLED,
                                     ID_ERROR_WINDOW_CAPTION};
  // Comparing the whole list checks order and count together, and that the evaluation added
  // nothing.
  CHECK(sink.changed == expected);

  // A sink that fails the notification fails the set, after the value has changed.
  sink.answer = E_FAIL;
  Variant refused = Variant::Text(L"Refused");
  EXCEPINFO exception{};
  // The sink's failure arrives as DISP_E_EXCEPTION with the details in the EXCEPINFO, whose three
  // strings belong to the caller and are freed below.
  CHECK_HR(Invoke(control.get(), ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYPUT, {refused.get()},
                  nullptr, &exception),
           DISP_E_EXCEPTION);
  CHECK(exception.bstrDescription != nullptr &&
        std::wstring(exception.bstrDescription).find(L"ErrorWindowCaption") != std::wstring::npos);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  Variant now;
  CHECK_OK(Invoke(control.get(), ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYGET, {}, now.get()));
  CHECK_EQ(now.text(), L"Refused");

  CHECK_OK(point->Unadvise(cookie));
  CHECK_HR(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  // Four by now: three successful sets and the one the sink failed. The set that follows must
  // leave it at four.
  const std::size_t before = sink.changed.size();
  CHECK_OK(Invoke(control.get(), ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYPUT, {yes.get()}));
  CHECK_EQ(sink.changed.size(), before);

  // InitNew sends none.
  CHECK_OK(point->Advise(&sink, &cookie));
  // With the sink answering S_OK again, a stray notification would show up as a longer list rather
  // than as a failed InitNew.
  sink.answer = S_OK;
  ComPtr<IPersistPropertyBag> persist;
  CHECK_OK(control.As(IID_IPersistPropertyBag, persist));
  if (persist) CHECK_OK(persist->InitNew());
  CHECK_EQ(sink.changed.size(), before);
  CHECK_OK(point->Unadvise(cookie));
}

void CheckExtent() {
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IOleObject> object;
  if (!control) return;
  CHECK_OK(control.As(IID_IOleObject, object));
  if (!object) return;
  SIZEL size{};
  CHECK_OK(object->GetExtent(DVASPECT_CONTENT, &size));
  CHECK_EQ(size.cx, CONTROL_EXTENT_HIMETRIC);
  CHECK_EQ(size.cy, CONTROL_EXTENT_HIMETRIC);
  // Whatever the host asks for, the control keeps its own size.
  for (SIZEL asked : {SIZEL{5000, 300}, SIZEL{1, 1}, SIZEL{CONTROL_EXTENT_HIMETRIC, 99999}}) {
    // The request is answered with success even though the size stays as it was. The third size
    // has the right width, so only its height is at odds.
    CHECK_OK(object->SetExtent(DVASPECT_CONTENT, &asked));
    SIZEL now{};
    CHECK_OK(object->GetExtent(DVASPECT_CONTENT, &now));
    CHECK_EQ(now.cx, CONTROL_EXTENT_HIMETRIC);
    CHECK_EQ(now.cy, CONTROL_EXTENT_HIMETRIC);
  }
  DWORD status = 0;
  CHECK_OK(object->GetMiscStatus(DVASPECT_CONTENT, &status));
  CHECK_EQ(status, MISC_STATUS);
  CLSID clsid{};
  CHECK_OK(object->GetUserClassID(&clsid));
  CHECK(IsEqualCLSID(clsid, GuidOf(CLASS_GUID)));
}

// Checks what the about box and the error box have in common. The masks pick out the button, icon
// and modality bits, so other flags in type are not compared.
void CheckBox(const ShownBox& box, std::wstring_view caption) {
  CHECK_EQ(box.caption, caption);
  CHECK_EQ(box.type & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  // Without an in-place site there is no window to own it: modal to the thread.
  CHECK(box.owner == nullptr);
  CHECK_EQ(box.type & MB_MODEMASK, static_cast<UINT>(MB_TASKMODAL));
}

void CheckMessageBoxes() {
  ComPtr<IDispatch> control = CreateControl();
  ComPtr<IPersistPropertyBag> persist;
  if (!control) return;
  CHECK_OK(control.As(IID_IPersistPropertyBag, persist));
  if (!persist) return;
  // Installed before the first call that can open a box. The early returns all come before this
  // line, so the restoring call at the end is reached.
  const VandrelCalcMessageBoxFunction previous = SetBoxHook(&RecordBox);
  CHECK(previous != nullptr);  // MessageBoxW
  shown_boxes.clear();

  // The about box.
  CHECK_OK(Invoke(control.get(), ID_SHOW_ABOUT, DISPATCH_METHOD, {}));
  CHECK_EQ(shown_boxes.size(), 1U);
  if (shown_boxes.size() == 1) {
    CheckBox(shown_boxes[0], ABOUT_CAPTION);
    CHECK(shown_boxes[0].text.starts_with(ABOUT_FIRST_LINES));
    CHECK(!shown_boxes[0].text.ends_with(L"\r\n"));
  }

  // The error box of a new instance: the first error, under the default caption.
  CHECK_OK(persist->InitNew());
  shown_boxes.clear();
  // Two divisions by zero in one expression, yet one box is expected. The text is passed by value,
  // so the same Variant serves the later evaluations too.
  Variant exp = Variant::Text(L"1/0+1/0");
  Variant result;
  CHECK_OK(
      Invoke(control.get(), ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {exp.get()}, result.get()));
  CHECK_EQ(result.text(), L"Error");
  CHECK_EQ(shown_boxes.size(), 1U);
  if (shown_boxes.size() == 1) {
    CheckBox(shown_boxes[0], DEFAULT_ERROR_CAPTION);
    CHECK(shown_boxes[0].text.starts_with(L"错误号：5\r\n错误信息："));
  }

  // Under the host's caption; none while ErrorShowEnabled is false.
  Variant caption = Variant::Text(L"Mine");
  CHECK_OK(Invoke(control.get(), ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYPUT, {caption.get()}));
  shown_boxes.clear();
  Variant again;
  CHECK_OK(
      Invoke(control.get(), ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {exp.get()}, again.get()));
  CHECK_EQ(shown_boxes.size(), 1U);
  if (!shown_boxes.empty()) CHECK_EQ(shown_boxes[0].caption, L"Mine");
  Variant off = Variant::Boolean(false);
  CHECK_OK(Invoke(control.get(), ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYPUT, {off.get()}));
  shown_boxes.clear();
  Variant quiet;
  CHECK_OK(
      Invoke(control.get(), ID_GET_EXPRESSION_VALUE, DISPATCH_METHOD, {exp.get()}, quiet.get()));
  CHECK(shown_boxes.empty());

  // A box that cannot be shown fails ShowAbout, saying so.
  box_answer = 0;
  EXCEPINFO exception{};
  // ErrorShowEnabled is still false here, but it governs only the error box: ShowAbout tries to
  // show its box regardless.
  CHECK_HR(Invoke(control.get(), ID_SHOW_ABOUT, DISPATCH_METHOD, {}, nullptr, &exception),
           DISP_E_EXCEPTION);
  CHECK(exception.bstrDescription != nullptr &&
        std::wstring(exception.bstrDescription).find(L"ShowAbout") != std::wstring::npos);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  // The variable outlives this function, so the normal answer is put back.
  box_answer = IDOK;

  // Restoring the default hands back the recorder.
  CHECK(SetBoxHook(nullptr) == &RecordBox);
}

}  // namespace

// Each check creates its own control, so settings and connections do not carry over from one to
// the next.
void HostSection() {
  CheckNotifications();
  CheckExtent();
  CheckMessageBoxes();
}

}  // namespace client
