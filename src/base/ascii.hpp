// ASCII case and trimming, the only text folding the language does after its character
// folding: letters "A" to "Z" become lower case (every other letter fails the name test
// whatever its case), and a trimmed text loses its leading and trailing U+0020 only.
#pragma once

#include <string>
#include <string_view>

namespace vandrelcalc {

constexpr bool IsAsciiCapital(char16_t c) noexcept { return c >= u'A' && c <= u'Z'; }

constexpr char16_t ToLower(char16_t c) noexcept {
  return IsAsciiCapital(c) ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

inline void LowerInPlace(std::u16string& text) noexcept {
  for (char16_t& c : text) c = ToLower(c);
}

// Leading and trailing spaces (U+0020 only) removed.
constexpr std::u16string_view Trim(std::u16string_view text) noexcept {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

// A name as the language takes it: trimmed, in lower case.
inline std::u16string FoldedName(std::u16string_view name) {
  std::u16string folded{Trim(name)};
  LowerInPlace(folded);
  return folded;
}

}  // namespace vandrelcalc
