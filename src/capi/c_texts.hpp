// How the C API hands texts over: into caller-owned buffers or as library-owned copies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vandrelcalc/vandrelcalc.h"

namespace vandrelcalc::capi {

// A caller-owned buffer: capacity in *size on entry, bytes needed on return.
struct TextBuffer {
  char* data;
  std::size_t* size;

  // The buffer can be written as the ownership rule describes: size is given, and data
  // is given unless the capacity is 0.
  bool IsSound() const noexcept { return size != nullptr && (*size == 0 || data != nullptr); }
};

// Writes text, cut at a character boundary when it does not fit, always NUL-terminated
// when the capacity allows. Sets *size to text.size() + 1. Returns VANDRELCALC_OK or
// VANDRELCALC_BUFFER_TOO_SMALL. Expects: buffer.IsSound().
vandrelcalc_status WriteText(std::string_view text, TextBuffer buffer) noexcept;

// Error message `number` in UTF-8, static; nullptr for a number that has none.
const char* ErrorMessageUtf8(int number, bool english) noexcept;

// A malloc'ed NUL-terminated copy of text for vandrelcalc_free; throws std::bad_alloc.
char* DuplicateText(std::string_view text);

}  // namespace vandrelcalc::capi
