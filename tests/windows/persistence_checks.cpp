// IPersistPropertyBag driven with the client's own property bag: a new instance, loading
// with keys present, missing, blank or unconvertible, saving, and a bag that refuses writes.
#include <string>

#include "check.hpp"
#include "com_client.hpp"
#include "expected_identity.hpp"
#include "property_bag.hpp"
#include "sections.hpp"

namespace client {

namespace {

const std::wstring SHOW_KEY = L"ErrorShowEnabled";
const std::wstring CAPTION_KEY = L"ErrorWindowCaption";

struct Settings {
  VARIANT_BOOL show;
  std::wstring caption;
};

Settings SettingsOf(IDispatch* control) {
  Variant show;
  Variant caption;
  CHECK_OK(Invoke(control, ID_ERROR_SHOW_ENABLED, DISPATCH_PROPERTYGET, {}, show.get()));
  CHECK_OK(Invoke(control, ID_ERROR_WINDOW_CAPTION, DISPATCH_PROPERTYGET, {}, caption.get()));
  return {V_BOOL(show.get()), caption.text()};
}

struct Persisted {
  ComPtr<IDispatch> control;
  ComPtr<IPersistPropertyBag> persist;
};

Persisted CreatePersisted() {
  Persisted created{CreateControl(), {}};
  CHECK(static_cast<bool>(created.control));
  if (created.control) {
    CHECK_OK(created.control.As(IID_IPersistPropertyBag, created.persist));
  }
  return created;
}

void CheckNewInstance() {
  Persisted calc = CreatePersisted();
  if (!calc.persist) return;
  CLSID clsid{};
  CHECK_OK(calc.persist->GetClassID(&clsid));
  CHECK(IsEqualCLSID(clsid, GuidOf(CLASS_GUID)));

  CHECK_OK(calc.persist->InitNew());
  const Settings settings = SettingsOf(calc.control.get());
  CHECK_EQ(settings.show, VARIANT_TRUE);
  CHECK_EQ(settings.caption, DEFAULT_ERROR_CAPTION);

  // Saving writes both keys, also when they hold a new instance's values.
  PropertyBag bag;
  CHECK_OK(calc.persist->Save(&bag, TRUE, FALSE));
  CHECK_EQ(bag.size(), 2U);
  if (bag.Has(SHOW_KEY)) {
    CHECK_EQ(V_VT(&bag.At(SHOW_KEY)), VT_BOOL);
    CHECK_EQ(V_BOOL(&bag.At(SHOW_KEY)), VARIANT_TRUE);
  }
  CHECK(bag.Has(CAPTION_KEY));
  if (bag.Has(CAPTION_KEY)) {
    CHECK_EQ(V_VT(&bag.At(CAPTION_KEY)), VT_BSTR);
    CHECK_EQ(std::wstring(V_BSTR(&bag.At(CAPTION_KEY))), DEFAULT_ERROR_CAPTION);
  }
}

void CheckLoad() {
  {
    // Neither key: false and the empty caption, since InitProperties never ran.
    Persisted calc = CreatePersisted();
    if (!calc.persist) return;
    PropertyBag empty;
    CHECK_OK(calc.persist->Load(&empty, nullptr));
    const Settings settings = SettingsOf(calc.control.get());
    CHECK_EQ(settings.show, VARIANT_FALSE);
    CHECK_EQ(settings.caption, L"");
  }
  {
    // A caption stored blank loads blank: only the setter substitutes.
    Persisted calc = CreatePersisted();
    if (!calc.persist) return;
    PropertyBag bag;
    bag.Set(SHOW_KEY, *Variant::Boolean(true).get());
    bag.Set(CAPTION_KEY, *Variant::Text(L"   ").get());
    CHECK_OK(calc.persist->Load(&bag, nullptr));
    const Settings settings = SettingsOf(calc.control.get());
    CHECK_EQ(settings.show, VARIANT_TRUE);
    CHECK_EQ(settings.caption, L"   ");

    // Saved back as loaded.
    PropertyBag saved;
    CHECK_OK(calc.persist->Save(&saved, TRUE, TRUE));
    if (saved.Has(CAPTION_KEY)) CHECK_EQ(std::wstring(V_BSTR(&saved.At(CAPTION_KEY))), L"   ");
  }
  {
    // Values of other types convert; one that does not leaves its field and stops nothing.
    Persisted calc = CreatePersisted();
    if (!calc.persist) return;
    PropertyBag bag;
    bag.Set(SHOW_KEY, *Variant::Text(L"maybe").get());
    bag.Set(CAPTION_KEY, *Variant::Int32(42).get());
    CHECK_OK(calc.persist->Load(&bag, nullptr));
    Settings settings = SettingsOf(calc.control.get());
    CHECK_EQ(settings.show, VARIANT_FALSE);
    CHECK_EQ(settings.caption, L"42");

    PropertyBag numeric;
    numeric.Set(SHOW_KEY, *Variant::Int32(1).get());
    CHECK_OK(calc.persist->Load(&numeric, nullptr));
    settings = SettingsOf(calc.control.get());
    CHECK_EQ(settings.show, VARIANT_TRUE);
    CHECK_EQ(settings.caption, L"42");  // missing key: unchanged
  }
}

void CheckRefusedSave() {
  Persisted calc = CreatePersisted();
  if (!calc.persist) return;
  CHECK_OK(calc.persist->InitNew());
  PropertyBag bag;
  bag.refuse_writes = STG_E_ACCESSDENIED;
  // The bag's own failure comes back, and the second key is not tried.
  CHECK_HR(calc.persist->Save(&bag, TRUE, FALSE), STG_E_ACCESSDENIED);
  CHECK_EQ(bag.writes.size(), 1U);
  if (!bag.writes.empty()) CHECK_EQ(bag.writes.front(), SHOW_KEY);
  CHECK_HR(calc.persist->Save(nullptr, TRUE, FALSE), E_POINTER);
  CHECK_HR(calc.persist->Load(nullptr, nullptr), E_POINTER);
}

}  // namespace

void PersistenceSection() {
  CheckNewInstance();
  CheckLoad();
  CheckRefusedSave();
}

}  // namespace client
