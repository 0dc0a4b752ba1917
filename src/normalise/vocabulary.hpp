// Vocabulary of the rewriting: word operators and the names it replaces, in the order the
// rewriting tests them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vandrelcalc {

struct WordOperator {
  std::u16string_view word;
  char16_t symbol;
};

// Whole runs of letters and "_" that stand for an operator symbol.
inline constexpr std::array<WordOperator, 6> WORD_OPERATORS = {{
    {u"and", u'&'},
    {u"xor", u'!'},
    {u"eqv", u'~'},
    {u"mod", u'%'},
    {u"div", u'\\'},
    {u"or", u'|'},
}};

struct NameReplacement {
  std::u16string_view name;
  std::u16string_view replacement;
};

// The constants true, false, pi and e become number texts (pi and e as the 15-digit texts
// of the stored doubles), and every alias becomes its canonical function name.
inline constexpr std::array<NameReplacement, 20> NAME_REPLACEMENTS = {{
    {u"permutation", u"perm"},
    {u"combination", u"comb"},
    {u"true", u"(-1)"},
    {u"false", u"(0)"},
    {u"pi", u"3.14159265358979"},
    {u"e", u"2.71828182845905"},
    {u"hsin", u"sh"},
    {u"hcos", u"ch"},
    {u"htan", u"th"},
    {u"harcsin", u"arsh"},
    {u"harccos", u"arch"},
    {u"harctan", u"arth"},
    {u"log", u"ln"},
    {u"sqrt", u"sqr"},
    {u"tg", u"tan"},
    {u"average", u"mean"},
    {u"product", u"prod"},
    {u"factorial", u"fac"},
    {u"ator", u"angtorad"},
    {u"rtoa", u"radtoang"},
}};

// The canonical text gets at most one "0" per replacement text: none starts with a sign,
// and at most one sign follows "(" in it.
constexpr bool ReplacementsNeedAtMostOneZero() {
  for (const NameReplacement& entry : NAME_REPLACEMENTS) {
    const std::u16string_view text = entry.replacement;
    if (text[0] == u'+' || text[0] == u'-') return false;
    int zeros = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if ((text[i] == u'+' || text[i] == u'-') && text[i - 1] == u'(') ++zeros;
    }
    if (zeros > 1) return false;
  }
  return true;
}
static_assert(ReplacementsNeedAtMostOneZero());

// WORD_OPERATORS by first letter (index + 1, 0 for none): every word operator has a
// first letter of its own, so a word is compared with one entry at most.
inline constexpr std::array<std::uint8_t, 26> WORD_OPERATOR_BY_LETTER = [] {
  std::array<std::uint8_t, 26> by_letter{};
  for (std::size_t i = 0; i < WORD_OPERATORS.size(); ++i) {
    by_letter[static_cast<std::size_t>(WORD_OPERATORS[i].word[0] - u'a')] =
        static_cast<std::uint8_t>(i + 1);
  }
  return by_letter;
}();
static_assert([] {
  int found = 0;
  for (const std::uint8_t entry : WORD_OPERATOR_BY_LETTER) found += entry != 0;
  return found == static_cast<int>(WORD_OPERATORS.size());
}(), "two word operators share a first letter");

// The symbol a word stands for, or 0 when it is no word operator.
constexpr char16_t WordOperatorSymbol(std::u16string_view word) noexcept {
  if (word.size() < 2 || word.size() > 3) return 0;  // most words: no comparison at all
  if (word[0] < u'a' || word[0] > u'z') return 0;
  const std::uint8_t entry = WORD_OPERATOR_BY_LETTER[static_cast<std::size_t>(word[0] - u'a')];
  if (entry == 0) return 0;
  const WordOperator& candidate = WORD_OPERATORS[entry - 1];
  return candidate.word == word ? candidate.symbol : char16_t{0};
}

// Bit k set: some replaced name begins with the letter 'a' + k.
inline constexpr std::uint32_t REPLACED_FIRST_LETTERS = [] {
  std::uint32_t letters = 0;
  for (const NameReplacement& entry : NAME_REPLACEMENTS) letters |= 1U << (entry.name[0] - u'a');
  return letters;
}();

std::u16string_view LookUpNameReplacement(std::u16string_view name) noexcept;

// The replacement text of a name, or the empty text when the name is not replaced.
inline std::u16string_view NameReplacementOf(std::u16string_view name) noexcept {
  // Most names are rejected by their first letter alone.
  if (name.empty() || name[0] < u'a' || name[0] > u'z' ||
      ((REPLACED_FIRST_LETTERS >> (name[0] - u'a')) & 1U) == 0) {
    return {};
  }
  return LookUpNameReplacement(name);
}

}  // namespace vandrelcalc
