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

/// @name Into a caller's buffer
/// For hosts that convert a text per call: @p out is overwritten and keeps its capacity, so
/// a run of conversions allocates only when a text is longer than every one before it.
/// @{

/// Converts UTF-8 into @p out, checking it on the way. Returns the byte offset of the first
/// malformed sequence (as FindInvalidUtf8 does) and leaves @p out unspecified in that case.
VANDRELCALC_API std::optional<std::size_t> Utf8ToUtf16(std::string_view text, std::u16string& out);
/// Converts UTF-16 into @p out as Utf16ToUtf8(text) does.
VANDRELCALC_API void Utf16ToUtf8(std::u16string_view text, std::string& out);

/// @}

/// @name Positions across the encodings
/// A position in a UTF-16 text (a diagnostic's span, say) as a host that keeps its text in
/// another encoding counts it. A surrogate pair counts whole at its first unit, so a
/// position between its two units is the one before the pair's end; an unpaired surrogate
/// counts as the U+FFFD that Utf16ToUtf8 writes for it.
/// @{

/// The bytes that Utf16ToUtf8 writes for the first @p units code units of @p text.
VANDRELCALC_API std::size_t Utf8Offset(std::u16string_view text, std::size_t units) noexcept;
/// The code points among the first @p units code units of @p text: the index of that
/// position in a text of code points (a Python str, say).
VANDRELCALC_API std::size_t CodePointOffset(std::u16string_view text, std::size_t units) noexcept;

/// @}

}  // namespace vandrelcalc
