// VandrelCalcObject's persistence: a new instance, and the settings loaded from and saved to
// the host's property bag or stream, all through the portable control's own handlers.
#include <new>

#include "com_text.hpp"
#include "control_object.hpp"
#include "property_bag_store.hpp"
#include "settings_stream.hpp"

namespace vandrelcalc::windows {

using control::Status;

namespace {

// Runs a persistence call: running out of memory in it is a failed call too.
template <typename Body>
HRESULT RunPersistence(Body&& body) noexcept {
  // Exceptions must not cross a COM boundary into the host. Only std::bad_alloc is turned into a
  // result; since the function is noexcept, another exception type leaving the body would end the
  // process.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared by both interfaces

HRESULT VandrelCalcObject::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = CLSID_VandrelCalc;
  return S_OK;
}

HRESULT VandrelCalcObject::InitNew() {
  // This has to come before the flag is cleared, because setting a default can mark the control
  // dirty through NotifyPropertyChanged.
  control_->InitProperties();
  dirty_ = false;
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// IPersistPropertyBag

HRESULT VandrelCalcObject::Load(IPropertyBag* bag, IErrorLog* log) {
  if (bag == nullptr) return E_POINTER;
  // The host's error log goes to the store, and the log may be used only while this call runs.
  PropertyBagStore store(*bag, log);
  control_->ReadProperties(store);  // ignores every failure, as loading must
  dirty_ = false;
  return S_OK;
}

// The unnamed last argument is save_all. It has no effect here: WriteProperties runs the same way
// whatever the host passes.
HRESULT VandrelCalcObject::Save(IPropertyBag* bag, BOOL clear_dirty, BOOL) {
  if (bag == nullptr) return E_POINTER;
  PropertyBagStore store(*bag, nullptr);
  const Status status = control_->WriteProperties(store);
  if (status.ok()) {
    // A host that saves a copy passes false, and the control then stays dirty. A failed save never
    // reaches this line, so its changes still count as unsaved.
    if (clear_dirty) dirty_ = false;
    return S_OK;
  }
  // CompleteCall runs first even though its result may not be returned. The bag's own first
  // failure code then takes precedence, as it tells the host more than the general one.
  const HRESULT failure = CompleteCall(status, u"WriteProperties");
  return FAILED(store.first_failure()) ? store.first_failure() : failure;
}

// ---------------------------------------------------------------------------------------
// IPersistStreamInit

HRESULT VandrelCalcObject::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT VandrelCalcObject::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  return RunPersistence([&] {
    // The stream is read into this local store before the control is touched, which is what lets
    // each failure below say that the settings are unchanged.
    SettingsStream store;
    const HRESULT read = store.Load(*stream);
    // The two format results are tested before the general FAILED check so that each gets its own
    // message.
    if (read == SettingsStream::NEWER_FORMAT) {
      return FailCall(read,
                      u"Load failed: the stream was saved in a later format than this "
                      u"control reads; the settings are unchanged");
    }
    if (read == SettingsStream::NOT_THIS_FORMAT) {
      return FailCall(read,
                      u"Load failed: the stream does not hold this control's settings; "
                      u"the settings are unchanged");
    }
    if (FAILED(read)) {
      return FailCall(read,
                      u"Load failed: the stream could not be read; the settings are "
                      u"unchanged");
    }
    control_->ReadProperties(store);  // a missing or unreadable setting keeps its value
    dirty_ = false;
    return S_OK;
  });
}

HRESULT VandrelCalcObject::Save(IStream* stream, BOOL clear_dirty) {
  if (stream == nullptr) return E_POINTER;
  return RunPersistence([&] {
    // The settings are gathered in memory first, so a failure in WriteProperties returns before
    // anything is written to the stream.
    SettingsStream store;
    const Status status = control_->WriteProperties(store);
    if (!status.ok()) return CompleteCall(status, u"WriteProperties");
    const HRESULT written = store.Save(*stream);
    if (FAILED(written)) {
      return FailCall(written, u"Save failed: the stream could not be written");
    }
    if (clear_dirty) dirty_ = false;
    return S_OK;
  });
}

HRESULT VandrelCalcObject::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  return RunPersistence([&] {
    // The size is found by a trial save into memory, so it reflects the settings as they are now.
    // No stream is involved and the dirty flag is left alone.
    SettingsStream store;
    const Status status = control_->WriteProperties(store);
    if (!status.ok()) return CompleteCall(status, u"WriteProperties");
    size->QuadPart = store.SavedSize();
    return S_OK;
  });
}

}  // namespace vandrelcalc::windows
