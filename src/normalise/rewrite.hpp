// Rewriting of the code part into the canonical text that the scanner reads.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace vandrelcalc
