// The dispatch interface: how an automation client reaches the control's members by name
// and member id without compile-time knowledge of its class.
//
// A client looks a name up once (case-insensitively, as automation clients do) and then
// invokes the id as a method, a property get or a property put. Arguments are positional
// in the order of the parameters; an in-out parameter takes an argument by reference and
// receives the value the member leaves in it; the member's result comes back as the
// return value.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "vandrelcalc/control/export.hpp"
#include "vandrelcalc/control/status.hpp"
#include "vandrelcalc/control/variant.hpp"

namespace vandrelcalc::control {

using MemberId = std::int32_t;

enum class InvokeKind : std::uint8_t { Method, PropertyGet, PropertyPut };

/// One positional argument: a value, or a reference to the caller's variant, which an
/// in-out parameter writes back.
class Argument {
 public:
  Argument(Variant value) : value_(std::move(value)) {}  // implicit: by value is the usual case
  static Argument ByReference(Variant& target) { return Argument{&target}; }

  bool by_reference() const noexcept { return target_ != nullptr; }
  /// The value passed, or the current value of the referenced variant.
  const Variant& value() const noexcept { return target_ != nullptr ? *target_ : value_; }
  /// The caller's variant; nullptr for an argument passed by value.
  Variant* target() const noexcept { return target_; }

 private:
  explicit Argument(Variant* target) : target_(target) {}

  Variant value_;
  Variant* target_ = nullptr;
};

class VANDRELCALC_CONTROL_API Dispatch {
 public:
  virtual ~Dispatch();

  /// The member id of name; UnknownName when there is no such member.
  virtual Status GetIdOfName(std::u16string_view name, MemberId& id) const = 0;

  /// Invokes member id as kind with the positional arguments. result, when not null,
  /// receives the member's result (Empty for members without one). Never throws.
  virtual Status Invoke(MemberId id, InvokeKind kind, std::span<Argument> arguments,
                        Variant* result) = 0;

 protected:
  Dispatch() = default;
  Dispatch(const Dispatch&) = default;
  Dispatch& operator=(const Dispatch&) = default;
};

}  // namespace vandrelcalc::control
