// VandrelCalcObject: one VandrelCalc control as a COM object. It answers the platform's
// interfaces by handing each call to the portable control (include/vandrelcalc/control) and
// translating values, statuses and the host's side between the two:
//
//   _VandrelCalc (dual)     the control's members; IDispatch through the type library
//   ISupportErrorInfo       failed calls carry an IErrorInfo saying what failed
//   IPersistPropertyBag     InitNew, Load and Save run InitProperties, ReadProperties and
//                           WriteProperties over the host's property bag
//   IPersistStreamInit      ... or over the host's stream (settings_stream.hpp); IsDirty
//                           follows the settings' changes since the last of these calls
//   IOleObject              the client site, the extent (always the control's own size),
//                           the misc status and the verbs: in-place activation, show, hide
//   IOleInPlaceObject       in-place (de)activation of a control without a window
//   IViewObject2            the design-time face: the 44 x 44 picture, drawn as asked
//   IOleControl             ambient property changes and frozen events (it raises none)
//   IProvideClassInfo2      the class's type information and its default source interface
//   IConnectionPointContainer  IPropertyNotifySink for change notifications, and the
//                           (silent) default source interface __VandrelCalc
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>
#include <olectl.h>

#include <atomic>
#include <memory>
#include <string_view>

#include "connection_point.hpp"
#include "type_library.hpp"
#include "vandrelcalc/control/host.hpp"
#include "vandrelcalc/control/vandrelcalc.hpp"

namespace vandrelcalc::windows {

// The platform measures a control's extent in HIMETRIC units (0.01 mm).
inline constexpr int HIMETRIC_PER_INCH = 2540;
inline constexpr int TWIPS_PER_INCH = 1440;

/// A size in twips as HIMETRIC, rounded to the nearest unit.
inline SIZEL HimetricOf(control::TwipsSize size) noexcept {
  return {MulDiv(size.width, HIMETRIC_PER_INCH, TWIPS_PER_INCH),
          MulDiv(size.height, HIMETRIC_PER_INCH, TWIPS_PER_INCH)};
}

class VandrelCalcObject final : public _VandrelCalc,
                                public ISupportErrorInfo,
                                public IPersistPropertyBag,
                                public IPersistStreamInit,
                                public IOleObject,
                                public IOleInPlaceObject,
                                public IViewObject2,
                                public IOleControl,
                                public IProvideClassInfo2,
                                public IConnectionPointContainer {
 public:
  /// A new control before either property handler has run, as interface riid.
  static HRESULT Create(REFIID riid, void** object) noexcept;

  VandrelCalcObject(const VandrelCalcObject&) = delete;
  VandrelCalcObject& operator=(const VandrelCalcObject&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument_error) override;

  // _VandrelCalc
  HRESULT STDMETHODCALLTYPE ClearVarList() override;
  HRESULT STDMETHODCALLTYPE GetVariableValue(BSTR varName, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE GetExpressionValue(BSTR* Exp, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE ShowAbout() override;
  HRESULT STDMETHODCALLTYPE get_ErrorShowEnabled(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE put_ErrorShowEnabled(VARIANT_BOOL NewVal) override;
  HRESULT STDMETHODCALLTYPE get_NumericalResult(double* Value) override;
  HRESULT STDMETHODCALLTYPE get_VarsList(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_ErrorCaptured(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE get_ErrorNumber(short* Value) override;
  HRESULT STDMETHODCALLTYPE get_ErrorWindowCaption(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE put_ErrorWindowCaption(BSTR NewVal) override;

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

  // IPersist, and InitNew: both persistence interfaces share them
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;

  // IPersistPropertyBag
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) override;

  // IPersistStreamInit
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clear_dirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR application, LPCOLESTR document) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD save_option) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* moniker) override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG message, IOleClientSite* site, LONG index,
                                   HWND parent, LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE IsUpToDate() override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* user_type) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advises) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* palette) override;

  // IOleWindow, IOleInPlaceObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;

  // IViewObject, IViewObject2
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspect_detail,
                                 DVTARGETDEVICE* target, HDC target_context, HDC context,
                                 LPCRECTL bounds, LPCRECTL window_bounds,
                                 BOOL(STDMETHODCALLTYPE* carry_on)(ULONG_PTR),
                                 ULONG_PTR carry_on_argument) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD aspect, LONG index, void* aspect_detail,
                                        DVTARGETDEVICE* target, HDC target_context,
                                        LOGPALETTE** colours) override;
  HRESULT STDMETHODCALLTYPE Freeze(DWORD aspect, LONG index, void* aspect_detail,
                                   DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target,
                                      SIZEL* size) override;

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* message) override;
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

  // IProvideClassInfo, IProvideClassInfo2
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

 private:
  // The host's side as the portable control sees it.
  class Site final : public control::HostSite {
   public:
    explicit Site(VandrelCalcObject& owner) noexcept : owner_(owner) {}
    control::Status NotifyPropertyChanged(std::u16string_view name) override;
    control::Status SetExtent(control::TwipsSize size) override;
    control::Status ShowMessageBox(std::u16string_view caption, std::u16string_view text,
                                   control::MessageBoxStyle style) override;

   private:
    VandrelCalcObject& owner_;
  };

  VandrelCalcObject() noexcept;
  ~VandrelCalcObject();
  HRESULT Initialise() noexcept;
  /// The window the host places the control in, for the owner of modal boxes; null when
  /// the control has no in-place site.
  HWND HostWindow() const noexcept;
  /// Becomes active in place in the client site, when the site has in-place support and
  /// agrees; false otherwise.
  bool ActivateInPlace() noexcept;

  std::atomic<ULONG> references_{1};
  ITypeInfo* dispatch_type_info_ = nullptr;   // _VandrelCalc as clients see it
  ITypeInfo* interface_type_info_ = nullptr;  // its vtable half, which the dispatch runs on
  ConnectionPoint property_notify_point_;
  ConnectionPoint event_point_;
  IOleClientSite* client_site_ = nullptr;
  IOleAdviseHolder* advise_holder_ = nullptr;
  IOleInPlaceSite* in_place_site_ = nullptr;  // held while active in place
  IAdviseSink* view_sink_ = nullptr;          // IViewObject::SetAdvise
  DWORD view_aspects_ = 0;
  DWORD view_flags_ = 0;
  ULONG events_frozen_ = 0;  // IOleControl::FreezeEvents nesting
  SIZEL extent_;             // HIMETRIC
  bool dirty_ = false;       // a setting was set since the last InitNew, Load or clearing Save
  Site site_;
  std::unique_ptr<control::VandrelCalc> control_;
};

}  // namespace vandrelcalc::windows
