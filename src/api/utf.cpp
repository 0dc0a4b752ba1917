// UTF-8 <-> UTF-16 conversion for the UTF-8 overloads and the hosts.
#include "vandrelcalc/utf.hpp"

#include <cstdint>
#include <cstring>
#include <string>

#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

// Texts are mostly ASCII: eight bytes are tested at once and widened together.
constexpr std::size_t ASCII_RUN = 8;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080U;

bool IsAsciiRun(const char* bytes) noexcept {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (word & HIGH_BITS) == 0;
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when malformed
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t DecodeOne(std::string_view text, std::size_t i, char32_t& cp) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t length;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4; cp = b0 & 0x07; min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::optional<std::size_t> FindInvalidUtf8(std::string_view text) noexcept {
  char32_t cp;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = DecodeOne(text, i, cp);
    if (n == 0) return i;
    i += n;
  }
  return std::nullopt;
}

std::optional<std::size_t> Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.resize(text.size());  // never more code units than bytes
  char16_t* const begin = out.data();
  char16_t* unit = begin;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.size() - i >= ASCII_RUN && IsAsciiRun(text.data() + i)) {
      for (std::size_t k = 0; k < ASCII_RUN; ++k) {
        unit[k] = static_cast<unsigned char>(text[i + k]);
      }
      unit += ASCII_RUN;
      i += ASCII_RUN;
      continue;
    }
    char32_t cp;
    const std::size_t n = DecodeOne(text, i, cp);
    if (n == 0) return i;
    i += n;
    if (cp < 0x10000) {
      *unit++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *unit++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *unit++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  out.resize(static_cast<std::size_t>(unit - begin));
  return std::nullopt;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  if (const auto invalid = Utf8ToUtf16(text, out)) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "invalid UTF-8 at byte offset " + std::to_string(*invalid));
  }
  return out;
}

void Utf16ToUtf8(std::u16string_view text, std::string& out) {
  out.resize(text.size());
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) {
    out[ascii] = static_cast<char>(text[ascii]);
    ++ascii;
  }
  out.resize(ascii);
  for (std::size_t i = ascii; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  Utf16ToUtf8(text, out);
  return out;
}

}  // namespace vandrelcalc
