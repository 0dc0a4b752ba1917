// Character folding: one pass over the text with a lookup from wide to narrow character.
#include "normalise/fold.hpp"

#include <array>

namespace vandrelcalc {
namespace {

// Most folded characters live in the full-width block U+FF00..U+FFFF; the rest are the
// ideographic space and full stop and the four typographic quotes.
constexpr char16_t FULL_WIDTH_BLOCK = 0xFF00;
constexpr char16_t LOWEST_WIDE_CHARACTER = WIDE_CHARACTERS_START;

struct FoldTable {
  std::array<char16_t, 256> full_width{};  // 0: not folded
  constexpr FoldTable() {
    for (std::size_t i = 0; i < FOLDED_CHARACTER_COUNT; ++i) {
      const char16_t wide = WIDE_CHARACTERS[i];
      if (wide >= FULL_WIDTH_BLOCK) full_width[wide - FULL_WIDTH_BLOCK] = NARROW_CHARACTERS[i];
    }
  }
};
constexpr FoldTable FOLD_TABLE{};

// The narrow partner of a wide character outside the full-width block, or 0.
constexpr char16_t FoldOutsideBlock(char16_t c) noexcept {
  for (std::size_t i = 0; i < FOLDED_CHARACTER_COUNT; ++i) {
    if (WIDE_CHARACTERS[i] == c) return NARROW_CHARACTERS[i];
  }
  return 0;
}

// The six wide characters outside the block, resolved at compile time from the texts.
constexpr char16_t IDEOGRAPHIC_SPACE = 0x3000;
constexpr char16_t IDEOGRAPHIC_FULL_STOP = 0x3002;
constexpr char16_t LEFT_SINGLE_QUOTE = 0x2018;
constexpr char16_t RIGHT_SINGLE_QUOTE = 0x2019;
constexpr char16_t LEFT_DOUBLE_QUOTE = 0x201C;
constexpr char16_t RIGHT_DOUBLE_QUOTE = 0x201D;
static_assert(FoldOutsideBlock(IDEOGRAPHIC_SPACE) == u' ');
static_assert(FoldOutsideBlock(IDEOGRAPHIC_FULL_STOP) == u'.');
static_assert(FoldOutsideBlock(LEFT_SINGLE_QUOTE) == u'\'');
static_assert(FoldOutsideBlock(RIGHT_SINGLE_QUOTE) == u'\'');
static_assert(FoldOutsideBlock(LEFT_DOUBLE_QUOTE) == u'"');
static_assert(FoldOutsideBlock(RIGHT_DOUBLE_QUOTE) == u'"');

}  // namespace

void FoldCharacters(std::u16string& text) noexcept {
  if (!MayFold(text)) return;
  for (char16_t& c : text) {
    if (c < LOWEST_WIDE_CHARACTER) continue;  // ASCII and most other text: nothing to do
    if (c >= FULL_WIDTH_BLOCK) {
      if (const char16_t narrow = FOLD_TABLE.full_width[c - FULL_WIDTH_BLOCK]) c = narrow;
      continue;
    }
    switch (c) {
      case IDEOGRAPHIC_SPACE:
        c = u' ';
        break;
      case IDEOGRAPHIC_FULL_STOP:
        c = u'.';
        break;
      case LEFT_SINGLE_QUOTE:
      case RIGHT_SINGLE_QUOTE:
        c = u'\'';
        break;
      case LEFT_DOUBLE_QUOTE:
      case RIGHT_DOUBLE_QUOTE:
        c = u'"';
        break;
      default:
        break;
    }
  }
}

}  // namespace vandrelcalc
