/// @file language.hpp
/// @brief What the language knows before any instance: its built-in function names and
/// how it reads a name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "vandrelcalc/export.hpp"

namespace vandrelcalc {

/// A built-in function's spelling, and the function it stands for: itself, or for an alias
/// (`sqrt`, `log`, ...) the canonical function.
struct BuiltInFunction {
  std::string_view name;
  std::string_view stands_for;
  bool is_alias() const noexcept { return name != stands_for; }
};

/// Every built-in function name in lower case: the 42 canonical functions, then the aliases.
VANDRELCALC_API std::span<const BuiltInFunction> BuiltInFunctions() noexcept;

/// A name as an expression reads it: full-width characters folded to ASCII, outer spaces
/// trimmed, lower case. Whether it is a name a variable may have is not judged (see
/// Evaluator::SetVariable). Throws CallFailed (InvalidArgument) for malformed UTF-8.
VANDRELCALC_API std::string FoldName(std::string_view name);

}  // namespace vandrelcalc
