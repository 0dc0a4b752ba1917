// The control's automation values as platform VARIANTs and back, for the host's property bag.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "vandrelcalc/control/status.hpp"
#include "vandrelcalc/control/variant.hpp"

namespace vandrelcalc::windows {

/// The control's value for a VARIANT a host supplied. Booleans, 16-bit integers, doubles,
/// texts and Empty keep their kind; other numbers become doubles, anything else with a text
/// form (a date, say) its text; references are followed. TypeMismatch for the rest
/// (Null, objects, arrays).
control::Status FromComVariant(const VARIANT& in, control::Variant& out);

/// A new VARIANT holding value; the caller clears it. OutOfMemory when a text cannot be
/// allocated (out is then VT_EMPTY).
control::Status ToComVariant(const control::Variant& value, VARIANT& out) noexcept;

}  // namespace vandrelcalc::windows
