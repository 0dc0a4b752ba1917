// UTF-8 <-> UTF-16 conversion for the UTF-8 overloads and the hosts.
#include "vandrelcalc/utf.hpp"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

// Texts are mostly ASCII: a block of them is tested at once and converted together, with
// SSE2 where there is SSE2 (the compilers do not find this on their own).
constexpr std::size_t ASCII_BYTES = 16;  // a block of UTF-8
// The second step, for 8 to 15 bytes: 29 ASCII bytes go as 16, then 8, then 5 singly.
constexpr std::size_t ASCII_HALF_BYTES = 8;
constexpr std::size_t ASCII_UNITS = 8;  // a block of UTF-16

// Widens text[0, BYTES) into units when all those bytes are ASCII; BYTES is 16 or 8.
template <std::size_t BYTES>
bool WidenAscii(const char* text, char16_t* units) noexcept {
  static_assert(BYTES == 16 || BYTES == 8);
#if defined(__SSE2__)
  // Both loads accept unaligned text. The 8-byte one zeroes the upper half of the register, so the
  // test below sees no stray bits.
  const __m128i bytes = BYTES == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(text))
                                    : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
  // The mask gathers the top bit of each byte, which ASCII leaves clear. Returning before the
  // store leaves units untouched.
  if (_mm_movemask_epi8(bytes) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(bytes, zero));
  if constexpr (BYTES == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(bytes, zero));
  }
#else
  for (std::size_t k = 0; k < BYTES; ++k) {
    if (static_cast<unsigned char>(text[k]) >= 0x80) return false;
  }
  for (std::size_t k = 0; k < BYTES; ++k) units[k] = static_cast<unsigned char>(text[k]);
#endif
  return true;
}

// Narrows units[0, 8) into text when all eight code units are ASCII.
bool NarrowAsciiBlock(const char16_t* units, char* text) noexcept {
#if defined(__SSE2__)
  const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
  const __m128i above_ascii = _mm_and_si128(wide, _mm_set1_epi16(static_cast<short>(0xFF80)));
  // A lane equal to zero had no bit above 0x7F. Each of the eight lanes sets two mask bits, so
  // 0xFFFF means that all of them passed.
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(above_ascii, _mm_setzero_si128())) != 0xFFFF) {
    return false;
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(text), _mm_packus_epi16(wide, wide));
#else
  for (std::size_t k = 0; k < ASCII_UNITS; ++k) {
    if (units[k] >= 0x80) return false;
  }
  for (std::size_t k = 0; k < ASCII_UNITS; ++k) text[k] = static_cast<char>(units[k]);
#endif
  return true;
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
  // The smallest code point that needs this length; a smaller result is an overlong form, as C0 80
  // decodes to 0, below 0x80.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot begin a sequence.
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; this test also keeps the reads below
  // in bounds.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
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
    // The offset is that of the sequence's first byte, not of the byte that spoils it: 61 C3 28
    // gives 1.
    if (n == 0) return i;
    i += n;
  }
  return std::nullopt;
}

// `out` holds the conversion only when nothing is returned; after a failure it still has its
// provisional size, with only the part before the offset converted.
std::optional<std::size_t> Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.resize(text.size());  // never more code units than bytes
  char16_t* const begin = out.data();
  char16_t* unit = begin;
  std::size_t i = 0;
  while (i < text.size()) {
    // A block write stays inside `out` because the units written never outnumber the bytes read. A
    // block that fails is left to the smaller steps, which take its ASCII prefix.
    while (text.size() - i >= ASCII_BYTES && WidenAscii<ASCII_BYTES>(text.data() + i, unit)) {
      unit += ASCII_BYTES;
      i += ASCII_BYTES;
    }
    if (text.size() - i >= ASCII_HALF_BYTES &&
        WidenAscii<ASCII_HALF_BYTES>(text.data() + i, unit)) {
      unit += ASCII_HALF_BYTES;
      i += ASCII_HALF_BYTES;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
      *unit++ = static_cast<unsigned char>(text[i++]);
    }
    if (i == text.size()) break;
    char32_t cp;
    const std::size_t n = DecodeOne(text, i, cp);
    if (n == 0) return i;
    i += n;
    if (cp < 0x10000) {
      *unit++ = static_cast<char16_t>(cp);
    } else {
      // The 20 bits left are split in two halves: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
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
  // One byte per unit is enough for the ASCII prefix, which is written in place; the resize after
  // it drops the rest, and everything later is appended.
  out.resize(text.size());
  std::size_t ascii = 0;
  while (text.size() - ascii >= ASCII_UNITS && NarrowAsciiBlock(&text[ascii], &out[ascii])) {
    ascii += ASCII_UNITS;
  }
  while (ascii < text.size() && text[ascii] < 0x80) {
    out[ascii] = static_cast<char>(text[ascii]);
    ++ascii;
  }
  out.resize(ascii);
  for (std::size_t i = ascii; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate counts as a pair only with a low one right after it; the bound on i + 1
    // covers a high surrogate that ends the text.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // An unpaired surrogate has no UTF-8 form, so the conversion replaces it instead of failing,
      // and converting back does not restore it.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // The lead byte takes the bits above the low six: U+00E9 becomes C3 A9.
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

namespace {

constexpr bool IsHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// Calls counted(first, length, code point) for each code point that begins among the first
// `units` units of text; an unpaired surrogate is U+FFFD.
template <typename Counted>
void ForEachCodePoint(std::u16string_view text, std::size_t units, Counted&& counted) noexcept {
  // A count past the end means the whole text.
  const std::size_t end = units < text.size() ? units : text.size();
  for (std::size_t i = 0; i < end; ++i) {
    const char16_t c = text[i];
    // The low half is looked for in the whole text, not just before `end`: a pair that `units`
    // cuts in two is still counted whole.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      counted(char32_t{0x10000});  // any supplementary code point: four bytes
      ++i;
    } else {
      counted(IsHighSurrogate(c) || IsLowSurrogate(c) ? char32_t{0xFFFD} : char32_t{c});
    }
  }
}

}  // namespace

// The sizes match what Utf16ToUtf8 writes, three bytes for an unpaired surrogate included. With
// U+0061, U+00E9 and U+20AC, 3 units give 1 + 2 + 3 = 6 bytes.
std::size_t Utf8Offset(std::u16string_view text, std::size_t units) noexcept {
  std::size_t bytes = 0;
  ForEachCodePoint(text, units, [&](char32_t cp) {
    bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  });
  return bytes;
}

// A surrogate pair counts once, so the result falls below `units` by one for each pair wholly
// inside the prefix.
std::size_t CodePointOffset(std::u16string_view text, std::size_t units) noexcept {
  std::size_t count = 0;
  ForEachCodePoint(text, units, [&](char32_t) { ++count; });
  return count;
}

}  // namespace vandrelcalc
