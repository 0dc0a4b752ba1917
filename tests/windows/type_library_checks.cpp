// The type library as hosts read it: the library, the class, the dual default interface with
// its twelve slots, and the empty default source interface.
#include <cstddef>
#include <string>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"
#include "sections.hpp"

namespace client {

namespace {

// Reads a type library through ITypeLib and ITypeInfo and compares what it finds with the expected
// identity values. TypeLibrarySection takes two routes to it: from the registry, walking library,
// class and the interfaces the class implements, and from a live control, whose own type
// information must lead to the same default interface and back to the same library.
// CheckDefaultInterface crosses from the dispatch half of the dual interface to its vtable half,
// and CheckSlots goes through the functions there.
std::wstring NameOf(ITypeInfo* info, MEMBERID id = MEMBERID_NIL) {
  Bstr name;
  // A failed lookup yields a placeholder text, so the caller's comparison shows a difference
  // instead of working on an unset name.
  if (FAILED(info->GetDocumentation(id, name.put(), nullptr, nullptr, nullptr))) return L"<none>";
  return name.str();
}

// The attributes of a type, released with it.
class TypeAttributes {
 public:
  // Borrows info without adding a reference: the ITypeInfo must outlive this object, because the
  // destructor hands the attributes back to it.
  explicit TypeAttributes(ITypeInfo* info) : info_(info) {
    if (FAILED(info_->GetTypeAttr(&attributes_))) attributes_ = nullptr;
  }
  ~TypeAttributes() {
    if (attributes_ != nullptr) info_->ReleaseTypeAttr(attributes_);
  }
  // A copy would release the same TYPEATTR twice.
  TypeAttributes(const TypeAttributes&) = delete;
  TypeAttributes& operator=(const TypeAttributes&) = delete;
  // Only usable after operator bool has answered true; after a failed GetTypeAttr this is a null
  // pointer.
  const TYPEATTR* operator->() const { return attributes_; }
  explicit operator bool() const { return attributes_ != nullptr; }

 private:
  ITypeInfo* info_;
  TYPEATTR* attributes_ = nullptr;
};

// True only when every wanted bit is set; further bits are allowed. With wanted 0x50 and flags
// 0x10 the result is false, where a plain non-zero test would pass.
bool HasFlags(WORD flags, WORD wanted) { return (flags & wanted) == wanted; }

void CheckLibrary(ITypeLib* library) {
  TLIBATTR* attributes = nullptr;
  CHECK_OK(library->GetLibAttr(&attributes));
  if (attributes == nullptr) return;
  CHECK(IsEqualGUID(attributes->guid, GuidOf(TYPE_LIBRARY_GUID)));
  CHECK_EQ(attributes->wMajorVerNum, 1);
  CHECK_EQ(attributes->wMinorVerNum, 0);
  CHECK(attributes->syskind == LIBRARY_SYSKIND);
  CHECK((attributes->wLibFlags & LIBFLAG_FCONTROL) != 0);
  // The TLIBATTR belongs to the library and goes back through it, after its last field has been
  // read.
  library->ReleaseTLibAttr(attributes);

  Bstr name;
  Bstr help;
  // Index -1 asks for the documentation of the library itself, not of one of its types.
  CHECK_OK(library->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr));
  CHECK_EQ(name.str(), LIBRARY_NAME);
  CHECK_EQ(help.str(), LIBRARY_HELP_STRING);
}

// Needs the vtable half of the dual interface: the pure virtual kind, the HRESULT return and the
// vtable offsets checked below are how that half describes its functions.
void CheckSlots(ITypeInfo* vtable_half) {
  const std::vector<ExpectedSlot>& slots = ExpectedSlots();
  TypeAttributes attributes(vtable_half);
  if (!attributes) return;
  CHECK_EQ(attributes->cFuncs, slots.size());
  // Bounded by both counts, so a missing or surplus function is reported by the check above and
  // never indexes past either list.
  for (std::size_t index = 0; index < slots.size() && index < attributes->cFuncs; ++index) {
    const ExpectedSlot& slot = slots[index];
    FUNCDESC* function = nullptr;
    CHECK_OK(vtable_half->GetFuncDesc(static_cast<UINT>(index), &function));
    if (function == nullptr) continue;
    // Added to both sides of the name comparison, it cannot change the result but makes a failure
    // tell which slot it came from, counted from 1.
    const std::wstring where = L" (slot " + std::to_wstring(index + 1) + L")";
    CHECK_EQ(NameOf(vtable_half, function->memid) + where, std::wstring{slot.name} + where);
    CHECK_EQ(function->memid, slot.id);
    CHECK_EQ(function->invkind, slot.kind);
    CHECK_EQ(function->funckind, FUNC_PUREVIRTUAL);
    CHECK_EQ(function->callconv, CC_STDCALL);
    CHECK_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
    // After the seven slots of IUnknown and IDispatch.
    CHECK_EQ(function->oVft, static_cast<SHORT>((7 + index) * sizeof(void*)));
    CHECK_EQ(function->cParams, static_cast<SHORT>(slot.parameters.size()));

    // The names a host sees for this member id: the member, then its parameters. A get
    // and a put share their member id and so the names of the get.
    const bool named_by_slot = index == 0 || slots[index - 1].id != slot.id;
    // Room for the member's name and three parameter names.
    BSTR names[4] = {};
    UINT name_count = 0;
    CHECK_OK(vtable_half->GetNames(function->memid, names, 4, &name_count));
    for (std::size_t p = 0;
         p < slot.parameters.size() && p < static_cast<std::size_t>(function->cParams); ++p) {
      const ExpectedParameter& expected = slot.parameters[p];
      const ELEMDESC& parameter = function->lprgelemdescParam[p];
      const TYPEDESC* type = &parameter.tdesc;
      CHECK_EQ(type->vt == VT_PTR, expected.pointer);
      // A pointer parameter is described in two steps, VT_PTR and then the type it points to. A
      // pointer to double is first seen as VT_PTR, then compared as VT_R8.
      if (type->vt == VT_PTR) type = type->lptdesc;
      CHECK_EQ(type->vt, expected.type);
      CHECK_EQ(parameter.paramdesc.wParamFlags, expected.flags);
      if (named_by_slot && !expected.name.empty()) {
        // names[0] is the member itself, so parameter 0 has its name in names[1], and name_count
        // must exceed p + 1.
        CHECK(p + 1 < name_count);
        if (p + 1 < name_count) {
          CHECK_EQ(std::wstring(names[p + 1], SysStringLen(names[p + 1])), expected.name);
        }
      }
    }
    // GetNames hands over the strings it allocated, so each one is freed here, once per slot.
    for (UINT n = 0; n < name_count; ++n) SysFreeString(names[n]);
    vtable_half->ReleaseFuncDesc(function);
  }
}

// Expects the dispatch half, which is what both the class and the control's GetTypeInfo give out.
// The vtable half is reached from it below.
void CheckDefaultInterface(ITypeInfo* dispatch_half) {
  TypeAttributes dispatch(dispatch_half);
  if (!dispatch) return;
  CHECK(IsEqualGUID(dispatch->guid, GuidOf(DEFAULT_INTERFACE_GUID)));
  CHECK_EQ(dispatch->typekind, TKIND_DISPATCH);
  CHECK_EQ(NameOf(dispatch_half), DEFAULT_INTERFACE_NAME);

  HREFTYPE vtable_reference = 0;
  ComPtr<ITypeInfo> vtable_half;
  // On the dispatch half of a dual interface, index -1 stands for the matching vtable interface
  // and not for a base.
  CHECK_OK(dispatch_half->GetRefTypeOfImplType(-1, &vtable_reference));
  CHECK_OK(dispatch_half->GetRefTypeInfo(vtable_reference, vtable_half.put()));
  if (!vtable_half) return;
  TypeAttributes vtable(vtable_half.get());
  CHECK_EQ(vtable->typekind, TKIND_INTERFACE);
  CHECK(HasFlags(vtable->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE |
                                         TYPEFLAG_FOLEAUTOMATION));
  CHECK(HasFlags(dispatch->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE |
                                           TYPEFLAG_FDISPATCHABLE));

  // Based on IDispatch.
  CHECK_EQ(vtable->cImplTypes, 1);
  HREFTYPE base_reference = 0;
  ComPtr<ITypeInfo> base;
  // On the vtable half, index 0 is the ordinary first base interface.
  CHECK_OK(vtable_half->GetRefTypeOfImplType(0, &base_reference));
  CHECK_OK(vtable_half->GetRefTypeInfo(base_reference, base.put()));
  if (base) {
    TypeAttributes base_attributes(base.get());
    CHECK(IsEqualGUID(base_attributes->guid, IID_IDispatch));
  }
  CheckSlots(vtable_half.get());
}

void CheckEventInterface(ITypeInfo* events) {
  TypeAttributes attributes(events);
  if (!attributes) return;
  CHECK(IsEqualGUID(attributes->guid, GuidOf(EVENT_INTERFACE_GUID)));
  CHECK_EQ(NameOf(events), EVENT_INTERFACE_NAME);
  CHECK_EQ(attributes->typekind, TKIND_DISPATCH);
  CHECK((attributes->wTypeFlags & TYPEFLAG_FHIDDEN) != 0);
  // Neither methods nor properties: the source interface is declared but has no members.
  CHECK_EQ(attributes->cFuncs, 0);
  CHECK_EQ(attributes->cVars, 0);
}

void CheckClass(ITypeLib* library) {
  ComPtr<ITypeInfo> coclass;
  CHECK_OK(library->GetTypeInfoOfGuid(GuidOf(CLASS_GUID), coclass.put()));
  if (!coclass) return;
  TypeAttributes attributes(coclass.get());
  CHECK_EQ(attributes->typekind, TKIND_COCLASS);
  CHECK(HasFlags(attributes->wTypeFlags, TYPEFLAG_FCONTROL | TYPEFLAG_FCANCREATE));
  CHECK_EQ(NameOf(coclass.get()), CLASS_NAME);
  CHECK_EQ(attributes->cImplTypes, 2);

  bool saw_default = false;
  bool saw_source = false;
  for (UINT index = 0; index < attributes->cImplTypes; ++index) {
    INT flags = 0;
    HREFTYPE reference = 0;
    ComPtr<ITypeInfo> implemented;
    CHECK_OK(coclass->GetImplTypeFlags(index, &flags));
    CHECK_OK(coclass->GetRefTypeOfImplType(index, &reference));
    CHECK_OK(coclass->GetRefTypeInfo(reference, implemented.put()));
    if (!implemented) continue;
    // Compared whole, not masked: the source interface carries the default flag too (1 | 2 = 3),
    // so a test of the default bit alone would send both interfaces into this branch.
    if (flags == IMPLTYPEFLAG_FDEFAULT) {
      saw_default = true;
      CheckDefaultInterface(implemented.get());
    } else if (flags == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) {
      saw_source = true;
      CheckEventInterface(implemented.get());
    }
  }
  // An interface with any other flags is passed over in the loop, so these two checks are what
  // notices that an expected one never turned up.
  CHECK(saw_default);
  CHECK(saw_source);
}

}  // namespace

void TypeLibrarySection() {
  // The registered library, as a host at design time finds it.
  ComPtr<ITypeLib> registered;
  // Looks the library up in the registry as version 1.0, so the server must be registered before
  // this section runs.
  CHECK_OK(LoadRegTypeLib(GuidOf(TYPE_LIBRARY_GUID), 1, 0, LOCALE_NEUTRAL, registered.put()));
  if (registered) {
    CheckLibrary(registered.get());
    CheckClass(registered.get());
  }

  // The object's own type information is the same library's default interface.
  ComPtr<IDispatch> control = CreateControl();
  CHECK(static_cast<bool>(control));
  if (!control) return;
  UINT count = 0;
  CHECK_OK(control->GetTypeInfoCount(&count));
  // For IDispatch a count of 1 means that type information is available; 0 would mean none.
  CHECK_EQ(count, 1U);
  ComPtr<ITypeInfo> info;
  CHECK_OK(control->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()));
  if (!info) return;
  CheckDefaultInterface(info.get());
  ComPtr<ITypeLib> containing;
  UINT index = 0;
  // Leads from the interface back to its library, which must pass the same checks as the
  // registered one. The index is required by the call but not compared.
  CHECK_OK(info->GetContainingTypeLib(containing.put(), &index));
  if (containing) CheckLibrary(containing.get());
}

}  // namespace client
