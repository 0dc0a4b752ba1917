// VandrelCalcObject: creation, IUnknown, IDispatch and the control's members.
#include "control_object.hpp"

#include <new>
#include <string>
#include <utility>

#include "com_text.hpp"
#include "dispatch_arguments.hpp"
#include "server_module.hpp"

#include "control/members.hpp"

namespace vandrelcalc::windows {

namespace {

using control::Status;
using control::StatusCode;

// The published name of member id, for the descriptions of its failures.
std::u16string_view MemberName(control::MemberId id) noexcept {
  // The first entry with this id wins. An id that is not in the table gets the control's own name,
  // so a description always has something to name.
  for (const control::MemberInfo& member : control::CONTROL_MEMBERS) {
    if (member.id == id) return member.name;
  }
  return u"VandrelCalc";
}

// Runs the body of member id's slot: what it throws (only ever bad_alloc: the control
// itself returns statuses) becomes a failed call too.
template <typename Body>
HRESULT RunMember(control::MemberId id, Body&& body) noexcept {
  // An exception must not cross a COM call, so whatever can allocate belongs inside body. The more
  // specific handler comes first, or out of memory would be reported as a general failure.
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return CompleteCall(Status{StatusCode::OutOfMemory, "out of memory"}, MemberName(id));
  } catch (...) {
    return CompleteCall(Status{StatusCode::Failed}, MemberName(id));
  }
}

// Hands a text result out; a failed allocation is a failed call.
HRESULT GiveText(std::u16string_view text, BSTR* out, control::MemberId id) noexcept {
  *out = AllocateBstr(text);
  if (*out != nullptr) return S_OK;
  return CompleteCall(Status{StatusCode::OutOfMemory, "no memory for the result"}, MemberName(id));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation and IUnknown

VandrelCalcObject::VandrelCalcObject() noexcept
    : property_notify_point_(*this, IID_IPropertyNotifySink),
      event_point_(*this, DIID___VandrelCalc),
      extent_(HimetricOf({control::CONTROL_SIZE_TWIPS, control::CONTROL_SIZE_TWIPS})),
      site_(*this) {
  // Counted from construction, so that the destructor's UncountObject balances it even when
  // Initialise fails later.
  CountObject();
}

VandrelCalcObject::~VandrelCalcObject() {
  // The control works through site_, which refers back to this object, so it goes while the host's
  // interfaces are still held. Left to the member destructors, it would go only after the releases
  // below. The null checks matter because a failed Initialise can leave any of these pointers
  // unset.
  control_.reset();
  if (in_place_site_ != nullptr) in_place_site_->Release();
  if (view_sink_ != nullptr) view_sink_->Release();
  if (advise_holder_ != nullptr) advise_holder_->Release();
  if (client_site_ != nullptr) client_site_->Release();
  if (interface_type_info_ != nullptr) interface_type_info_->Release();
  if (dispatch_type_info_ != nullptr) dispatch_type_info_->Release();
  UncountObject();
}

// Needs a non-null object pointer, which it sets to null before anything can fail.
HRESULT VandrelCalcObject::Create(REFIID riid, void** object) noexcept {
  *object = nullptr;
  auto* created = new (std::nothrow) VandrelCalcObject();
  if (created == nullptr) return E_OUTOFMEMORY;
  HRESULT result = created->Initialise();
  if (SUCCEEDED(result)) result = created->QueryInterface(riid, object);
  // Drops the reference the object was born with. After a successful query the count goes from 2
  // to 1, which is the caller's. After a failure it goes from 1 to 0 and the object deletes
  // itself, so no error path needs its own cleanup.
  created->Release();
  return result;
}

// Must succeed before any interface is handed out: the members use control_ and both type infos
// without checking for null. When it stops early, the destructor releases what was already set.
HRESULT VandrelCalcObject::Initialise() noexcept {
  ITypeLib* library = nullptr;
  HRESULT result = LoadServerTypeLibrary(&library);
  if (FAILED(result)) return result;
  result = library->GetTypeInfoOfGuid(IID__VandrelCalc, &dispatch_type_info_);
  library->Release();
  if (FAILED(result)) return result;

  // The dispatch runs on the vtable half of the dual interface.
  HREFTYPE vtable_half = 0;
  // Index -1 asks a dual interface's dispatch description for the vtable interface behind it. If
  // there is no such reference, the one description serves both roles.
  if (SUCCEEDED(dispatch_type_info_->GetRefTypeOfImplType(-1, &vtable_half))) {
    result = dispatch_type_info_->GetRefTypeInfo(vtable_half, &interface_type_info_);
    if (FAILED(result)) return result;
  } else {
    // Both pointers now name the same object and the destructor releases each, so the second one
    // needs its own reference.
    dispatch_type_info_->AddRef();
    interface_type_info_ = dispatch_type_info_;
  }

  try {
    control_ = std::make_unique<control::VandrelCalc>(site_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT VandrelCalcObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, IID__VandrelCalc)) {
    *object = static_cast<_VandrelCalc*>(this);
  } else if (IsEqualIID(riid, IID_ISupportErrorInfo)) {
    *object = static_cast<ISupportErrorInfo*>(this);
  } else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistPropertyBag)) {
    *object = static_cast<IPersistPropertyBag*>(this);
  } else if (IsEqualIID(riid, IID_IPersistStreamInit)) {
    *object = static_cast<IPersistStreamInit*>(this);
  } else if (IsEqualIID(riid, IID_IOleObject)) {
    *object = static_cast<IOleObject*>(this);
  } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject)) {
    *object = static_cast<IOleInPlaceObject*>(this);
  } else if (IsEqualIID(riid, IID_IViewObject) || IsEqualIID(riid, IID_IViewObject2)) {
    *object = static_cast<IViewObject2*>(this);
  } else if (IsEqualIID(riid, IID_IOleControl)) {
    *object = static_cast<IOleControl*>(this);
  } else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2)) {
    *object = static_cast<IProvideClassInfo2*>(this);
  } else if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
    *object = static_cast<IConnectionPointContainer*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG VandrelCalcObject::AddRef() { return ++references_; }

ULONG VandrelCalcObject::Release() {
  // The count is kept in a local because references_ no longer exists after the delete. The
  // decrement is atomic, so just one caller can see 0.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// ---------------------------------------------------------------------------------------
// IDispatch: through the type library

HRESULT VandrelCalcObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT VandrelCalcObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // There is one description, at index 0, which matches the count of 1 reported above. The caller
  // receives its own reference to it.
  if (index != 0) return DISP_E_BADINDEX;
  dispatch_type_info_->AddRef();
  *info = dispatch_type_info_;
  return S_OK;
}

HRESULT VandrelCalcObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                         DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // Names are looked up in the same description that Invoke runs on, so the ids found here are the
  // ones it accepts. The locale is ignored.
  return interface_type_info_->GetIDsOfNames(names, count, ids);
}

HRESULT VandrelCalcObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* parameters,
                                  VARIANT* result, EXCEPINFO* exception, UINT* argument_error) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // The description of an earlier failure must not pass for this call's.
  SetErrorInfo(0, nullptr);
  DISPPARAMS no_arguments{};
  try {
    DispatchArguments arguments;
    const HRESULT prepared = arguments.Prepare(
        id, flags, parameters != nullptr ? *parameters : no_arguments, argument_error);
    if (FAILED(prepared)) return prepared;
    return interface_type_info_->Invoke(static_cast<_VandrelCalc*>(this), id, flags,
                                        arguments.parameters(), result, exception, argument_error);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---------------------------------------------------------------------------------------
// _VandrelCalc: the control's members

HRESULT VandrelCalcObject::ClearVarList() {
  return RunMember(control::MEMBER_ID_CLEAR_VAR_LIST, [&] {
    return CompleteCall(control_->ClearVarList(), MemberName(control::MEMBER_ID_CLEAR_VAR_LIST));
  });
}

HRESULT VandrelCalcObject::GetVariableValue(BSTR varName, BSTR* Value) {
  constexpr control::MemberId ID = control::MEMBER_ID_GET_VARIABLE_VALUE;
  // A null out pointer is answered directly, without an IErrorInfo. From here on Value is null on
  // each failing path, so the caller has nothing to free.
  if (Value == nullptr) return E_POINTER;
  *Value = nullptr;
  return RunMember(ID, [&] {
    std::u16string value;
    const Status status = control_->GetVariableValue(TextOf(varName), value);
    if (!status.ok()) return CompleteCall(status, MemberName(ID));
    return GiveText(value, Value, ID);
  });
}

HRESULT VandrelCalcObject::GetExpressionValue(BSTR* Exp, BSTR* Value) {
  constexpr control::MemberId ID = control::MEMBER_ID_GET_EXPRESSION_VALUE;
  if (Exp == nullptr || Value == nullptr) return E_POINTER;
  *Value = nullptr;
  return RunMember(ID, [&] {
    // The control changes the expression in place, so it works on a copy. A view of *Exp would
    // also dangle once ReplaceBstr frees the old BSTR.
    std::u16string exp{TextOf(*Exp)};
    std::u16string value;
    const Status status = control_->GetExpressionValue(exp, value);
    // Exp goes back folded and cut, also after a failure.
    if (!ReplaceBstr(Exp, exp)) {
      return CompleteCall(Status{StatusCode::OutOfMemory, "no memory for Exp"}, MemberName(ID));
    }
    // The evaluation's failure is looked at only after Exp was written back. If that write itself
    // runs out of memory, its error is returned in place of the evaluation's.
    if (!status.ok()) return CompleteCall(status, MemberName(ID));
    return GiveText(value, Value, ID);
  });
}

HRESULT VandrelCalcObject::ShowAbout() {
  return RunMember(control::MEMBER_ID_SHOW_ABOUT, [&] {
    return CompleteCall(control_->ShowAbout(), MemberName(control::MEMBER_ID_SHOW_ABOUT));
  });
}

HRESULT VandrelCalcObject::get_ErrorShowEnabled(VARIANT_BOOL* Value) {
  // The getters for plain numbers and flags build no text, so a null out pointer is the one
  // failure they report.
  if (Value == nullptr) return E_POINTER;
  *Value = control_->ErrorShowEnabled();
  return S_OK;
}

HRESULT VandrelCalcObject::put_ErrorShowEnabled(VARIANT_BOOL NewVal) {
  constexpr control::MemberId ID = control::MEMBER_ID_ERROR_SHOW_ENABLED;
  return RunMember(
      ID, [&] { return CompleteCall(control_->SetErrorShowEnabled(NewVal), MemberName(ID)); });
}

HRESULT VandrelCalcObject::get_NumericalResult(double* Value) {
  if (Value == nullptr) return E_POINTER;
  *Value = control_->NumericalResult();
  return S_OK;
}

HRESULT VandrelCalcObject::get_VarsList(BSTR* Value) {
  constexpr control::MemberId ID = control::MEMBER_ID_VARS_LIST;
  if (Value == nullptr) return E_POINTER;
  *Value = nullptr;
  // The list text lasts until the end of this expression, past the copy made in GiveText, even if
  // VarsList returns a temporary. The call sits inside RunMember so that an allocation failing
  // while the list is built becomes a failed call.
  return RunMember(ID, [&] { return GiveText(control_->VarsList(), Value, ID); });
}

HRESULT VandrelCalcObject::get_ErrorCaptured(VARIANT_BOOL* Value) {
  if (Value == nullptr) return E_POINTER;
  *Value = control_->ErrorCaptured();
  return S_OK;
}

HRESULT VandrelCalcObject::get_ErrorNumber(short* Value) {
  if (Value == nullptr) return E_POINTER;
  *Value = control_->ErrorNumber();
  return S_OK;
}

HRESULT VandrelCalcObject::get_ErrorWindowCaption(BSTR* Value) {
  constexpr control::MemberId ID = control::MEMBER_ID_ERROR_WINDOW_CAPTION;
  if (Value == nullptr) return E_POINTER;
  *Value = nullptr;
  return GiveText(control_->ErrorWindowCaption(), Value, ID);
}

HRESULT VandrelCalcObject::put_ErrorWindowCaption(BSTR NewVal) {
  constexpr control::MemberId ID = control::MEMBER_ID_ERROR_WINDOW_CAPTION;
  return RunMember(ID, [&] {
    // The text is copied, so NewVal stays the caller's to free. A null BSTR sets an empty caption.
    return CompleteCall(control_->SetErrorWindowCaption(std::u16string{TextOf(NewVal)}),
                        MemberName(ID));
  });
}

HRESULT VandrelCalcObject::InterfaceSupportsErrorInfo(REFIID riid) {
  // S_FALSE is also a success code, so a caller has to compare with S_OK and not use SUCCEEDED.
  // The two interfaces named here are the ones whose calls end in CompleteCall.
  return IsEqualIID(riid, IID__VandrelCalc) || IsEqualIID(riid, IID_IDispatch) ? S_OK : S_FALSE;
}

}  // namespace vandrelcalc::windows
