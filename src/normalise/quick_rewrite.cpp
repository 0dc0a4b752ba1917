// RewriteQuickly: the rewriting's steps for a code part that none of them changes beyond
// lower case, spaces and the signs' zeros. Every test the rewriting makes either passes
// here or gives the text up to the full rewriting, which then decides.
#include "normalise/quick_rewrite.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/ascii.hpp"
#include "base/attributes.hpp"
#include "base/fast_paths.hpp"
#include "base/lexicon.hpp"
#include "base/limits.hpp"
#include "base/number_text.hpp"
#include "normalise/rules.hpp"

namespace vandrelcalc {
namespace {

// The pass gives up at TAB, LF, CR, NUL and any character no token holds, which the full
// rewriting handles.
constexpr std::uint16_t GIVE_UP = CHAR_CONTROL | CHAR_OTHER;

VANDRELCALC_HOT_INLINE void Put(CanonicalToken*& token, const ScannedToken& scanned,
                                std::size_t start, std::size_t length) noexcept {
  token->scanned = scanned;
  token->start = static_cast<std::uint32_t>(start);
  token->length = static_cast<std::uint32_t>(length);
  ++token;
}

static_assert(
    [] {
      for (const FunctionWord& entry : FUNCTIONS) {
        if (IsConstantName(entry.spelling) || WordOperatorOf(entry.spelling) != Op::None)
          return false;
      }
      return true;
    }(),
    "a function name is also a constant or a word operator");

// The token of a name, or false where the full rewriting has to judge it: a constant, an
// alias, a word operator, a host's constant. `digits`: the name holds digits, so each run
// of letters and "_" between them is a word of its own. The token is a function's exactly
// where the name may stand before "(".
bool JudgeName(std::u16string_view name, bool digits, const HostWords* host,
               ScannedToken& scanned) {
  const Callee callee = CalleeOf(name, host);
  if (callee.function) {
    // A function name is no constant or word operator; an alias is replaced.
    if (IsAlias(*callee.function)) return false;
    scanned = ScannedToken::Function(*callee.function);
    return true;
  }
  if (callee.joined_span) return false;
  if (callee.language_word && (IsConstantName(name) || WordOperatorOf(name) != Op::None)) {
    return false;
  }
  if (digits && HoldsWordOperator(name)) return false;
  scanned = ScannedToken::Variable();
  if (callee.host_word != nullptr) {
    if (!callee.host_word->is_function) return false;  // a host's constant
    scanned = ScannedToken::HostFunction(callee.host_word->function);
  }
  return true;
}

}  // namespace

bool RewriteQuickly(std::u16string_view code, const HostWords* host, std::u16string& out,
                    CanonicalTokens& tokens) {
  if constexpr (!FAST_PATHS) return false;  // every text goes to the full rewriting
  // A text may assign a read-only variable: the full rewriting refuses that.
  if (host != nullptr && host->HasReadOnly()) return false;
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
  GroupBalance groups;
  bool after_operand = false;  // the last token is a number or a name (spaces may follow)
  std::size_t p = 0;
  while (p < n) {
    const char16_t c = code[p];
    const std::uint16_t kind = ClassOfCharacter(c);
    if (kind & CHAR_SPACE) {
      ++p;
      continue;
    }
    if (kind & CHAR_SYMBOL) {
      ++p;
      if (c == u'(') {
        if (at != 0 && GroupsSideBySide(text[at - 1], c)) return false;
        // Only what may stand before "(" stands there: the names JudgeName made functions.
        if (after_operand && token[-1].scanned.TokenKind != TK_FUNCTION) return false;
        groups.Open();
      } else if (c == u')') {
        groups.Close();
      } else if (TakesZeroBefore(c, text, at)) {
        Put(token, ScannedToken::Number(0, true), at, 1);
        text[at++] = u'0';
      }
      text[at++] = c;  // the grammar reads symbols from the text, by the scanner's rule
      after_operand = false;
      continue;
    }
    // A number or a name: never two with only spaces between, nor one right after ")".
    if ((kind & GIVE_UP) || after_operand || (at != 0 && FollowsGroup(text[at - 1]))) return false;
    after_operand = true;
    const std::size_t start = at;
    if (kind & CHAR_NUMBER) {
      ShortNumberReading reading;
      std::size_t points = 0;
      char16_t d = c;
      do {
        if (d == u'.' && ++points == 2) return false;  // no number, whatever follows
        reading.Add(d);
        text[at++] = d;
        if (++p == n) break;
        d = code[p];
      } while (ClassOfCharacter(d) & CHAR_NUMBER);
      if (!IsNumberShape(at - start, points)) return false;
      // A letter right behind a number is a literal's "e" or a name that begins with a
      // digit; the next turn of the loop gives it up as a second operand.
      double value = 0;
      const bool read = reading.Value(value);
      Put(token, ScannedToken::Number(value, read), start, at - start);
      continue;
    }
    // A name: letters (in lower case), digits and "_", none of them the "e" of a literal.
    std::uint16_t seen = 0;
    char16_t d = c;
    std::uint16_t piece = kind;
    do {
      if (at != start && StartsExponent(text[at - 1], d)) return false;
      seen |= piece;
      text[at++] = ToLower(d);
      if (++p == n) break;
      d = code[p];
      piece = ClassOfCharacter(d);
    } while (piece & (CHAR_WORD | CHAR_DIGIT));
    // A point or another character after the name: the next turn of the loop gives it up.
    // The loop took letters, digits and "_" only: what makes a name of them is a letter.
    if (!HoldsLetter(seen)) return false;
    ScannedToken scanned;
    if (!JudgeName({text + start, at - start}, (seen & CHAR_DIGIT) != 0, host, scanned))
      return false;
    Put(token, scanned, start, at - start);
  }
  if (at == 0 || !groups.Balanced()) return false;  // spaces only: a blank text
  out.resize(at);
  tokens.SetCount(static_cast<std::size_t>(token - first));
  return true;
}

}  // namespace vandrelcalc
