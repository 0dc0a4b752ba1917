// Lexicon: every word the language knows, one table per kind of word, and the classes of
// the ASCII characters. Which words the language knows is answered here and nowhere else:
// every enum order check and every lookup, the fast ones included, is derived from these
// tables at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vandrelcalc {

// ---------------------------------------------------------------------------------------
// Operator symbols

// One byte keeps the grammar's recursive frames small.
enum class Op : std::uint8_t {
  Assign,
  Comma,
  Plus,
  Minus,
  Mul,
  Div,
  IntDiv,
  Mod,
  Pow,
  Eq,
  Gt,
  Lt,
  Ge,
  Le,
  Ne,
  LParen,
  RParen,
  And,
  Or,
  Xor,
  Eqv,
  None,  // not a symbol
};

// The grammar level that reads an operator, from the loosest binding to the tightest.
enum class OperatorLevel : std::uint8_t {
  Assignment,
  List,
  Logical,
  Comparison,
  Additive,
  Multiplicative,
  Power,
  Group,
  None,  // of Op::None
};

struct OperatorWord {
  std::u16string_view spelling;
  Op op;
  OperatorLevel level;  // "+" and "-" are also signs, which the unary level reads
};

// In the order of Op.
inline constexpr std::array<OperatorWord, 21> OPERATORS = {{
    {u"=", Op::Assign, OperatorLevel::Assignment},
    {u",", Op::Comma, OperatorLevel::List},
    {u"+", Op::Plus, OperatorLevel::Additive},
    {u"-", Op::Minus, OperatorLevel::Additive},
    {u"*", Op::Mul, OperatorLevel::Multiplicative},
    {u"/", Op::Div, OperatorLevel::Multiplicative},
    {u"\\", Op::IntDiv, OperatorLevel::Multiplicative},
    {u"%", Op::Mod, OperatorLevel::Multiplicative},
    {u"^", Op::Pow, OperatorLevel::Power},
    {u"==", Op::Eq, OperatorLevel::Comparison},
    {u">", Op::Gt, OperatorLevel::Comparison},
    {u"<", Op::Lt, OperatorLevel::Comparison},
    {u">=", Op::Ge, OperatorLevel::Comparison},
    {u"<=", Op::Le, OperatorLevel::Comparison},
    {u"<>", Op::Ne, OperatorLevel::Comparison},
    {u"(", Op::LParen, OperatorLevel::Group},
    {u")", Op::RParen, OperatorLevel::Group},
    {u"&", Op::And, OperatorLevel::Logical},
    {u"|", Op::Or, OperatorLevel::Logical},
    {u"!", Op::Xor, OperatorLevel::Logical},
    {u"~", Op::Eqv, OperatorLevel::Logical},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < OPERATORS.size(); ++i) {
        if (static_cast<std::size_t>(OPERATORS[i].op) != i) return false;
      }
      return OPERATORS.size() == static_cast<std::size_t>(Op::None);
    }(),
    "OPERATORS must list every Op in the order of the enum");

// Indexed by Op, Op::None included.
inline constexpr std::array<OperatorLevel, OPERATORS.size() + 1> OPERATOR_LEVELS = [] {
  std::array<OperatorLevel, OPERATORS.size() + 1> levels{};
  for (std::size_t i = 0; i < OPERATORS.size(); ++i) levels[i] = OPERATORS[i].level;
  levels[OPERATORS.size()] = OperatorLevel::None;
  return levels;
}();

constexpr OperatorLevel LevelOf(Op op) noexcept {
  return OPERATOR_LEVELS[static_cast<std::size_t>(op)];
}

// The operator a one-character symbol stands for, or Op::None.
constexpr Op OneCharacterOperator(char16_t c) noexcept {
  for (const OperatorWord& entry : OPERATORS) {
    if (entry.spelling.size() == 1 && entry.spelling[0] == c) return entry.op;
  }
  return Op::None;
}

// Word operators: whole runs of letters and "_" that stand for an operator symbol.
struct WordOperator {
  std::u16string_view word;
  Op op;
};

// In the order the rewriting tests them.
inline constexpr std::array<WordOperator, 6> WORD_OPERATORS = {{
    {u"and", Op::And},
    {u"xor", Op::Xor},
    {u"eqv", Op::Eqv},
    {u"mod", Op::Mod},
    {u"div", Op::IntDiv},
    {u"or", Op::Or},
}};

constexpr char16_t SymbolOf(Op op) noexcept {
  return OPERATORS[static_cast<std::size_t>(op)].spelling[0];
}

// ---------------------------------------------------------------------------------------
// Functions

// The canonical functions, then the aliases, as function_rows.inc lists them.
enum class FunctionId : std::uint8_t {
#define VANDRELCALC_FUNCTION(spelling, id, shape, purity, implementation) id,
#define VANDRELCALC_ALIAS(spelling, id, canonical) id,
#include "base/function_rows.inc"
#undef VANDRELCALC_FUNCTION
#undef VANDRELCALC_ALIAS
  Host,  // a function the host defined for its instance (not in FUNCTIONS)
};

// A scalar function works on the value of its one argument; a list function reads the
// items of its argument list.
enum class FunctionShape : std::uint8_t { Scalar, List };

// Pure: the same value for the same arguments; Drawn: a new draw from the instance's
// generator at every call, never computed ahead.
enum class FunctionPurity : std::uint8_t { Pure, Drawn };

struct FunctionWord {
  std::u16string_view spelling;
  FunctionId id;
  FunctionShape shape;
  FunctionId canonical;  // the function an alias stands for; its own id otherwise
  FunctionPurity purity;
};

namespace function_rows {

struct Row {
  std::u16string_view spelling;
  FunctionId id;
  FunctionId canonical;
  FunctionShape shape;  // of a canonical function; an alias takes its function's
  FunctionPurity purity;
};
inline constexpr Row ROWS[] = {
#define VANDRELCALC_FUNCTION(spelling, id, shape, purity, implementation) \
  {spelling, FunctionId::id, FunctionId::id, FunctionShape::shape, FunctionPurity::purity},
#define VANDRELCALC_ALIAS(spelling, id, canonical) \
  {spelling, FunctionId::id, FunctionId::canonical, FunctionShape::Scalar, FunctionPurity::Pure},
#include "base/function_rows.inc"
#undef VANDRELCALC_FUNCTION
#undef VANDRELCALC_ALIAS
};

}  // namespace function_rows

// In the order of FunctionId; an alias has the shape and purity of its function.
inline constexpr auto FUNCTIONS = [] {
  constexpr std::size_t count = std::size(function_rows::ROWS);
  std::array<FunctionWord, count> words{};
  for (std::size_t i = 0; i < count; ++i) {
    const function_rows::Row& row = function_rows::ROWS[i];
    const function_rows::Row& own = function_rows::ROWS[static_cast<std::size_t>(row.canonical)];
    words[i] = {row.spelling, row.id, own.shape, row.canonical, own.purity};
  }
  return words;
}();

inline constexpr std::size_t CANONICAL_FUNCTION_COUNT = [] {
  std::size_t count = 0;
  while (count < FUNCTIONS.size() && FUNCTIONS[count].canonical == FUNCTIONS[count].id) ++count;
  return count;
}();

static_assert(
    [] {
      for (std::size_t i = 0; i < FUNCTIONS.size(); ++i) {
        const FunctionWord& entry = FUNCTIONS[i];
        if (static_cast<std::size_t>(entry.id) != i) return false;
        const bool alias = i >= CANONICAL_FUNCTION_COUNT;
        const auto canonical = static_cast<std::size_t>(entry.canonical);
        if (alias != (canonical != i)) return false;
        // An alias stands for a canonical function of its own shape.
        if (alias &&
            (canonical >= CANONICAL_FUNCTION_COUNT || FUNCTIONS[canonical].shape != entry.shape)) {
          return false;
        }
      }
      return true;
    }(),
    "FUNCTIONS must follow FunctionId, the canonical functions first");
static_assert(CANONICAL_FUNCTION_COUNT == 42);

constexpr const FunctionWord& FunctionOf(FunctionId id) noexcept {
  return FUNCTIONS[static_cast<std::size_t>(id)];
}
constexpr bool IsAlias(FunctionId id) noexcept {
  return static_cast<std::size_t>(id) >= CANONICAL_FUNCTION_COUNT;
}

// The list of function names joins "radtoang" and "sh" without a comma, and the aliases
// follow the names directly; a name is in it when "{" name "}" is, so these two spans
// across joined entries are function names too. The rewriting's test for a name before
// "(" sees them; no name the scanner reads does.
inline constexpr std::array<std::u16string_view, 2> JOINED_FUNCTION_SPANS = {u"radtoang}{sh",
                                                                             u"rnd}{permutation"};

// ---------------------------------------------------------------------------------------
// Constants

struct ConstantWord {
  std::u16string_view name;
  // The number text that stands for it in the canonical text; empty for a constant with
  // no value of its own, which only refuses assignments.
  std::u16string_view replacement;
};

// pi and e are the 15-digit texts of the stored doubles.
inline constexpr std::array<ConstantWord, 6> CONSTANTS = {{
    {u"true", u"(-1)"},
    {u"false", u"(0)"},
    {u"e", u"2.71828182845905"},
    {u"pi", u"3.14159265358979"},
    {u"inf", {}},
    {u"eps", {}},
}};

// ---------------------------------------------------------------------------------------
// Characters

// Classes of the characters, as bits: every bit any pass tests (the rewritings, the
// scanner, the literals) is one of these or a union below, so the passes cannot disagree
// on what a character is.
enum CharacterClass : std::uint16_t {
  CHAR_LETTER = 1,      // a-z
  CHAR_CAPITAL = 2,     // A-Z
  CHAR_UNDERSCORE = 4,  // "_", which names may hold and begin with
  CHAR_DIGIT = 8,       // 0-9
  CHAR_POINT = 16,      // "."
  CHAR_SPACE = 32,      // U+0020, the only character trimming removes
  CHAR_SYMBOL = 64,     // a one-character operator symbol
  CHAR_CONTROL = 128,   // NUL, TAB, LF and CR: delimiters that are no symbol
  CHAR_OTHER = 256,     // any other character, everything above ASCII included
};

inline constexpr std::uint16_t CHAR_CASED = CHAR_LETTER | CHAR_CAPITAL;      // a letter
inline constexpr std::uint16_t CHAR_WORD = CHAR_CASED | CHAR_UNDERSCORE;     // of a word
inline constexpr std::uint16_t CHAR_NUMBER = CHAR_DIGIT | CHAR_POINT;        // of a number
inline constexpr std::uint16_t CHAR_DELIMITER = CHAR_SYMBOL | CHAR_CONTROL;  // ends a token

inline constexpr std::array<std::uint16_t, 128> CHARACTER_CLASSES = [] {
  std::array<std::uint16_t, 128> classes{};
  for (std::uint16_t& c : classes) c = CHAR_OTHER;
  for (std::size_t c = 'a'; c <= 'z'; ++c) classes[c] = CHAR_LETTER;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) classes[c] = CHAR_CAPITAL;
  classes['_'] = CHAR_UNDERSCORE;
  for (std::size_t c = '0'; c <= '9'; ++c) classes[c] = CHAR_DIGIT;
  classes['.'] = CHAR_POINT;
  classes[' '] = CHAR_SPACE;
  for (const OperatorWord& entry : OPERATORS) {
    if (entry.spelling.size() == 1) classes[entry.spelling[0]] = CHAR_SYMBOL;
  }
  for (const std::size_t c :
       {std::size_t{0}, std::size_t{'\t'}, std::size_t{'\n'}, std::size_t{'\r'}}) {
    classes[c] = CHAR_CONTROL;
  }
  return classes;
}();

// Each character has exactly one class.
static_assert([] {
  for (const std::uint16_t c : CHARACTER_CLASSES) {
    if (c == 0 || (c & (c - 1)) != 0) return false;
  }
  return true;
}());

constexpr std::uint16_t ClassOfCharacter(char16_t c) noexcept {
  return c < CHARACTER_CLASSES.size() ? CHARACTER_CLASSES[c] : std::uint16_t{CHAR_OTHER};
}

// Letters of either case and "_".
constexpr bool IsNameStartChar(char16_t c) noexcept {
  return (ClassOfCharacter(c) & CHAR_WORD) != 0;
}
// Digits and ".".
constexpr bool IsNumberChar(char16_t c) noexcept {
  return (ClassOfCharacter(c) & CHAR_NUMBER) != 0;
}
// A one-character operator symbol, or NUL, TAB, LF, CR.
constexpr bool IsDelimiterChar(char16_t c) noexcept {
  return (ClassOfCharacter(c) & CHAR_DELIMITER) != 0;
}

// Every two-character symbol begins with a one-character symbol: the scanner and the
// rewriting find a symbol's start by its first character alone.
static_assert([] {
  for (const OperatorWord& entry : OPERATORS) {
    if ((CHARACTER_CLASSES[entry.spelling[0]] & CHAR_SYMBOL) == 0) return false;
  }
  return true;
}());

// ---------------------------------------------------------------------------------------
// Lookups

// Bit k set: some function name or alias begins with the letter 'a' + k.
inline constexpr std::uint32_t FUNCTION_FIRST_LETTERS = [] {
  std::uint32_t letters = 0;
  for (const FunctionWord& entry : FUNCTIONS) letters |= 1U << (entry.spelling[0] - u'a');
  return letters;
}();
inline constexpr std::size_t SHORTEST_FUNCTION_NAME = [] {
  std::size_t shortest = FUNCTIONS[0].spelling.size();
  for (const FunctionWord& entry : FUNCTIONS) {
    if (entry.spelling.size() < shortest) shortest = entry.spelling.size();
  }
  return shortest;
}();
inline constexpr std::size_t LONGEST_FUNCTION_NAME = [] {
  std::size_t longest = 0;
  for (const FunctionWord& entry : FUNCTIONS) {
    if (entry.spelling.size() > longest) longest = entry.spelling.size();
  }
  return longest;
}();

// For each first letter a-z, bit k set: some word of the language (function, alias,
// joined span, constant or word operator) of k characters begins with it. A name whose first letter
// and length match none is no word of the language, without any lookup.
inline constexpr std::array<std::uint32_t, 26> WORD_SHAPES = [] {
  std::array<std::uint32_t, 26> shapes{};
  const auto add = [&shapes](std::u16string_view word) {
    shapes[static_cast<std::size_t>(word[0] - u'a')] |= std::uint32_t{1} << word.size();
  };
  for (const FunctionWord& entry : FUNCTIONS) add(entry.spelling);
  for (const ConstantWord& entry : CONSTANTS) add(entry.name);
  for (const WordOperator& entry : WORD_OPERATORS) add(entry.word);
  for (const std::u16string_view span : JOINED_FUNCTION_SPANS) add(span);
  return shapes;
}();
static_assert([] {
  for (const FunctionWord& entry : FUNCTIONS) {
    if (entry.spelling.size() >= 32 || entry.spelling[0] < u'a' || entry.spelling[0] > u'z')
      return false;
  }
  return true;
}());

// Whether a lower-case name may be a word of the language (false: surely none).
constexpr bool MayBeLanguageWord(std::u16string_view name) noexcept {
  if (name.empty() || name.size() >= 32 || name[0] < u'a' || name[0] > u'z') return false;
  return ((WORD_SHAPES[static_cast<std::size_t>(name[0] - u'a')] >> name.size()) & 1U) != 0;
}

// The function a lower-case-initial name of a function name's length spells, if any.
std::optional<FunctionId> LookUpFunctionId(std::u16string_view name) noexcept;

// The function a name spells exactly (case-sensitive), canonical or alias. Most variable
// names are turned away by their length or first letter, without a call.
inline std::optional<FunctionId> FunctionIdOf(std::u16string_view name) noexcept {
  if (name.size() < SHORTEST_FUNCTION_NAME || name.size() > LONGEST_FUNCTION_NAME ||
      name[0] < u'a' || name[0] > u'z' ||
      ((FUNCTION_FIRST_LETTERS >> (name[0] - u'a')) & 1U) == 0) {
    return std::nullopt;
  }
  return LookUpFunctionId(name);
}

// IsFunctionName: a function name or alias, or one of the joined spans.
inline bool IsFunctionName(std::u16string_view name) noexcept {
  return FunctionIdOf(name).has_value() || name == JOINED_FUNCTION_SPANS[0] ||
         name == JOINED_FUNCTION_SPANS[1];
}

// Bit k set: some constant's name has k characters (valued ones, or all of them); most
// names are turned away by their length before any comparison.
constexpr std::uint32_t ConstantNameLengths(bool valueless_only) {
  std::uint32_t lengths = 0;
  for (const ConstantWord& entry : CONSTANTS) {
    if (!valueless_only || entry.replacement.empty()) lengths |= 1U << entry.name.size();
  }
  return lengths;
}
inline constexpr std::uint32_t CONSTANT_NAME_LENGTHS = ConstantNameLengths(false);
inline constexpr std::uint32_t VALUELESS_CONSTANT_NAME_LENGTHS = ConstantNameLengths(true);

// A constant's name, valued or not.
constexpr bool IsConstantName(std::u16string_view name) noexcept {
  if (name.size() >= 32 || ((CONSTANT_NAME_LENGTHS >> name.size()) & 1U) == 0) return false;
  for (const ConstantWord& entry : CONSTANTS) {
    if (entry.name == name) return true;
  }
  return false;
}

// A constant without a value of its own ("inf", "eps").
constexpr bool IsValuelessConstant(std::u16string_view name) noexcept {
  if (name.size() >= 32 || ((VALUELESS_CONSTANT_NAME_LENGTHS >> name.size()) & 1U) == 0) {
    return false;
  }
  for (const ConstantWord& entry : CONSTANTS) {
    if (entry.replacement.empty() && entry.name == name) return true;
  }
  return false;
}

// Word operators by first letter (index + 1, 0 for none): every word operator has a
// first letter of its own, so a word is compared with one entry at most.
inline constexpr std::array<std::uint8_t, 26> WORD_OPERATOR_BY_LETTER = [] {
  std::array<std::uint8_t, 26> by_letter{};
  for (std::size_t i = 0; i < WORD_OPERATORS.size(); ++i) {
    by_letter[static_cast<std::size_t>(WORD_OPERATORS[i].word[0] - u'a')] =
        static_cast<std::uint8_t>(i + 1);
  }
  return by_letter;
}();
static_assert(
    [] {
      std::size_t found = 0;
      for (const std::uint8_t entry : WORD_OPERATOR_BY_LETTER) found += entry != 0;
      return found == WORD_OPERATORS.size();
    }(),
    "two word operators share a first letter");
inline constexpr std::size_t SHORTEST_WORD_OPERATOR = 2;
inline constexpr std::size_t LONGEST_WORD_OPERATOR = 3;
static_assert([] {
  for (const WordOperator& entry : WORD_OPERATORS) {
    if (entry.word.size() < SHORTEST_WORD_OPERATOR || entry.word.size() > LONGEST_WORD_OPERATOR) {
      return false;
    }
  }
  return true;
}());

// The operator a word (lower case) stands for, or Op::None. Most words are turned away by
// their length alone.
constexpr Op WordOperatorOf(std::u16string_view word) noexcept {
  if (word.size() < SHORTEST_WORD_OPERATOR || word.size() > LONGEST_WORD_OPERATOR) return Op::None;
  if (word[0] < u'a' || word[0] > u'z') return Op::None;
  const std::uint8_t entry = WORD_OPERATOR_BY_LETTER[static_cast<std::size_t>(word[0] - u'a')];
  if (entry == 0) return Op::None;
  const WordOperator& candidate = WORD_OPERATORS[entry - 1];
  return candidate.word == word ? candidate.op : Op::None;
}

// Bit k set: some replaced name (an alias or a valued constant) begins with 'a' + k.
inline constexpr std::uint32_t REPLACED_FIRST_LETTERS = [] {
  std::uint32_t letters = 0;
  for (std::size_t i = CANONICAL_FUNCTION_COUNT; i < FUNCTIONS.size(); ++i) {
    letters |= 1U << (FUNCTIONS[i].spelling[0] - u'a');
  }
  for (const ConstantWord& entry : CONSTANTS) {
    if (!entry.replacement.empty()) letters |= 1U << (entry.name[0] - u'a');
  }
  return letters;
}();

std::u16string_view LookUpNameReplacement(std::u16string_view name) noexcept;

// The text the rewriting puts in place of a name: a valued constant's number text or the
// canonical name an alias stands for; the empty text for any other name. Most names are
// turned away by their first letter alone.
inline std::u16string_view NameReplacementOf(std::u16string_view name) noexcept {
  if (name.empty() || name[0] < u'a' || name[0] > u'z' ||
      ((REPLACED_FIRST_LETTERS >> (name[0] - u'a')) & 1U) == 0) {
    return {};
  }
  return LookUpNameReplacement(name);
}

}  // namespace vandrelcalc
