// Seeded generator of loosely typed expression texts: mixed-case words and names, word
// operators, aliases and constants, operators, spaces, TABs, line breaks, numbers,
// exponent literals and characters no name may hold, joined with and without spaces.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace vandrelcalc::testing {

// Every choice, from the number of pieces to the case of a letter, is drawn from one seeded engine
// through Below. The same seed and the same calls therefore repeat the same texts, while an added
// draw or a resized table changes what follows. Pieces are joined without regard to grammar, so a
// text may be well formed or not.
class TextGenerator {
 public:
  explicit TextGenerator(std::uint64_t seed) : random_(seed) {}

  std::u16string Next(std::size_t max_pieces = 14) {
    std::u16string text;
    // One to max_pieces pieces. max_pieces must not be 0, as Below would then divide by zero.
    const std::size_t pieces = 1 + Below(max_pieces);
    for (std::size_t i = 0; i < pieces; ++i) {
      AppendPiece(text);
      // Without this space neighbours fuse: "x" and "2e+" become "x2e+". The draw follows the last
      // piece too, so a text may end in a space.
      if (Below(4) == 0) text += u' ';
    }
    return text;
  }

 private:
  static constexpr std::array<std::u16string_view, 40> WORDS = {
      u"and",       u"xor",  u"eqv",   u"mod",  u"div",   u"or",          u"not",  u"sin",
      u"sqrt",      u"log",  u"tg",    u"ator", u"rtoa",  u"permutation", u"hsin", u"harctan",
      u"factorial", u"true", u"false", u"pi",   u"e",     u"inf",         u"eps",  u"x",
      u"ab",        u"x_1",  u"_",     u"__",   u"order", u"x_and",       u"exp",  u"sec",
      u"radtoang",  u"sh",   u"rnd",   u"sum",  u"time",  u"eand",        u"ee",   u"orx"};
  // Each parenthesis is listed twice, which doubles its chance to 2 in 21.
  static constexpr std::array<std::u16string_view, 21> OPERATORS = {
      u"+",  u"-", u"*", u"/", u"\\", u"%", u"^", u"=", u"==", u">=", u"<=",
      u"<>", u",", u"(", u")", u"(",  u")", u"&", u"|", u"!",  u"~"};
  static constexpr std::array<std::u16string_view, 8> BLANKS = {u" ",  u"  ", u"\t",  u"\r\n",
                                                                u"\r", u"\n", u" \t", u"\r \n"};
  static constexpr std::array<std::u16string_view, 9> NUMBERS = {
      u"2", u"13", u"1.5", u".5", u"5.", u"1..2", u"0", u"007", u"."};
  static constexpr std::array<std::u16string_view, 16> LITERALS = {
      u"1e5", u"1.5E-07", u"2e+", u"1e2.5", u".e5",  u"2ex", u"1E+20", u"3e",
      u"e3",  u"2e-1",    u"6e",  u"1e5e3", u"4.e1", u"9E",  u"1e-",   u"2e+3"};
  // The NUL needs its explicit length 1; measured as a C string it would be an empty view.
  static constexpr std::array<std::u16string_view, 12> STRANGE = {
      u"$", u"#", u"{",  u"}", u"中", u"@",
      u"[", u"?", u"\"", u";", u"Ａ", std::u16string_view{u"\0", 1}};

  // The engine's sequence is fixed by the standard and a plain remainder keeps it so; the
  // library's distributions may differ between implementations.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

  void AppendMixedCase(std::u16string& text, std::u16string_view word) {
    // Both draws are always made and upper_all wins, so a word stays as listed at least 3 times in
    // 5.
    const bool upper_all = Below(5) == 0;
    const bool mixed = Below(4) == 0;
    for (char16_t c : word) {
      if (c >= u'a' && c <= u'z' && (upper_all || (mixed && Below(2) == 0))) c -= u'a' - u'A';
      text += c;
    }
  }

  template <std::size_t N>
  std::u16string_view Pick(const std::array<std::u16string_view, N>& list) {
    return list[Below(N)];
  }

  void AppendPiece(std::u16string& text) {
    // Out of 16: words 5, operators 4, blanks, numbers and literals 2 each, strange characters 1.
    switch (Below(16)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        AppendMixedCase(text, Pick(WORDS));
        break;
      case 5:
      case 6:
      case 7:
      case 8:
        text += Pick(OPERATORS);
        break;
      case 9:
      case 10:
        text += Pick(BLANKS);
        break;
      case 11:
      case 12:
        text += Pick(NUMBERS);
        break;
      case 13:
      case 14:
        AppendMixedCase(text, Pick(LITERALS));
        break;
      default:
        text += Pick(STRANGE);
        break;
    }
  }

  std::mt19937_64 random_;
};

}  // namespace vandrelcalc::testing
