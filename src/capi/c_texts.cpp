// Caller-owned buffers and library-owned copies of the C API's texts.
#include "capi/c_texts.hpp"

#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::capi {
namespace {

bool IsContinuationByte(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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

const char* ErrorMessageUtf8(int number, bool english) noexcept {
  try {
    // Every message in both languages, converted once: as many as the library has.
    static const std::vector<std::array<std::string, 2>> texts = [] {
      std::vector<std::array<std::string, 2>> converted;
      for (int n = 0; !ErrorMessage(n, MessageLanguage::Chinese).empty(); ++n) {
        converted.push_back({Utf16ToUtf8(ErrorMessage(n, MessageLanguage::Chinese)),
                             Utf16ToUtf8(ErrorMessage(n, MessageLanguage::English))});
      }
      return converted;
    }();
    if (number < 0 || static_cast<std::size_t>(number) >= texts.size()) return nullptr;
    return texts[static_cast<std::size_t>(number)][english ? 1 : 0].c_str();
  } catch (...) {
    return nullptr;  // out of memory at the first call; a later one tries again
  }
}

char* DuplicateText(std::string_view text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace vandrelcalc::capi
