// Dispatch: the members of a control reached by name and member id, the way an automation
// client reaches them without compile-time knowledge of the class.
//
// A client looks a name up once (case-insensitively, as automation clients do) and then
// invokes the id as a method, a property get or a property put. Arguments are positional
// in the order of the parameters; an in-out parameter takes an argument by reference and
// receives the value the member leaves in it; the member's result comes back as the
// return value.
#pragma once

#include <span>
#include <string_view>
#include <utility>

#include "control/members.hpp"
#include "vandrelcalc/control/status.hpp"
#include "vandrelcalc/control/vandrelcalc.hpp"
#include "vandrelcalc/control/variant.hpp"

namespace vandrelcalc::control {

/// One positional argument: a value, or a reference to the caller's variant, which an
/// in-out parameter changes in place during the call (so the caller leaves that variant
/// alone until the call returns, also from the site's callbacks).
class Argument {
 public:
  Argument(Variant value) : value_(std::move(value)) {}  // implicit: by value is the usual case
  static Argument ByReference(Variant& target) { return Argument{&target}; }

  /// The value passed, or the current value of the referenced variant.
  const Variant& value() const noexcept { return target_ != nullptr ? *target_ : value_; }
  /// The caller's variant; nullptr for an argument passed by value.
  Variant* target() const noexcept { return target_; }

 private:
  explicit Argument(Variant* target) : target_(target) {}

  Variant value_;
  Variant* target_ = nullptr;
};

/// The dispatch interface of one control; control must outlive it.
class Dispatch {
 public:
  explicit Dispatch(VandrelCalc& control) noexcept : control_(&control) {}

  /// The member id of name; UnknownName when there is no such member.
  Status GetIdOfName(std::u16string_view name, MemberId& id) const;

  /// Invokes member id as kind with the positional arguments. result, when not null,
  /// receives the member's result (Empty for members without one). Never throws.
  Status Invoke(MemberId id, InvokeKind kind, std::span<Argument> arguments, Variant* result) const;

 private:
  VandrelCalc* control_;
};

}  // namespace vandrelcalc::control
