// VandrelCalc's members: the evaluator's members forwarded, and the two settings.
#include "vandrelcalc/control/vandrelcalc.hpp"

#include <utility>

#include "call_guard.hpp"

namespace vandrelcalc::control {

VandrelCalc::VandrelCalc(HostSite& site) : site_(site), error_display_(site) {
  // The evaluator starts with its own defaults; a control has neither setting until one of
  // its property handlers has run.
  evaluator_.SetErrorShowEnabled(false);
  evaluator_.SetErrorWindowCaption(std::u16string{});
  evaluator_.SetErrorDisplay(&error_display_);
}

VandrelCalc::~VandrelCalc() = default;

std::unique_ptr<VandrelCalc> VandrelCalc::CreateNew(HostSite& site) {
  auto control = std::make_unique<VandrelCalc>(site);
  control->InitProperties();
  return control;
}

std::unique_ptr<VandrelCalc> VandrelCalc::Load(HostSite& site, PropertyStore& store) {
  auto control = std::make_unique<VandrelCalc>(site);
  control->ReadProperties(store);
  return control;
}

void VandrelCalc::SiteErrorDisplay::ShowError(std::u16string_view caption,
                                              std::u16string_view text) {
  // The box is modal and the host may change the caption while it is open: show a copy.
  const std::u16string shown_caption{caption};
  // The answer of the box is not used, and a box that could not be shown stops nothing.
  static_cast<void>(site_.ShowMessageBox(shown_caption, text, INFORMATION_BOX));
}

Status VandrelCalc::ClearVarList() {
  return GuardCall([&] {
    evaluator_.ClearVarList();
    return Status{};
  });
}

Status VandrelCalc::GetVariableValue(std::u16string_view varName, std::u16string& result) const {
  Status status = GuardCall([&] {
    result = evaluator_.GetVariableValue(varName);
    return Status{};
  });
  if (!status.ok()) result.clear();
  return status;
}

Status VandrelCalc::GetExpressionValue(std::u16string& Exp, std::u16string& result) {
  Status status = GuardCall([&] {
    result = evaluator_.GetExpressionValue(Exp);
    return Status{};
  });
  if (!status.ok()) result.clear();
  return status;
}

VariantBool VandrelCalc::ErrorShowEnabled() const noexcept {
  return ToVariantBool(evaluator_.ErrorShowEnabled());
}

Status VandrelCalc::SetErrorShowEnabled(VariantBool NewVal) {
  evaluator_.SetErrorShowEnabled(NewVal != VARIANT_FALSE);
  return GuardCall([&] { return site_.NotifyPropertyChanged(ERROR_SHOW_ENABLED_NAME); });
}

double VandrelCalc::NumericalResult() const noexcept { return evaluator_.NumericalResult(); }

std::u16string VandrelCalc::VarsList() const { return evaluator_.VarsList(); }

VariantBool VandrelCalc::ErrorCaptured() const noexcept {
  return ToVariantBool(evaluator_.ErrorCaptured());
}

std::int16_t VandrelCalc::ErrorNumber() const noexcept { return evaluator_.ErrorNumber(); }

const std::u16string& VandrelCalc::ErrorWindowCaption() const noexcept {
  return evaluator_.ErrorWindowCaption();
}

Status VandrelCalc::SetErrorWindowCaption(std::u16string NewVal) {
  return GuardCall([&] {
    const bool blank = NewVal.find_first_not_of(u' ') == std::u16string::npos;
    evaluator_.SetErrorWindowCaption(blank ? std::u16string{BLANK_ERROR_CAPTION}
                                           : std::move(NewVal));
    return site_.NotifyPropertyChanged(ERROR_WINDOW_CAPTION_NAME);
  });
}

}  // namespace vandrelcalc::control
