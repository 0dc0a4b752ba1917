// RewriteExpression: the code part becomes the canonical text that the scanner reads.
//
// A replacement never changes how the text before it is judged: word operators become
// single symbols, and replacement texts sit between the same delimiters as the names they
// replace. So the rewriting is two forward passes, linear in the text:
//   1. trimming and number literals, from the code part into `out`;
//   2. one pass over that working text that replaces word operators, looks for groups
//      side by side, lower-cases and judges every token and writes the canonical text
//      (replacements, no spaces, TABs or CR LF pairs, a "0" before opening signs) over
//      the part of the working text already read.
// The refusals have an order of precedence: groups side by side before any token's, and a
// token's before a later replacement that would pass the length bound. So the second pass
// remembers what it found and decides at its end.
#include "normalise/rewrite.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/ascii.hpp"
#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "base/failure.hpp"
#include "base/host_words.hpp"
#include "base/lexicon.hpp"
#include "base/limits.hpp"
#include "normalise/canonical_writer.hpp"
#include "normalise/literals.hpp"
#include "normalise/rules.hpp"

namespace vandrelcalc {
namespace {

void CheckLength(std::size_t length) {
  if (length > MAX_TEXT_LENGTH) FailOverflow();
}

// The pass tests the lexicon's classes: CHAR_DELIMITER ends a token, CHAR_WORD makes
// words, CHAR_OTHER is any character no token of the language holds.
constexpr std::uint16_t ClassOf(char16_t c) noexcept { return ClassOfCharacter(c); }

// A token of the text after the word operators, trimmed, as the pass wrote it: spaces
// left out, letters in lower case.
struct Token {
  std::u16string_view name;
  std::uint16_t classes = 0;  // of its characters; CHAR_SPACE: spaces inside the trimmed token
  char16_t before = 0;        // the character before it after word operators; 0 at the start
};

// What the token tests decide for one token.
struct TokenVerdict {
  enum Kind : std::uint8_t { Keep, Replace, Refuse };
  Kind kind = Keep;
  ErrorCode error = ERR_SYNTAX;     // for Refuse
  std::u16string_view replacement;  // for Replace
};

constexpr TokenVerdict Refused(ErrorCode error) { return {TokenVerdict::Refuse, error, {}}; }

// A host's function (or constant) of that name; the host's names are functions and
// constants wherever the language asks for one.
bool IsHostWord(const HostWords* host, std::u16string_view name, bool function) {
  if (host == nullptr) return false;
  const HostWords::Word* word = host->Find(name);
  return word != nullptr && word->is_function == function;
}

// The token tests, in their order; the first that applies decides. `after` is the
// working text behind the token. It is read before word operators are replaced: a word
// operator begins and ends with a letter and its symbol is none of "=", "(" and ")", so
// every test answers the same. A token with spaces inside is no name of the vocabulary.
// Inlined into the pass: each of its instantiations calls it once per token.
VANDRELCALC_HOT_INLINE TokenVerdict JudgeToken(const Token& token, std::u16string_view after,
                                               const HostWords* host) {
  const std::u16string_view name = token.name;
  if (name.empty()) return {};  // spaces only
  const char16_t next = after.empty() ? char16_t{0} : after[0];
  if (token.classes == CHAR_DIGIT) {  // digits only, the most common token: no name of any list
    return next == u'(' || FollowsGroup(token.before) ? Refused(ERR_SYNTAX) : TokenVerdict{};
  }
  const bool spaced = (token.classes & CHAR_SPACE) != 0;
  // "inf" and "eps" are constants without a value of their own.
  if (!spaced && IsValuelessConstant(name)) return Refused(ERR_CONST_ASSIGN);
  // An assignment to a constant: a single "=" that is not the last character.
  if (next == u'=' && after.size() > 1 && after[1] != u'=' && !spaced &&
      (IsConstantName(name) || IsHostWord(host, name, false) ||
       (host != nullptr && host->IsReadOnly(name)))) {
    return Refused(ERR_CONST_ASSIGN);
  }
  // An operand written directly against a group: before "(" (function names may stand
  // there) or after ")" (nothing may).
  if ((!after.empty() && next == u'(' && (spaced || !MayStandBeforeGroup(name, host))) ||
      FollowsGroup(token.before)) {
    return Refused(ERR_SYNTAX);
  }
  const std::uint16_t found = token.classes;
  if (spaced) return Refused(ERR_BAD_NAME);  // two words or numbers side by side
  if (!(found & ~CHAR_NUMBER) &&
      (!(found & CHAR_POINT) || IsNumberShape(name.size(), PointsIn(name)))) {
    return {};  // a number
  }
  if (!IsNameShape(found)) return Refused(ERR_BAD_NAME);
  if (const std::u16string_view replacement = NameReplacementOf(name); !replacement.empty()) {
    return {TokenVerdict::Replace, ERR_SYNTAX, replacement};
  }
  if (IsNumberChar(name[0])) return Refused(ERR_UNDEFINED);  // such as 2x
  return {};
}

// What the pass found, decided at its end in the order of the steps.
struct PassFindings {
  bool groups_side_by_side = false;
  std::optional<ErrorCode> refusal;  // the first token refused
};

// One token as ScanToken read it.
struct ScannedToken {
  std::size_t end = 0;          // working-text position where the token ends
  std::size_t written = 0;      // characters written: the token trimmed, without spaces
  std::uint16_t classes = 0;    // of its characters; CHAR_SPACE: spaces inside the trimmed token
  char16_t symbol = 0;          // of the word operator that ends the token, or 0
  std::size_t word_length = 0;  // of that word operator
};

// Reads the token at text[p, n) up to the next delimiter or word operator and writes it
// at `out`, trimmed, without spaces and with letters in lower case. `out` never passes
// the reading position, so it may point into the same text. A word operator that ends
// the token may have been overwritten by its own letters, shifted and lower-cased: it
// still reads as letters, which is all the token tests ask of what follows a token.
template <class Tracker>
ScannedToken ScanToken(const char16_t* text, std::size_t p, const std::size_t n,
                       char16_t* const out, Tracker& track) {
  ScannedToken token;
  char16_t* write = out;
  std::uint16_t classes = 0;
  bool spaces_before = false;  // spaces after what was written so far
  while (p < n) {
    char16_t c = text[p];
    std::uint16_t piece = ClassOf(c);
    if (piece & CHAR_DELIMITER) break;
    if (piece & CHAR_SPACE) {
      ++p;
      while (p < n && text[p] == u' ') ++p;
      spaces_before = write != out;
      continue;
    }
    if (piece & CHAR_WORD) {  // a whole word: letters and "_"
      const std::size_t word_start = p;
      char16_t* const word_at = write;
      std::uint16_t word = 0;
      do {
        word |= piece;
        track.Wrote(static_cast<std::size_t>(write - text), track.WorkingPiece(p));
        *write++ = ToLower(c);
        if (++p == n) break;
        c = text[p];
        piece = ClassOf(c);
      } while (piece & CHAR_WORD);
      if (const Op op = WordOperatorOf({word_at, p - word_start}); op != Op::None) {
        token.symbol = SymbolOf(op);
        token.word_length = p - word_start;
        write = word_at;
        p = word_start;
        break;
      }
      classes |= word;
    } else {  // digits, "." and strange characters
      do {
        classes |= piece;
        track.Wrote(static_cast<std::size_t>(write - text), track.WorkingPiece(p));
        *write++ = c;
        if (++p == n) break;
        c = text[p];
        piece = ClassOf(c);
      } while (!(piece & (CHAR_DELIMITER | CHAR_SPACE | CHAR_WORD)));
    }
    if (spaces_before) classes |= CHAR_SPACE;
    spaces_before = false;
  }
  token.end = p;
  token.written = static_cast<std::size_t>(write - out);
  token.classes = classes;
  return token;
}

// The second pass over the working text s; returns the refusal, if any. On success s
// holds the canonical text. Each token is written as it is read and taken back when a
// word operator or a replacement stands in its place.
template <class Tracker>
std::optional<ErrorCode> RewriteWordsAndTokens(std::u16string& s, const HostWords* host,
                                               Tracker& track) {
  CanonicalWriter<Tracker> canonical(s, track);
  TextSpan last_closing;  // the piece of the last ")", for groups side by side
  PassFindings found;
  // The last character after word operators, without and with spaces, as far as the
  // tests for ")" ask about it.
  char16_t last_seen = 0;
  char16_t previous = 0;
  std::size_t p = 0;
  while (p < canonical.WorkingEnd()) {
    char16_t* const text = canonical.Data();
    const std::size_t n = canonical.WorkingEnd();
    if (ClassOf(text[p]) & CHAR_DELIMITER) {
      const char16_t c = text[p];
      const TextSpan piece = track.WorkingPiece(p);
      if (GroupsSideBySide(last_seen, c)) {
        found.groups_side_by_side = true;
        track.SideBySide(Union(last_closing, piece));
      }
      if (c == u')') last_closing = piece;
      last_seen = previous = c;
      ++p;
      if (!found.refusal) p += canonical.Put(c, p, piece);
      continue;
    }

    const std::size_t start = p;
    const std::size_t name_at = canonical.WritePosition();
    const ScannedToken scanned = ScanToken(text, p, n, text + name_at, track);
    p = scanned.end;
    if (p > start) {
      const Token token{{text + name_at, scanned.written}, scanned.classes, previous};
      // Tokens hold no ")": only whether the last character seen is one matters.
      previous = u' ';
      if (scanned.written != 0) last_seen = u' ';
      if (!found.refusal) {
        const TokenVerdict verdict = JudgeToken(token, {text + p, n - p}, host);
        switch (verdict.kind) {
          case TokenVerdict::Refuse:
            found.refusal = verdict.error;
            track.Refused(track.Written(name_at, name_at + scanned.written));
            break;
          case TokenVerdict::Replace:
            // The replacement takes the token's spaces with it.
            p += canonical.Put(verdict.replacement, p,
                               track.Written(name_at, name_at + scanned.written));
            break;
          case TokenVerdict::Keep:
            canonical.Advance(scanned.written);
            break;
        }
      }
    }
    if (scanned.symbol != 0) {
      last_seen = previous = scanned.symbol;
      const TextSpan word = track.WorkingPieces(p, p + scanned.word_length);
      p += scanned.word_length;
      if (!found.refusal) p += canonical.Put(scanned.symbol, p, word);
    }
  }

  if (found.groups_side_by_side) return ERR_SYNTAX;
  if (found.refusal) return found.refusal;
  // The parentheses are counted in 16 bits, in the text without spaces, TABs and CR LF
  // pairs (literal wraps included, the signs' zeros not yet in): only that text is bounded.
  CheckLength(canonical.RemovedLength());
  if (!canonical.Balanced()) {
    track.Unbalanced(canonical.Data(), canonical.WritePosition());
    return ERR_PARENS;
  }
  // Nothing left once spaces, TABs and line breaks are out: there is no expression.
  if (canonical.RemovedLength() == 0) return ERR_EMPTY;
  canonical.Finish();
  return std::nullopt;
}

}  // namespace

void RewriteExpression(std::u16string_view text, ErrorSink& errors, std::u16string& out,
                       const HostWords* host) {
  out.clear();
  NoProvenance none;
  AppendRewrittenLiterals(text, errors, out, none);  // letters are lower-cased by the second pass
  if (const std::optional<ErrorCode> refusal = RewriteWordsAndTokens(out, host, none)) {
    // Where a refusal points is worked out by TraceRewriting, only when it is asked for.
    ReportError(errors, *refusal,
                *refusal == ERR_EMPTY ? HostSite(0, 0) : ErrorSite{ErrorSite::Kind::Rewriting, {}});
    out.clear();
  }
}

RewritingTrace TraceRewriting(std::u16string_view text, const HostWords* host) {
  Provenance track;
  ErrorSink unseen;
  unseen.Settings.ErrorShowEnabled = false;
  RewritingTrace trace;
  AppendRewrittenLiterals(text, unseen, trace.canonical, track);
  const std::optional<ErrorCode> refusal = RewriteWordsAndTokens(trace.canonical, host, track);
  if (refusal) {
    // The refusals in the order RewriteWordsAndTokens decides them.
    if (track.GroupsSideBySide()) {
      trace.refusal = *track.GroupsSideBySide();
    } else if (track.RefusedToken()) {
      trace.refusal = *track.RefusedToken();
    } else if (track.UnbalancedParenthesis()) {
      trace.refusal = *track.UnbalancedParenthesis();
    } else {
      trace.refusal = TextSpan{};
    }
    trace.canonical.clear();
    return trace;
  }
  trace.pieces = std::move(track.CanonicalPieces());
  trace.pieces.resize(trace.canonical.size());
  return trace;
}

}  // namespace vandrelcalc
