// RewriteExpression: the code part becomes the canonical text that the scanner reads.
//
// The rewriting is defined by steps whose scans start again from the beginning after
// every replacement. A replacement never changes how the text before it is judged: word
// operators become single symbols, and replacement texts sit between the same delimiters
// as the names they replace. So each step here is one forward pass, linear in the text:
//   1. lower case, trimming and number literals, from the code part into `out`;
//   2. word operators, in place, together with the test for groups side by side;
//   3. the token pass, which writes the final text (replacements, removals, signs) behind
//      the working text in `out`; the final text is then moved to the front.
// The first refusal ends the rewriting with the empty text; only a malformed number
// literal is reported and passed over.
#include "normalise/rewrite.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

#include "engine/errors.hpp"
#include "engine/failure.hpp"
#include "engine/names.hpp"
#include "engine/number_text.hpp"
#include "normalise/literals.hpp"
#include "normalise/vocabulary.hpp"

namespace vandrelcalc {
namespace {

void CheckLength(std::size_t length) {
  if (length > MAX_REWRITE_LENGTH) FailOverflow();
}

// Word operators, in place: every whole run of letters and "_" that is a word operator
// becomes its symbol. Returns true when, spaces aside, the text then holds ")(" (two groups
// side by side); TABs and line breaks count as characters here.
bool ReplaceWordOperators(std::u16string& s) {
  char16_t* const text = s.data();
  const std::size_t n = s.size();
  std::size_t read = 0;
  std::size_t write = 0;
  char16_t last_seen = 0;  // the last character written that is not a space
  bool groups_side_by_side = false;
  while (read < n) {
    const char16_t c = text[read];
    if (IsNameStartChar(c)) {
      std::size_t end = read + 1;
      while (end < n && IsNameStartChar(text[end])) ++end;
      const std::size_t length = end - read;
      if (const char16_t symbol = WordOperatorSymbol({text + read, length})) {
        text[write++] = symbol;
        last_seen = symbol;
      } else {
        if (write != read) std::memmove(text + write, text + read, length * sizeof(char16_t));
        write += length;
        last_seen = c;
      }
      read = end;
      continue;
    }
    if (c == u'(' && last_seen == u')') groups_side_by_side = true;
    if (c != u' ') last_seen = c;
    text[write++] = c;
    ++read;
  }
  s.resize(write);
  return groups_side_by_side;
}

// What the token pass decides for one token.
struct TokenVerdict {
  enum Kind : std::uint8_t { Keep, Replace, Refuse };
  Kind kind = Keep;
  ErrorCode error = ERR_SYNTAX;     // for Refuse
  std::u16string_view replacement;  // for Replace
};

constexpr TokenVerdict Refused(ErrorCode error) { return {TokenVerdict::Refuse, error, {}}; }

// The characters of a trimmed token, as far as the token tests ask about them.
struct TokenCharacters {
  bool space = false;
  bool point = false;
  bool letter = false;
  bool other = false;  // none of letters, digits, "_", "." and space
};

TokenCharacters ClassifyToken(std::u16string_view token) noexcept {
  TokenCharacters found;
  for (const char16_t c : token) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      found.letter = true;
    } else if (c == u' ') {
      found.space = true;
    } else if (c == u'.') {
      found.point = true;
    } else if (!((c >= u'0' && c <= u'9') || c == u'_')) {
      found.other = true;
    }
  }
  return found;
}

// The token tests, in their order; the first that applies decides. The token is
// text[start, end), spaces included; `text` is the working text.
TokenVerdict JudgeToken(std::u16string_view text, std::size_t start, std::size_t end) {
  const std::u16string_view name = Trim(text.substr(start, end - start));
  // "inf" and "eps" are constants without a value of their own.
  if (name == u"inf" || name == u"eps") return Refused(ERR_CONST_ASSIGN);
  if (name.empty()) return {};  // spaces only
  const bool has_next = end < text.size();
  const char16_t next = has_next ? text[end] : char16_t{0};
  // An assignment to a constant: a single "=" that is not the last character.
  if (next == u'=' && end + 1 < text.size() && text[end + 1] != u'=' && IsConstantName(name)) {
    return Refused(ERR_CONST_ASSIGN);
  }
  // An operand written directly against a group: before "(" (function names may stand
  // there) or after ")" (nothing may).
  if ((has_next && next == u'(' && !IsFunctionName(name)) || (start > 0 && text[start - 1] == u')')) {
    return Refused(ERR_SYNTAX);
  }
  const TokenCharacters found = ClassifyToken(name);
  if (found.space) return Refused(ERR_BAD_NAME);  // two words or numbers side by side
  if (ReadsAsNumber(name)) return {};
  if (found.point || found.other || !found.letter) return Refused(ERR_BAD_NAME);
  if (const std::u16string_view replacement = NameReplacementOf(name); !replacement.empty()) {
    return {TokenVerdict::Replace, ERR_SYNTAX, replacement};
  }
  if (IsNumberCharChar(name[0])) return Refused(ERR_UNDEFINED);  // such as 2x
  return {};
}

// The final text, written behind the working text in the same string: spaces, TABs and
// CR LF pairs are left out, and a "0" goes before a sign that opens the text or follows
// "(". It counts what the parenthesis test and the length bound need.
class FinalText {
 public:
  explicit FinalText(std::u16string& s) : s_(s), start_(s.size()) {
    s_.reserve(2 * start_ + FINAL_TEXT_SLACK);
  }

  // A delimiter or a character of a replacement text.
  void Put(char16_t c) {
    switch (c) {
      case u'\t':
        return;
      case u'\n':
        if (after_cr_) {  // the CR before it was the previous kept character
          s_.pop_back();
          after_cr_ = false;
          return;
        }
        break;
      case u'+':
      case u'-':
        if (s_.size() == start_ || s_.back() == u'(') {
          s_.push_back(u'0');
          ++zeros_;
        }
        break;
      case u'(':
        ++opening_;
        break;
      case u')':
        ++closing_;
        break;
      default:
        break;
    }
    after_cr_ = c == u'\r';
    s_.push_back(c);
  }

  // Characters of a name or number kept as they are (no delimiter, no space).
  void PutKept(std::size_t from, std::size_t count) {
    if (count == 0) return;
    if (s_.capacity() - s_.size() < count) s_.reserve(2 * (s_.size() + count));
    s_.append(s_.data() + from, count);
    after_cr_ = false;
  }

  void Put(std::u16string_view replacement) {
    for (const char16_t c : replacement) Put(c);
  }

  // Length of the text once spaces, TABs and CR LF pairs are out (before the signs' zeros).
  std::size_t RemovedLength() const noexcept { return s_.size() - start_ - zeros_; }
  bool Balanced() const noexcept { return opening_ == closing_; }

  // Moves the final text to the front, dropping the working text.
  void Finish() { s_.erase(0, start_); }

 private:
  static constexpr std::size_t FINAL_TEXT_SLACK = 64;
  std::u16string& s_;
  const std::size_t start_;
  std::size_t zeros_ = 0;
  std::size_t opening_ = 0;
  std::size_t closing_ = 0;
  bool after_cr_ = false;
};

// The token pass and the final pass over the working text in s. Returns the refusal, if
// any; on success s holds the canonical text.
std::optional<ErrorCode> RewriteTokens(std::u16string& s) {
  const std::size_t n = s.size();
  FinalText final_text(s);
  std::size_t working_length = n;  // the working text's length as replacements change it
  std::size_t p = 0;
  while (p < n) {
    const char16_t c = s[p];
    if (IsDelimiterChar(c)) {
      final_text.Put(c);
      ++p;
      continue;
    }
    std::size_t end = p + 1;
    while (end < n && !IsDelimiterChar(s[end])) ++end;
    const TokenVerdict verdict = JudgeToken(std::u16string_view{s.data(), n}, p, end);
    switch (verdict.kind) {
      case TokenVerdict::Refuse:
        return verdict.error;
      case TokenVerdict::Replace:
        // The replacement takes the token's spaces with it.
        working_length = working_length - (end - p) + verdict.replacement.size();
        CheckLength(working_length);
        final_text.Put(verdict.replacement);
        break;
      case TokenVerdict::Keep: {
        std::size_t first = p;
        std::size_t last = end;
        while (first < last && s[first] == u' ') ++first;
        while (last > first && s[last - 1] == u' ') --last;
        final_text.PutKept(first, last - first);
        break;
      }
    }
    p = end;
  }
  CheckLength(final_text.RemovedLength());
  if (!final_text.Balanced()) return ERR_PARENS;
  // Nothing left once spaces, TABs and line breaks are out: there is no expression.
  if (final_text.RemovedLength() == 0) return ERR_EMPTY;
  final_text.Finish();
  return std::nullopt;
}

bool Overlaps(std::u16string_view text, const std::u16string& out) noexcept {
  const std::less<const char16_t*> before;
  const char16_t* const begin = out.data();
  const char16_t* const end = begin + out.capacity();
  return !text.empty() && before(text.data(), end) && before(begin, text.data() + text.size());
}

void Refuse(EvaluatorState& state, ErrorCode error, std::u16string& out) {
  ReportError(state, error);
  out.clear();
}

}  // namespace

void RewriteExpression(std::u16string_view text, EvaluatorState& state, std::u16string& out) {
  CheckLength(text.size());
  if (Overlaps(text, out)) {
    const std::u16string copy{text};
    RewriteExpression(copy, state, out);
    return;
  }
  out.clear();
  AppendRewrittenLiterals(text, state, out);
  CheckLength(out.size());
  if (ReplaceWordOperators(out)) return Refuse(state, ERR_SYNTAX, out);
  if (const std::optional<ErrorCode> error = RewriteTokens(out)) Refuse(state, *error, out);
}

}  // namespace vandrelcalc
