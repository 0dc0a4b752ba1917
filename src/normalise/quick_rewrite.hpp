// The rewriting of the commonest code parts, in one pass that also cuts the canonical
// text's names and numbers for the scanner.
#pragma once

#include <string>
#include <string_view>

#include "base/canonical_tokens.hpp"
#include "base/host_words.hpp"

namespace vandrelcalc {

// For a code part that asks of the rewriting only lower case, the removal of spaces and
// the zeros before opening signs (no literal, word operator, alias, constant, TAB or line
// break, nothing it refuses; so no character above ASCII, no comment, not blank): writes
// the canonical text RewriteExpression would write into `out`, its names and numbers as
// the scanner reads them into `tokens` (the grammar reads the symbols from the text), and
// returns true. For any other code part returns false, having reported nothing; `out` and
// `tokens` then hold nothing of use.
bool RewriteQuickly(std::u16string_view code, const HostWords* host, std::u16string& out,
                    CanonicalTokens& tokens);

}  // namespace vandrelcalc
