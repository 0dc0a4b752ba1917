// Number literals in exponent form, shared by the rewriting and its public literal step.
#pragma once

#include <string>
#include <string_view>

namespace vandrelcalc {

struct EvaluatorState;

// Appends `source`, trimmed and lower-cased, to `dest` with every exponent literal whose
// "e" follows a digit or "." rewritten into "*(10^" exponent ")" form; a literal that
// stands on its own is also put in parentheses. At a malformed literal it reports
// ERR_BAD_ARGUMENT and copies the rest unchanged. `source` must not overlap `dest`.
void AppendRewrittenLiterals(std::u16string_view source, EvaluatorState& state,
                             std::u16string& dest);

// Appends `part` with "A" to "Z" folded to lower case; other characters stay.
void AppendLowerCase(std::u16string& dest, std::u16string_view part);

}  // namespace vandrelcalc
