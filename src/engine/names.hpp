// Vocabulary of the language (operator symbols, function names, aliases, constants) and
// the classifiers that cut text into names, numbers and symbols.
//
// The braced-list texts are kept verbatim as the published vocabulary; lookups go through
// tables built from the same entries, so membership answers exactly what a search for
// "{" name "}" in those texts would answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vandrelcalc {

inline constexpr std::u16string_view OPERATOR_SYMBOLS =
    u"{=},{,},{+},{-},{*},{/},{\\},{%},{^},{==},{>},{<},{>=},{<=},{<>},{(},{)},{&},{|},{!},{~}";
inline constexpr std::u16string_view FUNCTION_NAMES =
    u"{iif},{perm},{comb},{fac},{short},{mean},{cov},{std},{prod},{max},{min},{sum},{not},"
    u"{angtorad},{radtoang}{sh},{ch},{th},{arsh},{arch},{arth},{arcsin},{arccos},{arctan},"
    u"{arccot},{sin},{cos},{tan},{cot},{abs},{exp},{sgn},{sqr},{int},{fix},{lg},{ln},"
    u"{arcsec},{arccsc},{sec},{csc},{rnd}";
inline constexpr std::u16string_view FUNCTION_ALIASES =
    u"{permutation},{combination},{hsin},{hcos},{htan},{harcsin},{harccos},{harctan},{log},"
    u"{sqrt},{tg},{average},{product},{factorial},{ator},{rtoa}";
inline constexpr std::u16string_view CONSTANT_NAMES = u"{true},{false},{e},{pi},{inf},{eps}";

// The 21 operator symbols, in the order of OPERATOR_SYMBOLS. One byte keeps the grammar's
// recursive frames small.
enum class Op : std::uint8_t {
  Assign, Comma, Plus, Minus, Mul, Div, IntDiv, Mod, Pow, Eq, Gt, Lt, Ge, Le, Ne,
  LParen, RParen, And, Or, Xor, Eqv,
  None,  // not a symbol
};

// The 42 canonical function names in the order of FUNCTION_NAMES, then the 16 aliases in
// the order of FUNCTION_ALIASES. An alias only reaches the grammar when TABs or CR LF
// pairs join its pieces after the rewriting checked them; applying it does nothing.
enum class FunctionId : std::uint8_t {
  Iif, Perm, Comb, Fac, Short, Mean, Cov, Std, Prod, Max, Min, Sum, Not, AngToRad, RadToAng,
  Sh, Ch, Th, Arsh, Arch, Arth, Arcsin, Arccos, Arctan, Arccot, Sin, Cos, Tan, Cot, Abs, Exp,
  Sgn, Sqr, Int, Fix, Lg, Ln, Arcsec, Arccsc, Sec, Csc, Rnd,
  // aliases
  Permutation, Combination, Hsin, Hcos, Htan, Harcsin, Harccos, Harctan, Log, Sqrt, Tg,
  Average, Product, Factorial, Ator, Rtoa,
};
inline constexpr int CANONICAL_FUNCTION_COUNT = 42;
inline constexpr int FUNCTION_NAME_COUNT = 58;

// The spelling of a function id.
std::u16string_view FunctionName(FunctionId id) noexcept;

// The operator a one- or two-character text stands for, or Op::None.
Op OperatorSymbolOf(std::u16string_view text) noexcept;
// The spelling of an operator.
std::u16string_view OperatorText(Op op) noexcept;

// Bit k set: some function name or alias begins with the letter 'a' + k (checked against
// the vocabulary where it is defined).
inline constexpr std::uint32_t FUNCTION_FIRST_LETTERS = 0xEB9B5;
inline constexpr std::size_t LONGEST_FUNCTION_NAME = 11;

// The function a name of 2 to 11 lower-case-initial characters spells, if any.
std::optional<FunctionId> LookUpFunctionId(std::u16string_view name) noexcept;

// IsFunctionName: a member of FUNCTION_NAMES or FUNCTION_ALIASES (exact, case-sensitive).
// Most variable names are turned away here, without a call.
inline std::optional<FunctionId> FunctionIdOf(std::u16string_view name) noexcept {
  if (name.size() < 2 || name.size() > LONGEST_FUNCTION_NAME || name[0] < u'a' ||
      name[0] > u'z' || ((FUNCTION_FIRST_LETTERS >> (name[0] - u'a')) & 1U) == 0) {
    return std::nullopt;
  }
  return LookUpFunctionId(name);
}
// Membership searches "{" name "}" in the two lists joined, so it also holds for the two
// spans where entries meet without a comma; no name that reaches the scanner has braces.
inline bool IsFunctionName(std::u16string_view name) noexcept {
  return FunctionIdOf(name).has_value() || name == u"radtoang}{sh" || name == u"rnd}{permutation";
}
// A member of CONSTANT_NAMES.
bool IsConstantName(std::u16string_view name) noexcept;

// Classifiers look at the first character only; callers guarantee a character exists.
constexpr bool IsNameStartChar(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
constexpr bool IsNumberCharChar(char16_t c) noexcept {
  return (c >= u'0' && c <= u'9') || c == u'.';
}
// A one-character operator symbol, or NUL, TAB, LF, CR.
constexpr bool IsDelimiterChar(char16_t c) noexcept {
  switch (c) {
    case u'=': case u',': case u'+': case u'-': case u'*': case u'/': case u'\\': case u'%':
    case u'^': case u'>': case u'<': case u'(': case u')': case u'&': case u'|': case u'!':
    case u'~': case 0: case u'\t': case u'\n': case u'\r':
      return true;
    default:
      return false;
  }
}

// Whole-text classifiers. IsNameStart and IsNumberChar fail (not overflow) on an empty text.
bool IsNameStart(std::u16string_view text);
bool IsNumberChar(std::u16string_view text);
// A member of OPERATOR_SYMBOLS, the empty text, or a text whose first character is
// NUL, TAB, LF or CR.
bool IsDelimiter(std::u16string_view text) noexcept;

// Plain substring search, exact code units.
bool OccursIn(std::u16string_view part, std::u16string_view text) noexcept;
// Number of characters equal to ch (a ch of more than one character counts nothing).
// A text longer than 32,767 characters is an overflow failure.
std::int16_t CountChar(std::u16string_view text, std::u16string_view ch);

// Leading and trailing spaces (U+0020 only) removed.
std::u16string_view Trim(std::u16string_view text) noexcept;

}  // namespace vandrelcalc
