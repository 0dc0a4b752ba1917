// VandrelCalcObject towards its container: the OLE object, the connection points, and the
// host's side that the portable control calls.
#include <initializer_list>
#include <iterator>
#include <optional>

#include "com_text.hpp"
#include "control_object.hpp"
#include "message_box.hpp"

#include "control/identity.hpp"
#include "control/members.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::windows {

using control::Status;
using control::StatusCode;

// ---------------------------------------------------------------------------------------
// IOleObject: what a control without a run-time window needs of it

HRESULT VandrelCalcObject::SetClientSite(IOleClientSite* site) {
  if (site != client_site_) InPlaceDeactivate();  // active only in the site it was placed in
  // The new site is counted before the old one is let go, so passing the site already held can't
  // drop its last reference in between. A null site just clears the field.
  if (site != nullptr) site->AddRef();
  if (client_site_ != nullptr) client_site_->Release();
  client_site_ = site;
  return S_OK;
}

HRESULT VandrelCalcObject::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  // The caller gets a reference of its own to release. Without a client site the call still
  // succeeds and hands back null.
  if (client_site_ != nullptr) client_site_->AddRef();
  *site = client_site_;
  return S_OK;
}

HRESULT VandrelCalcObject::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

// The save option is ignored: closing neither saves nor asks the host to. It only ends in-place
// activation, and the client site stays held until SetClientSite replaces it.
HRESULT VandrelCalcObject::Close(DWORD) { return InPlaceDeactivate(); }

HRESULT VandrelCalcObject::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

HRESULT VandrelCalcObject::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  // The out pointer is cleared even though the call fails, so the caller is not left with a stray
  // value to release.
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT VandrelCalcObject::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT VandrelCalcObject::GetClipboardData(DWORD, IDataObject** data) {
  if (data != nullptr) *data = nullptr;
  return E_NOTIMPL;
}

HRESULT VandrelCalcObject::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) {
  // The site passed with the verb is adopted only when none is set; one given earlier through
  // SetClientSite stays in force.
  if (client_site_ == nullptr && site != nullptr) SetClientSite(site);
  switch (verb) {
    // Shown and active: in place when the site supports it. The control has no window and
    // no user interface, so there is nothing else to show.
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
      // The result is dropped on purpose: a site that lacks in-place support or declines it still
      // gets S_OK, because the verb has nothing more to do.
      ActivateInPlace();
      return S_OK;
    case OLEIVERB_HIDE:
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

HRESULT VandrelCalcObject::EnumVerbs(IEnumOLEVERB** verbs) {
  // The verbs come from the class's registry entries, not from the switch in DoVerb, so the two
  // have to be kept in step.
  return OleRegEnumVerbs(CLSID_VandrelCalc, verbs);
}

HRESULT VandrelCalcObject::Update() { return S_OK; }

HRESULT VandrelCalcObject::IsUpToDate() { return S_OK; }

HRESULT VandrelCalcObject::GetUserClassID(CLSID* clsid) { return GetClassID(clsid); }

HRESULT VandrelCalcObject::GetUserType(DWORD form, LPOLESTR* user_type) {
  return OleRegGetUserType(CLSID_VandrelCalc, form, user_type);
}

HRESULT VandrelCalcObject::SetExtent(DWORD aspect, SIZEL* size) {
  // The requested size is checked for null but its value is never read.
  if (size == nullptr) return E_INVALIDARG;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // Whatever the host asks for, the control takes its own size again.
  return CompleteCall(control_->Resize(), u"Resize");
}

HRESULT VandrelCalcObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_INVALIDARG;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = extent_;
  return S_OK;
}

HRESULT VandrelCalcObject::Advise(IAdviseSink* sink, DWORD* connection) {
  // The holder is made on the first Advise, so Unadvise and EnumAdvise must both cope with there
  // being none yet.
  if (advise_holder_ == nullptr) {
    const HRESULT result = CreateOleAdviseHolder(&advise_holder_);
    if (FAILED(result)) return result;
  }
  return advise_holder_->Advise(sink, connection);
}

HRESULT VandrelCalcObject::Unadvise(DWORD connection) {
  // Without a holder no connection number was ever given out, so whatever number is passed is
  // unknown.
  if (advise_holder_ == nullptr) return OLE_E_NOCONNECTION;
  return advise_holder_->Unadvise(connection);
}

HRESULT VandrelCalcObject::EnumAdvise(IEnumSTATDATA** advises) {
  if (advises == nullptr) return E_POINTER;
  *advises = nullptr;
  // No holder means no sinks: success with a null enumerator.
  if (advise_holder_ == nullptr) return S_OK;
  return advise_holder_->EnumAdvise(advises);
}

HRESULT VandrelCalcObject::GetMiscStatus(DWORD, DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = control::MISC_STATUS;
  return S_OK;
}

HRESULT VandrelCalcObject::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

HWND VandrelCalcObject::HostWindow() const noexcept {
  // The site is queried afresh on each call instead of using in_place_site_, so a box finds its
  // owner even before the control has been activated in place.
  if (client_site_ == nullptr) return nullptr;
  IOleInPlaceSite* in_place = nullptr;
  if (FAILED(
          client_site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&in_place)))) {
    return nullptr;
  }
  HWND window = nullptr;
  // A failed call may have written to the handle, so it is reset to null, which callers take as no
  // owner.
  if (FAILED(in_place->GetWindow(&window))) window = nullptr;
  in_place->Release();
  return window;
}

// ---------------------------------------------------------------------------------------
// IConnectionPointContainer

HRESULT VandrelCalcObject::EnumConnectionPoints(IEnumConnectionPoints** points) {
  // FindConnectionPoint searches the same two points, so a new connection point has to be added in
  // both places.
  IConnectionPoint* const all[] = {&property_notify_point_, &event_point_};
  return CreateConnectionPointEnumerator(all, std::size(all), points);
}

HRESULT VandrelCalcObject::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  for (ConnectionPoint* candidate : {&property_notify_point_, &event_point_}) {
    if (IsEqualIID(riid, candidate->sink_iid())) {
      // This reference belongs to the caller, which releases it when done with the point.
      candidate->AddRef();
      *point = candidate;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

// ---------------------------------------------------------------------------------------
// The host's side

Status VandrelCalcObject::Site::NotifyPropertyChanged(std::u16string_view name) {
  // The flag is set before the name is looked up and the sinks are told, so the change counts as
  // unsaved even when the notification fails. Setting properties during InitNew or Load raises it
  // too, which is why those clear it as their last step.
  owner_.dirty_ = true;  // every set of a setting comes through here
  const std::optional<control::MemberId> id = control::FindMemberId(name);
  // An unknown name ends here, before a sink is called.
  if (!id) return Status{StatusCode::Failed, "no property is named " + Utf16ToUtf8(name)};
  const HRESULT result = owner_.property_notify_point_.NotifyEach<IPropertyNotifySink>(
      [&](IPropertyNotifySink* sink) { return sink->OnChanged(*id); });
  if (SUCCEEDED(result)) return Status{};
  return Status{StatusCode::Failed, "a property change sink refused the notification of " +
                                        Utf16ToUtf8(name) + " (" + HResultText(result) + ")"};
}

Status VandrelCalcObject::Site::SetExtent(control::TwipsSize size) {
  // Both GetExtent methods report this stored value. A side of 660 twips gives 660 * 2540 / 1440 =
  // 1164.17, kept as 1164.
  owner_.extent_ = HimetricOf(size);
  return Status{};
}

Status VandrelCalcObject::Site::ShowMessageBox(std::u16string_view caption,
                                               std::u16string_view text,
                                               control::MessageBoxStyle style) {
  // The owner window is looked up at the moment the box is shown, so it follows a change of site;
  // it may be null.
  return ShowModalBox(owner_.HostWindow(), caption, text, style);
}

}  // namespace vandrelcalc::windows
