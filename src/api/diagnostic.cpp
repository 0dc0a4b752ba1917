// ResolveDiagnostic: each report's site becomes a span of the code part.
#include "api/diagnostic.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "api/hints.hpp"
#include "base/failure.hpp"
#include "base/lexicon.hpp"
#include "normalise/provenance.hpp"
#include "normalise/rewrite.hpp"

namespace vandrelcalc {
namespace {

// Just after the last character the canonical text keeps: spaces, TABs and CR LF pairs
// at the end are removed by the rewriting.
std::size_t EndOfCode(std::u16string_view code) noexcept {
  // For "a+b \r\n\t" the end moves from 7 to 6 past the TAB, to 4 past the CR LF pair and to 3
  // past the space.
  std::size_t end = code.size();
  while (end > 0) {
    const char16_t c = code[end - 1];
    if (c == u' ' || c == u'\t') {
      --end;
    } else if (c == u'\n' && end >= 2 && code[end - 2] == u'\r') {
      end -= 2;
    } else {
      // A CR or LF outside a pair stops the scan, so it counts as kept.
      break;
    }
  }
  return end;
}

// Host and CodePart sites are resolved from the code alone, so reports with only those kinds skip
// the second rewriting.
bool NeedsTrace(const std::vector<ReportedError>& reports) {
  return std::any_of(reports.begin(), reports.end(), [](const ReportedError& report) {
    return report.site.kind == ErrorSite::Kind::Canonical ||
           report.site.kind == ErrorSite::Kind::CanonicalPoint ||
           report.site.kind == ErrorSite::Kind::CanonicalName ||
           report.site.kind == ErrorSite::Kind::Rewriting;
  });
}

TextSpan Point(std::size_t at) noexcept {
  return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at)};
}

// The span of one site, with the trace of the rewriting when it was needed.
TextSpan SpanOf(const ErrorSite& site, std::u16string_view code,
                const std::optional<RewritingTrace>& trace) {
  switch (site.kind) {
    case ErrorSite::Kind::Host:
      return site.span;
    case ErrorSite::Kind::CodePart: {
      // For "  1/0 " the span is 2 to 5. A text of spaces alone returns before the + 1 below could
      // wrap npos round to 0.
      const std::size_t first = code.find_first_not_of(u' ');
      if (first == std::u16string_view::npos) return Point(0);
      return {static_cast<std::uint32_t>(first),
              static_cast<std::uint32_t>(code.find_last_not_of(u' ') + 1)};
    }
    case ErrorSite::Kind::Rewriting:
      if (trace && trace->refusal) return *trace->refusal;
      return Point(0);
    case ErrorSite::Kind::Canonical:
    case ErrorSite::Kind::CanonicalPoint:
    case ErrorSite::Kind::CanonicalName:
      break;
  }
  // Without a trace, or with one that ended in a refusal, a canonical position can't be mapped
  // back, so the error goes to the start of the code.
  if (!trace || trace->refusal) return Point(0);
  const std::vector<TextSpan>& pieces = trace->pieces;
  const std::size_t start = site.span.start;
  // Only the end is clamped to the pieces; a start beyond them is caught by the start >= end test
  // below.
  std::size_t end = std::min<std::size_t>(site.span.end, pieces.size());
  if (site.kind == ErrorSite::Kind::CanonicalName) {
    // The recorded end is ignored for a name: it runs from its start up to the next delimiter or
    // the end of the canonical text.
    end = start;
    while (end < pieces.size() && !IsDelimiterChar(trace->canonical[end])) ++end;
  }
  if (site.kind == ErrorSite::Kind::CanonicalPoint || start >= end) {
    // A site past the last piece, such as an operand missing at the end, points just after the
    // code that was kept.
    return start < pieces.size() ? Point(pieces[start].start) : Point(EndOfCode(code));
  }
  TextSpan span = pieces[start];
  for (std::size_t i = start + 1; i < end; ++i) span = Union(span, pieces[i]);
  return span;
}

}  // namespace

std::u16string_view ErrorMessage(int number, MessageLanguage language) noexcept {
  // Tested before the cast, which would turn a negative number into a huge index.
  if (number < 0 || number >= static_cast<int>(ERROR_COUNT)) return {};
  const ErrorText& row = ERROR_TEXTS[static_cast<std::size_t>(number)];
  return language == MessageLanguage::Chinese ? row.message : row.english;
}

Diagnostic ResolveDiagnostic(std::u16string_view code, std::u16string_view host_text,
                             const std::vector<ReportedError>& reports, const HostWords* host) {
  // One trace serves all the reports. If it fails it stays empty, and Host and CodePart sites
  // still get their spans.
  std::optional<RewritingTrace> trace;
  if (NeedsTrace(reports)) {
    try {
      trace = TraceRewriting(code, host);
    } catch (const ArithmeticFailure&) {
      // The rewriting failed before any site of its own: nothing to point into.
    }
  }
  Diagnostic diagnostic;
  diagnostic.text = host_text;
  diagnostic.errors.reserve(reports.size());
  for (const ReportedError& report : reports) {
    const TextSpan span = SpanOf(report.site, code, trace);
    // errors.empty() is read before the push, so the flag is true for the first report alone.
    diagnostic.errors.push_back({report.number, span.start, span.end, diagnostic.errors.empty(),
                                 HintOf(report.number, span, code, host_text, host)});
  }
  return diagnostic;
}

}  // namespace vandrelcalc
