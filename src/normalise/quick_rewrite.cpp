// RewriteQuickly: the rewriting's steps for a code part that none of them changes beyond
// lower case, spaces and the signs' zeros. Every test the rewriting makes either passes
// here or gives the text up to the full rewriting, which then decides.
#include "normalise/quick_rewrite.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/ascii.hpp"
#include "base/lexicon.hpp"
#include "base/limits.hpp"
#include "base/number_text.hpp"

namespace vandrelcalc {
namespace {

// What the pass does with each ASCII character, from the lexicon's classes, as bits. None
// (GIVE_UP): TAB, LF, CR, NUL and the characters no name may hold, which the full
// rewriting handles.
constexpr std::uint8_t GIVE_UP = 0;
constexpr std::uint8_t SPACE = 1;
constexpr std::uint8_t SYMBOL = 2;
constexpr std::uint8_t DIGIT = 4;
constexpr std::uint8_t POINT = 8;
constexpr std::uint8_t LETTER = 16;      // a-z, A-Z
constexpr std::uint8_t UNDERSCORE = 32;
constexpr std::uint8_t NUMBER = DIGIT | POINT;
constexpr std::uint8_t WORD = LETTER | UNDERSCORE;

constexpr std::array<std::uint8_t, 128> QUICK_CLASSES = [] {
  std::array<std::uint8_t, 128> classes{};
  for (std::size_t c = 0; c < classes.size(); ++c) {
    const std::uint8_t lexicon = CHARACTER_CLASSES[c];
    classes[c] = (lexicon & CHAR_SPACE)                       ? SPACE
                 : (lexicon & CHAR_SYMBOL)                    ? SYMBOL
                 : (lexicon & CHAR_DIGIT)                     ? DIGIT
                 : (lexicon & CHAR_POINT)                     ? POINT
                 : (lexicon & (CHAR_LETTER | CHAR_CAPITAL))   ? LETTER
                 : (lexicon & CHAR_UNDERSCORE)                ? UNDERSCORE
                                                              : GIVE_UP;
  }
  return classes;
}();

constexpr std::uint8_t QuickClassOf(char16_t c) noexcept {
  return c < QUICK_CLASSES.size() ? QUICK_CLASSES[c] : GIVE_UP;
}

#if defined(__OPTIMIZE__)
[[gnu::always_inline]]
#endif
inline void Put(CanonicalToken*& token, const ScannedToken& scanned, std::size_t start,
                std::size_t length) noexcept {
  token->scanned = scanned;
  token->start = static_cast<std::uint32_t>(start);
  token->length = static_cast<std::uint32_t>(length);
  ++token;
}

static_assert([] {
  for (const FunctionWord& entry : FUNCTIONS) {
    if (IsConstantName(entry.spelling) || WordOperatorOf(entry.spelling) != Op::None) return false;
  }
  return true;
}(), "a function name is also a constant or a word operator");

// The token of a name, or false where the full rewriting has to judge it: a constant, an
// alias, a word operator, a host's constant. `digits`: the name holds digits, so each run
// of letters and "_" between them is a word of its own.
bool JudgeName(std::u16string_view name, bool digits, const HostWords* host, ScannedToken& scanned) {
  scanned = {0, TK_VARIABLE, Op::None, FunctionId::Iif, 0, false};
  if (MayBeLanguageWord(name)) {
    // A function name is no constant or word operator; an alias is replaced.
    if (const auto function = FunctionIdOf(name)) {
      if (IsAlias(*function)) return false;
      scanned.TokenKind = TK_FUNCTION;
      scanned.TokenFunction = *function;
      return true;
    }
    if (IsConstantName(name) || WordOperatorOf(name) != Op::None) return false;
  }
  if (digits) {
    std::size_t k = 0;
    while (k < name.size()) {
      while (k < name.size() && (QuickClassOf(name[k]) & DIGIT)) ++k;
      const std::size_t word = k;
      while (k < name.size() && (QuickClassOf(name[k]) & WORD)) ++k;
      if (WordOperatorOf(name.substr(word, k - word)) != Op::None) return false;
    }
  }
  if (host != nullptr) {
    if (const HostWords::Word* defined = host->Find(name)) {
      if (!defined->is_function) return false;  // a host's constant
      scanned = {static_cast<std::int32_t>(defined->function), TK_FUNCTION, Op::None,
                 FunctionId::Host, 0, false};
    }
  }
  return true;
}

}  // namespace

bool RewriteQuickly(std::u16string_view code, const HostWords* host, std::u16string& out,
                    CanonicalTokens& tokens) {
  const std::size_t n = code.size();
  if (n == 0 || n > MAX_TEXT_LENGTH) return false;  // the full rewriting reports both
  // A zero goes before a sign at the start or after "(": the text grows by half at most,
  // and it has a name or number per character and a zero per sign at most.
  const std::size_t most = n + n / 2 + 2;
  out.resize(most);
  char16_t* const text = out.data();
  CanonicalToken* const first = tokens.Room(most);
  CanonicalToken* token = first;
  std::size_t at = 0;  // where the canonical text is written
  std::size_t opening = 0;
  std::size_t closing = 0;
  bool after_operand = false;  // the last token is a number or a name (spaces may follow)
  std::size_t p = 0;
  while (p < n) {
    const char16_t c = code[p];
    const std::uint8_t kind = QuickClassOf(c);
    if (kind == SPACE) {
      ++p;
      continue;
    }
    if (kind == SYMBOL) {
      ++p;
      if (c == u'(') {
        if (at != 0 && text[at - 1] == u')') return false;  // groups side by side
        // Only a function name may stand directly before "(".
        if (after_operand && token[-1].scanned.TokenKind != TK_FUNCTION) return false;
        ++opening;
      } else if (c == u')') {
        ++closing;
      } else if ((c == u'+' || c == u'-') && (at == 0 || text[at - 1] == u'(')) {
        Put(token, {0, TK_NUMBER, Op::None, FunctionId::Iif, 0, true}, at, 1);
        text[at++] = u'0';
      }
      text[at++] = c;  // the grammar reads symbols from the text, by the scanner's rule
      after_operand = false;
      continue;
    }
    // A number or a name: never two with only spaces between, nor one right after ")".
    if (kind == GIVE_UP || after_operand || (at != 0 && text[at - 1] == u')')) return false;
    after_operand = true;
    const std::size_t start = at;
    if (kind & NUMBER) {
      ShortNumberReading reading;
      bool point = false;
      char16_t d = c;
      do {
        if (d == u'.') {
          if (point) return false;  // two points: no number
          point = true;
        }
        reading.Add(d);
        text[at++] = d;
        if (++p == n) break;
        d = code[p];
      } while (QuickClassOf(d) & NUMBER);
      if (point && at - start == 1) return false;  // a point alone
      // A letter right behind a number is a literal's "e" or a name that begins with a
      // digit; the next turn of the loop gives it up as a second operand.
      double value = 0;
      const bool read = reading.Value(value);
      Put(token, {0, TK_NUMBER, Op::None, FunctionId::Iif, value, read}, start, at - start);
      continue;
    }
    // A name: letters (in lower case), digits and "_". An "e" right after a digit is a
    // literal's.
    std::uint8_t seen = 0;
    char16_t d = c;
    std::uint8_t piece = kind;
    do {
      if ((piece & DIGIT) == 0 && (seen & DIGIT) != 0 && text[at - 1] <= u'9' &&
          (d | 0x20) == u'e') {
        return false;
      }
      seen |= piece;
      text[at++] = ToLower(d);
      if (++p == n) break;
      d = code[p];
      piece = QuickClassOf(d);
    } while (piece & (WORD | DIGIT));
    // A point or another character in the name: the next turn of the loop gives it up.
    if ((seen & LETTER) == 0) return false;  // only "_" and digits
    ScannedToken scanned;
    if (!JudgeName({text + start, at - start}, (seen & DIGIT) != 0, host, scanned)) return false;
    Put(token, scanned, start, at - start);
  }
  if (at == 0 || opening != closing) return false;  // spaces only: a blank text
  out.resize(at);
  tokens.SetCount(static_cast<std::size_t>(token - first));
  return true;
}

}  // namespace vandrelcalc
