// Variant: the automation value that crosses the control's automation interface and lives in
// a host's property store.
//
// Only the kinds the control's interface needs exist: empty, Boolean, 16-bit integer,
// double and text. Booleans are automation Booleans: true is -1 (all bits set), false 0.
// The conversions follow what automation clients expect of a loosely typed value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vandrelcalc/control/export.hpp"
#include "vandrelcalc/control/status.hpp"

namespace vandrelcalc::control {

/// An automation Boolean as it crosses the interface.
using VariantBool = std::int16_t;
// The Windows headers define both names as macros of the same values; after them the
// macros stand in for these constants.
#ifndef VARIANT_TRUE
inline constexpr VariantBool VARIANT_TRUE = -1;
#endif
#ifndef VARIANT_FALSE
inline constexpr VariantBool VARIANT_FALSE = 0;
#endif
static_assert(VARIANT_TRUE == -1 && VARIANT_FALSE == 0);

constexpr VariantBool ToVariantBool(bool value) noexcept {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

enum class VariantKind : std::uint8_t { Empty, Boolean, Int16, Double, Text };

class VANDRELCALC_CONTROL_API Variant {
 public:
  /// Empty.
  Variant() = default;

  static Variant Boolean(bool value) {
    return Variant{std::in_place_type<BooleanValue>, BooleanValue{ToVariantBool(value)}};
  }
  static Variant Int16(std::int16_t value) {
    return Variant{std::in_place_type<std::int16_t>, value};
  }
  static Variant Double(double value) { return Variant{std::in_place_type<double>, value}; }
  static Variant Text(std::u16string value) {
    return Variant{std::in_place_type<std::u16string>, std::move(value)};
  }

  VariantKind kind() const noexcept { return static_cast<VariantKind>(value_.index()); }

  // The stored value; each expects the matching kind.
  VariantBool boolean() const { return std::get<BooleanValue>(value_).value; }
  std::int16_t int16() const { return std::get<std::int16_t>(value_); }
  double real() const { return std::get<double>(value_); }
  const std::u16string& text() const { return std::get<std::u16string>(value_); }
  /// The stored text to change in place, keeping its capacity (an in-out argument's text is
  /// written back this way).
  std::u16string& text() { return std::get<std::u16string>(value_); }

  /// Boolean: Empty is false; a Boolean as it is; a number is true when non-zero; a text
  /// is true or false when it reads "True" or "False" in any case, otherwise it must read
  /// as a decimal number, true when any digit of its mantissa is non-zero (so "1e999" is
  /// true without a range check). Spaces around a text do not matter. Fails with
  /// TypeMismatch for any other text.
  Status ToBoolean(bool& out) const;

  /// Text: Empty is the empty text; a Boolean "True" or "False"; an integer its decimal
  /// digits; a double the component's text form of a number (NumberText in
  /// vandrelcalc/number_text.hpp: "0.5", "1E+20", "-2.5E-07"). Never fails for these kinds.
  Status ToText(std::u16string& out) const;

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  struct BooleanValue {
    VariantBool value;
    friend bool operator==(const BooleanValue&, const BooleanValue&) = default;
  };
  // Alternatives in the order of VariantKind.
  using Storage = std::variant<std::monostate, BooleanValue, std::int16_t, double, std::u16string>;
  static_assert(std::variant_size_v<Storage> == static_cast<std::size_t>(VariantKind::Text) + 1);

  // Built in place: a value crossing the interface is not moved through a temporary.
  template <typename Alternative, typename Value>
  Variant(std::in_place_type_t<Alternative> kind, Value&& value)
      : value_(kind, std::forward<Value>(value)) {}

  Storage value_;
};

/// The readable name of a kind ("Boolean" and the like).
VANDRELCALC_CONTROL_API std::string_view VariantKindName(VariantKind kind) noexcept;

}  // namespace vandrelcalc::control
