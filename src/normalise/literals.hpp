// Number literals in exponent form, the first step of the rewriting.
#pragma once

#include <string>
#include <string_view>

#include "base/errors.hpp"
#include "normalise/provenance.hpp"

namespace vandrelcalc {

// Appends `source`, trimmed, to `dest` with every exponent literal whose "e" (or "E")
// follows a digit or "." rewritten into "*(10^" exponent ")" form; a literal that stands
// on its own is also put in parentheses. At a malformed literal it reports
// ERR_BAD_ARGUMENT and copies the rest unchanged. Letters keep their case, which no test
// here depends on. `source` must not overlap `dest`.
// A malformed literal is reported at its span in `source` as the host passed it. `track`
// learns where each character of `dest` came from.
template <class Tracker>
void AppendRewrittenLiterals(std::u16string_view source, ErrorSink& errors, std::u16string& dest,
                             Tracker& track);

inline void AppendRewrittenLiterals(std::u16string_view source, ErrorSink& errors,
                                    std::u16string& dest) {
  NoProvenance none;
  AppendRewrittenLiterals(source, errors, dest, none);
}

}  // namespace vandrelcalc
