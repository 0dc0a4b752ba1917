// Number literals in exponent form, the first step of the rewriting.
#pragma once

#include <string>
#include <string_view>

#include "base/errors.hpp"

namespace vandrelcalc {

// Appends `source`, trimmed, to `dest` with every exponent literal whose "e" (or "E")
// follows a digit or "." rewritten into "*(10^" exponent ")" form; a literal that stands
// on its own is also put in parentheses. At a malformed literal it reports
// ERR_BAD_ARGUMENT and copies the rest unchanged. Letters keep their case, which no test
// here depends on. `source` must not overlap `dest`.
void AppendRewrittenLiterals(std::u16string_view source, ErrorSink& errors,
                             std::u16string& dest);

}  // namespace vandrelcalc
