// The host's IPropertyBag as the control's PropertyStore.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <string_view>

#include "vandrelcalc/control/host.hpp"

namespace vandrelcalc::windows {

class PropertyBagStore final : public control::PropertyStore {
 public:
  /// log (may be null) goes to the bag with every read, as the bag's contract asks.
  PropertyBagStore(IPropertyBag& bag, IErrorLog* log) noexcept : bag_(bag), log_(log) {}

  /// A missing name, or a value that has no control form, is a failed read.
  control::Status Read(std::u16string_view name, control::Variant& value) override;
  control::Status Write(std::u16string_view name, const control::Variant& value) override;

  /// The first failure the bag itself returned, S_OK while there was none: a container
  /// gets the bag's own code back from a failed save.
  HRESULT first_failure() const noexcept { return first_failure_; }

 private:
  control::Status BagFailure(HRESULT result, control::StatusCode code, std::string_view action,
                             std::u16string_view name);

  IPropertyBag& bag_;
  IErrorLog* log_;
  HRESULT first_failure_ = S_OK;
};

}  // namespace vandrelcalc::windows
