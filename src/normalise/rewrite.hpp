// Rewriting of the code part into the canonical text that the scanner reads.
#pragma once

#include <string>
#include <string_view>

namespace vandrelcalc {

struct EvaluatorState;

// The working text of the rewriting is 16-bit counted: longer texts are overflow failures.
inline constexpr std::size_t MAX_REWRITE_LENGTH = 32767;

// RewriteExpression: writes the canonical text of `text` into `out` (reusing its capacity),
// or the empty text when one of its own tests reported an error. Errors go through
// ReportError(state, ...). Throws ArithmeticFailure{overflow} for a working text longer
// than MAX_REWRITE_LENGTH, which ends the host's call.
void RewriteExpression(std::u16string_view text, EvaluatorState& state, std::u16string& out);

// RewriteNumberLiterals: trims and lower-cases text, then rewrites each exponent literal
// whose "e" follows a digit or "."; reports ERR_BAD_ARGUMENT and stops at a malformed one.
void RewriteNumberLiterals(std::u16string& text, EvaluatorState& state);

}  // namespace vandrelcalc
