// VandrelCalcObject in a visual container: the design-time face, in-place activation of a
// control that has no window, the control's side of the container's keyboard and ambient
// calls, and its class information.
#include "control_object.hpp"
#include "face_resource.h"
#include "server_module.hpp"

namespace vandrelcalc::windows {

// ---------------------------------------------------------------------------------------
// In-place activation: the site is told, and no window is made

bool VandrelCalcObject::ActivateInPlace() noexcept {
  if (in_place_site_ != nullptr) return true;
  if (client_site_ == nullptr) return false;
  IOleInPlaceSite* site = nullptr;
  if (FAILED(client_site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site)))) {
    return false;
  }
  if (site->CanInPlaceActivate() != S_OK || FAILED(site->OnInPlaceActivate())) {
    site->Release();
    return false;
  }
  in_place_site_ = site;
  return true;
}

HRESULT VandrelCalcObject::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = nullptr;
  return E_FAIL;  // windowless
}

HRESULT VandrelCalcObject::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT VandrelCalcObject::InPlaceDeactivate() {
  if (in_place_site_ == nullptr) return S_OK;
  IOleInPlaceSite* site = in_place_site_;
  in_place_site_ = nullptr;
  site->OnInPlaceDeactivate();
  site->Release();
  return S_OK;
}

HRESULT VandrelCalcObject::UIDeactivate() { return S_OK; }  // it never has a user interface

HRESULT VandrelCalcObject::SetObjectRects(LPCRECT position, LPCRECT) {
  // Without a window there is nothing to move; the size stays the control's own.
  return position == nullptr ? E_INVALIDARG : S_OK;
}

HRESULT VandrelCalcObject::ReactivateAndUndo() { return INPLACE_E_NOTUNDOABLE; }

// ---------------------------------------------------------------------------------------
// IViewObject2: the face

HRESULT VandrelCalcObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC context,
                                LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (context == nullptr || bounds == nullptr) return E_INVALIDARG;
  auto* const face = static_cast<HBITMAP>(
      LoadImageW(ServerModule(), MAKEINTRESOURCEW(VANDRELCALC_FACE_BITMAP_RESOURCE_ID),
                 IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (face == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  BITMAP picture{};
  GetObjectW(face, sizeof picture, &picture);
  HDC source = CreateCompatibleDC(context);
  HRESULT result = E_FAIL;
  if (source != nullptr) {
    HGDIOBJ previous_bitmap = SelectObject(source, face);
    // Whole pixels of the picture, never blended: a host that draws it at its own size gets
    // exactly the resource's colours.
    const int previous_mode = SetStretchBltMode(context, COLORONCOLOR);
    const BOOL drawn = StretchBlt(context, bounds->left, bounds->top, bounds->right - bounds->left,
                                  bounds->bottom - bounds->top, source, 0, 0, picture.bmWidth,
                                  picture.bmHeight, SRCCOPY);
    result = drawn ? S_OK : HRESULT_FROM_WIN32(GetLastError());
    if (previous_mode != 0) SetStretchBltMode(context, previous_mode);
    SelectObject(source, previous_bitmap);
    DeleteDC(source);
  }
  DeleteObject(face);
  return result;
}

HRESULT VandrelCalcObject::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                       LOGPALETTE** colours) {
  if (colours == nullptr) return E_POINTER;
  *colours = nullptr;
  return S_FALSE;  // no palette of its own
}

HRESULT VandrelCalcObject::Freeze(DWORD, LONG, void*, DWORD* cookie) {
  if (cookie != nullptr) *cookie = 0;
  return E_NOTIMPL;  // the face never changes
}

HRESULT VandrelCalcObject::Unfreeze(DWORD) { return E_NOTIMPL; }

HRESULT VandrelCalcObject::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  if (sink != nullptr) sink->AddRef();
  if (view_sink_ != nullptr) view_sink_->Release();
  view_sink_ = sink;
  view_aspects_ = aspects;
  view_flags_ = flags;
  // The face never changes, so the only notice ever sent is the one asked for at once.
  if (sink != nullptr && (flags & ADVF_PRIMEFIRST) != 0) sink->OnViewChange(DVASPECT_CONTENT, -1);
  return S_OK;
}

HRESULT VandrelCalcObject::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  if (aspects != nullptr) *aspects = view_aspects_;
  if (flags != nullptr) *flags = view_flags_;
  if (sink != nullptr) {
    if (view_sink_ != nullptr) view_sink_->AddRef();
    *sink = view_sink_;
  }
  return S_OK;
}

HRESULT VandrelCalcObject::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = extent_;
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// IOleControl

HRESULT VandrelCalcObject::GetControlInfo(CONTROLINFO* info) {
  if (info == nullptr) return E_POINTER;
  // No mnemonics, and the Enter and Esc keys mean nothing to it.
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

HRESULT VandrelCalcObject::OnMnemonic(MSG*) { return E_NOTIMPL; }

// It reads no ambient property: the owner of its boxes is asked for when a box is shown.
HRESULT VandrelCalcObject::OnAmbientPropertyChange(DISPID) { return S_OK; }

HRESULT VandrelCalcObject::FreezeEvents(BOOL freeze) {
  // The control raises no events, so freezing them only keeps count.
  if (freeze) {
    ++events_frozen_;
  } else if (events_frozen_ > 0) {
    --events_frozen_;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// IProvideClassInfo2

HRESULT VandrelCalcObject::GetClassInfo(ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  ITypeLib* library = nullptr;
  HRESULT result = LoadServerTypeLibrary(&library);
  if (FAILED(result)) return result;
  result = library->GetTypeInfoOfGuid(CLSID_VandrelCalc, info);
  library->Release();
  return result;
}

HRESULT VandrelCalcObject::GetGUID(DWORD kind, GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = DIID___VandrelCalc;
  return S_OK;
}

}  // namespace vandrelcalc::windows
