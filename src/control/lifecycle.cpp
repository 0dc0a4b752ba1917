// The host's lifecycle calls: new instance, load, save and resize.
#include "vandrelcalc/control/vandrelcalc.hpp"

#include "call_guard.hpp"

namespace vandrelcalc::control {

void VandrelCalc::InitProperties() {
  evaluator_.SetErrorShowEnabled(true);
  evaluator_.SetErrorWindowCaption(std::u16string{DEFAULT_ERROR_CAPTION});
}

void VandrelCalc::ReadProperties(PropertyStore& store) {
  // A setting that is missing or does not convert keeps the value it has; a failing step
  // never keeps the next one from running.
  static_cast<void>(GuardCall([&] {
    Variant stored;
    bool enabled = false;
    Status status = store.Read(ERROR_SHOW_ENABLED_NAME, stored);
    if (status.ok()) status = stored.ToBoolean(enabled);
    if (status.ok()) evaluator_.SetErrorShowEnabled(enabled);
    return status;
  }));
  static_cast<void>(GuardCall([&] {
    Variant stored;
    std::u16string caption;
    Status status = store.Read(ERROR_WINDOW_CAPTION_NAME, stored);
    if (status.ok()) status = stored.ToText(caption);
    // Stored as it was saved: the setter's blank-caption rule does not apply here.
    if (status.ok()) evaluator_.SetErrorWindowCaption(std::move(caption));
    return status;
  }));
}

Status VandrelCalc::WriteProperties(PropertyStore& store) const {
  return GuardCall([&] {
    Status status =
        store.Write(ERROR_SHOW_ENABLED_NAME, Variant::Boolean(evaluator_.ErrorShowEnabled()));
    if (!status.ok()) return status;
    return store.Write(ERROR_WINDOW_CAPTION_NAME,
                       Variant::Text(std::u16string{evaluator_.ErrorWindowCaption()}));
  });
}

Status VandrelCalc::Resize() {
  return GuardCall([&] { return site_.SetExtent({CONTROL_SIZE_TWIPS, CONTROL_SIZE_TWIPS}); });
}

}  // namespace vandrelcalc::control
