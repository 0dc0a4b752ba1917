// Caller-owned buffers and library-owned copies of the C API's texts.
#include "capi/c_texts.hpp"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vandrelcalc::capi {
namespace {

bool IsContinuationByte(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

vandrelcalc_status WriteText(std::string_view text, TextBuffer buffer) noexcept {
  assert(buffer.IsSound());
  const std::size_t capacity = *buffer.size;
  *buffer.size = text.size() + 1;
  if (capacity == 0) return VANDRELCALC_BUFFER_TOO_SMALL;
  if (text.size() < capacity) {
    if (!text.empty()) std::memcpy(buffer.data, text.data(), text.size());
    buffer.data[text.size()] = '\0';
    return VANDRELCALC_OK;
  }
  // Cut before the character that does not fit whole, so the part written stays UTF-8.
  std::size_t kept = capacity - 1;
  while (kept > 0 && IsContinuationByte(text[kept])) --kept;
  if (kept > 0) std::memcpy(buffer.data, text.data(), kept);
  buffer.data[kept] = '\0';
  return VANDRELCALC_BUFFER_TOO_SMALL;
}

char* DuplicateText(std::string_view text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace vandrelcalc::capi
