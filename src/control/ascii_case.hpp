// Case-insensitive comparison of ASCII letters, as automation clients compare member names
// and Boolean words. Other characters compare exactly.
#pragma once

#include <algorithm>
#include <string_view>

namespace vandrelcalc::control {

constexpr char16_t FoldAsciiCase(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

inline bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) noexcept {
  return std::ranges::equal(a, b, [](char16_t x, char16_t y) {
    return FoldAsciiCase(x) == FoldAsciiCase(y);
  });
}

}  // namespace vandrelcalc::control
