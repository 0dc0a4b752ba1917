// Number literals in exponent form, shared by the rewriting and its public literal step.
#pragma once

#include <string>
#include <string_view>

namespace vandrelcalc {

struct EvaluatorState;

// Appends `source`, trimmed, to `dest` with every exponent literal whose "e" (or "E")
// follows a digit or "." rewritten into "*(10^" exponent ")" form; a literal that stands
// on its own is also put in parentheses. At a malformed literal it reports
// ERR_BAD_ARGUMENT and copies the rest unchanged. Letters keep their case, which no test
// here depends on. `source` must not overlap `dest`.
void AppendRewrittenLiterals(std::u16string_view source, EvaluatorState& state,
                             std::u16string& dest);

}  // namespace vandrelcalc
