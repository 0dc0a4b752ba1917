// Status: what every automation call of the control returns instead of throwing.
//
// A host drives the control across a boundary that carries no exceptions, so each member
// answers with a status: success, or a failure that carries its kind and a short
// description for the host to show or log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "vandrelcalc/control/export.hpp"

namespace vandrelcalc::control {

enum class StatusCode : std::uint8_t {
  Success,
  Failed,  ///< A failure without a more specific kind (typically the host's).
  OutOfMemory,
  Overflow,            ///< A value or a count left its range.
  InvalidArgument,     ///< The call was not acceptable as made.
  UnknownName,         ///< A name lookup found no member of that name.
  MemberNotFound,      ///< No member with this id can be invoked in this way.
  ReadOnlyProperty,    ///< A put on a property that only has a get.
  TypeMismatch,        ///< An argument does not convert to its parameter's type.
  WrongArgumentCount,  ///< Not as many positional arguments as the member has parameters.
  KeyNotFound,         ///< A property store holds no value under the name read.
};

/// The readable name of a code ("TypeMismatch" and the like), for hosts that report it.
VANDRELCALC_CONTROL_API std::string_view StatusCodeName(StatusCode code) noexcept;

class [[nodiscard]] Status {
 public:
  /// Success.
  Status() = default;
  explicit Status(StatusCode code, std::string description = {})
      : code_(code), description_(std::move(description)) {}

  bool ok() const noexcept { return code_ == StatusCode::Success; }
  StatusCode code() const noexcept { return code_; }
  /// UTF-8; may be empty.
  const std::string& description() const noexcept { return description_; }

 private:
  StatusCode code_ = StatusCode::Success;
  std::string description_;
};

}  // namespace vandrelcalc::control
