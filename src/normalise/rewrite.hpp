// Rewriting of the code part into the canonical text that the scanner reads.
#pragma once

#include <string>
#include <string_view>

#include "base/errors.hpp"

namespace vandrelcalc {

// RewriteExpression: writes the canonical text of `text` into `out` (reusing its capacity),
// or the empty text when one of its own tests reported an error to `errors`. Texts of any
// length are read; once spaces, TABs and CR LF pairs are out, a text longer than
// MAX_TEXT_LENGTH throws ArithmeticFailure{overflow}, which ends the host's call. `text`
// must not be a view into `out`.
void RewriteExpression(std::u16string_view text, ErrorSink& errors, std::u16string& out);

}  // namespace vandrelcalc
