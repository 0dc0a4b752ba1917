// Readable names of status codes.
#include "vandrelcalc/control/status.hpp"

#include <array>
#include <cstddef>

namespace vandrelcalc::control {

namespace {

// Indexed by StatusCode.
constexpr std::array<std::string_view, 11> STATUS_CODE_NAMES{
    "Success",     "Failed",         "OutOfMemory",      "Overflow",     "InvalidArgument",
    "UnknownName", "MemberNotFound", "ReadOnlyProperty", "TypeMismatch", "WrongArgumentCount",
    "KeyNotFound"};
// Holds while KeyNotFound is 10, matching the 11 names; a code inserted before it needs a name at
// the same position, and one appended after it needs this check moved to the new last code.
static_assert(STATUS_CODE_NAMES.size() == static_cast<std::size_t>(StatusCode::KeyNotFound) + 1);

}  // namespace

std::string_view StatusCodeName(StatusCode code) noexcept {
  const auto index = static_cast<std::size_t>(code);
  // A value outside the table, such as 11, gives "Unknown" instead of indexing past the end. Both
  // branches view string literals, so the result stays valid for the whole program.
  return index < STATUS_CODE_NAMES.size() ? STATUS_CODE_NAMES[index] : "Unknown";
}

}  // namespace vandrelcalc::control
