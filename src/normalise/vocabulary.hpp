// Vocabulary of the rewriting: word operators and the names it replaces, in the order the
// rewriting tests them.
#pragma once

#include <array>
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

// The symbol a word stands for, or 0 when it is no word operator.
char16_t WordOperatorSymbol(std::u16string_view word) noexcept;

// The replacement text of a name, or the empty text when the name is not replaced.
std::u16string_view NameReplacementOf(std::u16string_view name) noexcept;

}  // namespace vandrelcalc
