// Character folding: full-width letters, digits and signs, typographic quotes and the
// ideographic space become their ASCII forms, one for one.
#pragma once

#include <string>
#include <string_view>

namespace vandrelcalc {

// The 98 folded characters, paired by position: letters, digits, then the punctuation
// block, which ends in the ideographic space. Several wide characters share a narrow one
// (the two full stops, the three single quotes, the two double quotes).
inline constexpr std::u16string_view WIDE_CHARACTERS =
    u"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"
    u"ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ"
    u"０１２３４５６７８９"
    u"～！＠＃＄％＾＆＊（）＿＋｜－＝＼＜＞？，。．／：；＇’‘“”｛｝［］\u3000";
inline constexpr std::u16string_view NARROW_CHARACTERS =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    u"abcdefghijklmnopqrstuvwxyz"
    u"0123456789"
    u"~!@#$%^&*()_+|-=\\<>?,../:;'''\"\"{}[] ";

inline constexpr std::size_t FOLDED_CHARACTER_COUNT = 98;
// No character below this one is folded.
inline constexpr char16_t WIDE_CHARACTERS_START = 0x2018;
static_assert(WIDE_CHARACTERS.size() == FOLDED_CHARACTER_COUNT);
static_assert(NARROW_CHARACTERS.size() == FOLDED_CHARACTER_COUNT);

// Whether FoldCharacters can change the text: it holds a character at or above the lowest
// wide one. A loop without an early exit, which the compiler turns into vector code.
inline bool MayFold(std::u16string_view text) noexcept {
  char16_t all_bits = 0;
  for (const char16_t c : text) all_bits |= c;
  return all_bits >= WIDE_CHARACTERS_START;
}

// Replaces each of the 98 wide characters by its narrow partner; length never changes.
void FoldCharacters(std::u16string& text) noexcept;

}  // namespace vandrelcalc
