// Number literals: mantissa "e" exponent becomes mantissa "*(10^" exponent ")".
//
// Literals are rewritten in one forward pass from the source into the destination. The
// rewritten text differs from the source only inside rewritten literals, so each test
// reads the source, except where it would look into a literal already rewritten: the
// character before an "e" directly behind one is its closing ")", and looking back from a
// mantissa reads the destination.
#include "normalise/literals.hpp"

#include <cstdint>

#include "base/ascii.hpp"
#include "base/errors.hpp"
#include "base/lexicon.hpp"
#include "normalise/rules.hpp"

namespace vandrelcalc {
namespace {

constexpr std::u16string_view POWER_OF_TEN = u"*(10^";

constexpr bool IsExponentMarker(char16_t c) noexcept { return (c | 0x20) == u'e'; }
constexpr bool IsExponentSign(char16_t c) noexcept { return c == u'+' || c == u'-'; }

// A character of an operator symbol after which an operand begins: every symbol but ")".
constexpr bool OpensOperand(char16_t c) noexcept {
  return IsDelimiterChar(c) && c != u')' && c != 0 && c != u'\t' && c != u'\n' && c != u'\r';
}

// A mantissa about to be appended stands on its own when, looking back past spaces, it
// starts the text or follows an operator symbol other than ")". Wrapping such a literal
// in parentheses makes it bind as one number (6/2e1 is 6/(2*(10^1))); after a name, a
// ")" or another operand the plain form stays, as every refusal of the rewriting expects.
bool StandsAlone(const std::u16string& dest, std::size_t text_start) noexcept {
  std::size_t k = dest.size();
  while (k > text_start && dest[k - 1] == u' ') --k;
  return k == text_start || OpensOperand(dest[k - 1]);
}

// A character of a name: neither a delimiter nor a space.
constexpr bool InName(char16_t c) noexcept { return !IsDelimiterChar(c) && c != u' '; }

// The site of a malformed literal at source[start, end): the literal, or the name it is part
// of, that a person should look at. A name reaches back no further than `from`, where the
// last literal rewritten ends.
ErrorSite MalformedLiteralSite(std::u16string_view source, std::size_t host, std::size_t from,
                               std::size_t start, std::size_t end) noexcept {
  while (start > from && InName(source[start - 1])) --start;
  while (end < source.size() && InName(source[end])) ++end;
  return HostSite(host + start, host + end);
}

}  // namespace

template <class Tracker>
void AppendRewrittenLiterals(std::u16string_view source, ErrorSink& errors, std::u16string& dest,
                             Tracker& track) {
  const char16_t* const host_text = source.data();
  source = Trim(source);
  // Positions in the host's text are those in `source` moved by its leading spaces.
  const auto host = static_cast<std::size_t>(source.data() - host_text);
  const std::size_t n = source.size();
  const std::size_t text_start = dest.size();
  dest.append(source);
  track.Copied(text_start, host, n);

  // Most texts hold no "e" at all: a test over the whole text without an early exit
  // (vector code; a 16-bit flag, which GCC vectorises where it does not a bool).
  std::uint16_t has_e = 0;
  for (const char16_t c : source) has_e |= static_cast<std::uint16_t>(IsExponentMarker(c));
  if (has_e == 0) return;

  // Look for an "e" that follows a digit or "." and is not the last character.
  std::size_t e = 1;
  for (; e + 1 < n; ++e) {
    if (StartsExponent(source[e - 1], source[e])) break;
  }
  if (e + 1 >= n) return;

  // From the first literal on, the text is rebuilt behind the part before its mantissa.
  std::size_t copied = e - 1;  // source[0, copied) is in dest already
  while (copied > 0 && IsNumberChar(source[copied - 1])) --copied;
  dest.resize(text_start + copied);
  dest.reserve(text_start + n + 4 * POWER_OF_TEN.size());

  std::size_t behind_literal = 0;  // source position just after the last exponent, if any
  for (;; ++e) {
    while (e < n && !IsExponentMarker(source[e])) ++e;
    if (e + 1 >= n) break;  // no further "e", or an "e" at the very end
    // Only an "e" after a digit or "." starts an exponent; any other belongs to a name,
    // and the character before an "e" right behind a literal is that literal's ")".
    if (e == behind_literal || !StartsExponent(source[e - 1], source[e])) continue;
    std::size_t mantissa_start = e - 1;
    while (mantissa_start > 0 && IsNumberChar(source[mantissa_start - 1])) --mantissa_start;
    if (!IsNumberChar(source[e + 1]) && !IsExponentSign(source[e + 1])) {
      ReportError(errors, ERR_BAD_ARGUMENT,
                  MalformedLiteralSite(source, host, behind_literal, mantissa_start, e + 1));
      break;
    }
    std::size_t exponent_end = e + 2;
    while (exponent_end < n && IsNumberChar(source[exponent_end])) ++exponent_end;
    const std::u16string_view mantissa = source.substr(mantissa_start, e - mantissa_start);
    const std::u16string_view exponent = source.substr(e + 1, exponent_end - e - 1);
    if (exponent.find(u'.') != std::u16string_view::npos || mantissa == u".") {
      ReportError(errors, ERR_BAD_ARGUMENT,
                  MalformedLiteralSite(source, host, behind_literal, mantissa_start, exponent_end));
      break;
    }

    track.Copied(dest.size(), host + copied, mantissa_start - copied);
    dest.append(source.substr(copied, mantissa_start - copied));
    const std::size_t literal_at = dest.size();
    const bool wrap = StandsAlone(dest, text_start);
    if (wrap) dest += u'(';
    dest += mantissa;
    dest += POWER_OF_TEN;
    dest += exponent;
    dest += wrap ? std::u16string_view{u"))"} : std::u16string_view{u")"};
    track.Rewritten(literal_at, dest.size(),
                    {static_cast<std::uint32_t>(host + mantissa_start),
                     static_cast<std::uint32_t>(host + exponent_end)});
    copied = behind_literal = exponent_end;
    e = exponent_end - 1;  // the search goes on behind the exponent
  }
  track.Copied(dest.size(), host + copied, n - copied);
  dest.append(source.substr(copied));
}

template void AppendRewrittenLiterals(std::u16string_view, ErrorSink&, std::u16string&,
                                      NoProvenance&);
template void AppendRewrittenLiterals(std::u16string_view, ErrorSink&, std::u16string&,
                                      Provenance&);

}  // namespace vandrelcalc
