// Vocabulary lookups and classifiers.
#include "engine/names.hpp"

#include <array>

#include "engine/failure.hpp"

namespace vandrelcalc {
namespace {

// An entry's position is its FunctionId value: FunctionName indexes by it and LookUpFunctionId
// casts it back, so a new name must go at the same place here and in the enum.
constexpr std::array<std::u16string_view, FUNCTION_NAME_COUNT> FUNCTION_SPELLINGS = {
    u"iif", u"perm", u"comb", u"fac", u"short", u"mean", u"cov", u"std", u"prod", u"max",
    u"min", u"sum", u"not", u"angtorad", u"radtoang", u"sh", u"ch", u"th", u"arsh", u"arch",
    u"arth", u"arcsin", u"arccos", u"arctan", u"arccot", u"sin", u"cos", u"tan", u"cot",
    u"abs", u"exp", u"sgn", u"sqr", u"int", u"fix", u"lg", u"ln", u"arcsec", u"arccsc",
    u"sec", u"csc", u"rnd",
    // aliases
    u"permutation", u"combination", u"hsin", u"hcos", u"htan", u"harcsin", u"harccos",
    u"harctan", u"log", u"sqrt", u"tg", u"average", u"product", u"factorial", u"ator",
    u"rtoa",
};

// Indexed by the Op value, so the order must match the enum. Op::None is 21, one past the last
// entry, which is why OperatorText handles it apart.
constexpr std::array<std::u16string_view, 21> OPERATOR_SPELLINGS = {
    u"=", u",", u"+", u"-", u"*", u"/", u"\\", u"%", u"^", u"==", u">", u"<", u">=", u"<=",
    u"<>", u"(", u")", u"&", u"|", u"!", u"~",
};

// Function names in an open-addressing hash table built at compile time: a lookup hashes
// the name once and usually compares it with a single entry.
constexpr std::size_t FUNCTION_TABLE_SIZE = 256;  // a power of two, over twice the names
constexpr std::uint8_t NO_FUNCTION = 0xFF;

// Seeds with the length, then does h * 33 + c per character in wrapping unsigned arithmetic. For
// "ln": 2, then 174, then 5852; 5852 ^ 45 is 5873, and the low eight bits give slot 241.
constexpr std::size_t FunctionHash(std::u16string_view name) noexcept {
  std::uint32_t h = static_cast<std::uint32_t>(name.size());
  for (const char16_t c : name) h = h * 33u + c;
  return (h ^ (h >> 7)) & (FUNCTION_TABLE_SIZE - 1);
}

struct FunctionTable {
  std::array<std::uint8_t, FUNCTION_TABLE_SIZE> ids{};
  std::size_t longest_probe = 0;
  constexpr FunctionTable() {
    // Slots start at zero, which is the valid id of "iif", so they must be set to the empty marker
    // before the first insertion.
    for (std::uint8_t& id : ids) id = NO_FUNCTION;
    for (std::size_t i = 0; i < FUNCTION_SPELLINGS.size(); ++i) {
      std::size_t probe = 0;
      std::size_t k = FunctionHash(FUNCTION_SPELLINGS[i]);
      // Linear probing: a taken slot sends the name to the next one, wrapping from 255 to 0.
      // LookUpFunctionId must step the same way to find it again.
      while (ids[k] != NO_FUNCTION) {
        k = (k + 1) & (FUNCTION_TABLE_SIZE - 1);
        ++probe;
      }
      ids[k] = static_cast<std::uint8_t>(i);
      if (probe > longest_probe) longest_probe = probe;
    }
  }
};
constexpr FunctionTable FUNCTION_TABLE{};

// FunctionIdOf filters on these two constants before it looks at the table, so a stale value would
// make it turn away a valid name.
static_assert([] {
  std::uint32_t letters = 0;
  std::size_t longest = 0;
  for (const std::u16string_view name : FUNCTION_SPELLINGS) {
    letters |= 1U << (name[0] - u'a');
    if (name.size() > longest) longest = name.size();
  }
  return letters == FUNCTION_FIRST_LETTERS && longest == LONGEST_FUNCTION_NAME;
}(), "FUNCTION_FIRST_LETTERS or LONGEST_FUNCTION_NAME no longer match the function names");
// Ids must stay below 0xFF, or an occupied slot would read as empty.
static_assert(FUNCTION_SPELLINGS.size() < NO_FUNCTION);
static_assert(FUNCTION_TABLE.longest_probe <= 2, "choose another hash or a larger table");

}  // namespace

std::u16string_view FunctionName(FunctionId id) noexcept {
  return FUNCTION_SPELLINGS[static_cast<std::size_t>(id)];
}

std::optional<FunctionId> LookUpFunctionId(std::u16string_view name) noexcept {
  // Ends for any input, since 58 names leave empty slots among the 256. A listed name is found
  // within three comparisons, because its probe count is at most 2.
  for (std::size_t k = FunctionHash(name);; k = (k + 1) & (FUNCTION_TABLE_SIZE - 1)) {
    const std::uint8_t id = FUNCTION_TABLE.ids[k];
    if (id == NO_FUNCTION) return std::nullopt;
    if (FUNCTION_SPELLINGS[id] == name) return static_cast<FunctionId>(id);
  }
}

Op OperatorSymbolOf(std::u16string_view text) noexcept {
  if (text.size() == 1) {
    switch (text[0]) {
      case u'=': return Op::Assign;
      case u',': return Op::Comma;
      case u'+': return Op::Plus;
      case u'-': return Op::Minus;
      case u'*': return Op::Mul;
      case u'/': return Op::Div;
      case u'\\': return Op::IntDiv;
      case u'%': return Op::Mod;
      case u'^': return Op::Pow;
      case u'>': return Op::Gt;
      case u'<': return Op::Lt;
      case u'(': return Op::LParen;
      case u')': return Op::RParen;
      case u'&': return Op::And;
      case u'|': return Op::Or;
      case u'!': return Op::Xor;
      case u'~': return Op::Eqv;
      default: return Op::None;
    }
  }
  if (text.size() == 2) {
    if (text == u"==") return Op::Eq;
    if (text == u">=") return Op::Ge;
    if (text == u"<=") return Op::Le;
    if (text == u"<>") return Op::Ne;
  }
  return Op::None;
}

std::u16string_view OperatorText(Op op) noexcept {
  return op == Op::None ? std::u16string_view{} : OPERATOR_SPELLINGS[static_cast<std::size_t>(op)];
}

bool IsConstantName(std::u16string_view name) noexcept {
  return name == u"true" || name == u"false" || name == u"e" || name == u"pi" ||
         name == u"inf" || name == u"eps";
}

bool IsNameStart(std::u16string_view text) {
  if (text.empty()) FailOther();
  return IsNameStartChar(text[0]);
}

bool IsNumberChar(std::u16string_view text) {
  if (text.empty()) FailOther();
  return IsNumberCharChar(text[0]);
}

bool IsDelimiter(std::u16string_view text) noexcept {
  // Symbols must match the whole text, while the control characters below count by first character
  // alone: "+a" is no delimiter, but a TAB followed by "a" is. The empty test has to precede
  // text[0].
  if (OperatorSymbolOf(text) != Op::None) return true;
  if (text.empty()) return true;
  const char16_t c = text[0];
  return c == 0 || c == u'\t' || c == u'\n' || c == u'\r';
}

bool OccursIn(std::u16string_view part, std::u16string_view text) noexcept {
  // An empty part is found at position 0, so it occurs in every text, even an empty one.
  return text.find(part) != std::u16string_view::npos;
}

std::int16_t CountChar(std::u16string_view text, std::u16string_view ch) {
  // Bounds the count to what int16_t holds. It runs before the check of ch, so an overlong text
  // fails whatever ch is.
  if (text.size() > 32767) FailOverflow();
  if (ch.size() != 1) return 0;
  std::int16_t count = 0;
  for (const char16_t c : text) {
    if (c == ch[0]) ++count;
  }
  return count;
}

std::u16string_view Trim(std::u16string_view text) noexcept {
  const std::size_t first = text.find_first_not_of(u' ');
  // Without this return, a blank or empty text would make substr throw inside a noexcept function
  // and end the program.
  if (first == std::u16string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(u' ');
  // The result views the caller's characters and must not outlive them. For "  a b ", first is 2
  // and last is 4, so three characters remain.
  return text.substr(first, last - first + 1);
}

}  // namespace vandrelcalc
