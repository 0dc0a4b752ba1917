// The names a host may give a variable: those an expression reads back as that variable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vandrelcalc {

// The name as an expression takes it (folded, trimmed, lower case) when an expression
// reads it back as that one variable; nothing otherwise.
std::optional<std::u16string> HostVariableName(std::u16string_view name);

// Whether a name already in that form (letters a-z, digits and "_" only) reads back as
// that variable: HostVariableName without the copy, for the names hosts usually pass.
bool IsFoldedName(std::u16string_view name) noexcept;
bool ReadsBackAsVariable(std::u16string_view folded) noexcept;

}  // namespace vandrelcalc
