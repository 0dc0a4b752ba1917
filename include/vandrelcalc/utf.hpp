/// @file utf.hpp
/// @brief UTF-8 <-> UTF-16 conversion used by the UTF-8 overloads and by hosts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vandrelcalc/export.hpp"

namespace vandrelcalc {

/// Byte offset of the first malformed sequence, or nullopt when text is valid UTF-8.
VANDRELCALC_API std::optional<std::size_t> FindInvalidUtf8(std::string_view text) noexcept;
/// Converts valid UTF-8; throws CallFailed (InvalidArgument) naming the byte offset otherwise.
VANDRELCALC_API std::u16string Utf8ToUtf16(std::string_view text);
/// Converts UTF-16; an unpaired surrogate becomes U+FFFD.
VANDRELCALC_API std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace vandrelcalc
