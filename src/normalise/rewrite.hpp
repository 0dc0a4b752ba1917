// Rewriting of the code part into the canonical text that the scanner reads.
#pragma once

#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "base/host_words.hpp"

namespace vandrelcalc {

// RewriteExpression: writes the canonical text of `text` into `out` (reusing its capacity),
// or the empty text when one of its own tests reported an error to `errors`. Texts of any
// length are read; once spaces, TABs and CR LF pairs are out, a text longer than
// MAX_TEXT_LENGTH throws ArithmeticFailure{overflow}, which ends the host's call. `text`
// must not be a view into `out`. The host's functions and constants, when it has any,
// are function names and constants to the rewriting's tests.
void RewriteExpression(std::u16string_view text, ErrorSink& errors, std::u16string& out,
                       const HostWords* host = nullptr);

// The rewriting of `text` once more, told where everything came from: the canonical text
// with the piece of `text` each of its characters came from, or, when the rewriting's own
// tests refuse the text, the span that refusal points at. Throws as RewriteExpression.
struct RewritingTrace {
  std::u16string canonical;
  std::vector<TextSpan> pieces;  // one per character of `canonical`
  std::optional<TextSpan> refusal;
};
RewritingTrace TraceRewriting(std::u16string_view text, const HostWords* host);

}  // namespace vandrelcalc
