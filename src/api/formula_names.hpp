// The names a text uses: the grammar's names-noting read of a prepared text, with the
// spans mapped back to the host's text.
#pragma once

#include "api/prepared_text.hpp"
#include "base/host_words.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {

// The names of `prepared`, worked out with the host's words `words` (those it was prepared
// with). Throws CallFailed where every evaluation of it fails.
FormulaNames NamesOf(const PreparedText& prepared, const HostWords& words);

}  // namespace vandrelcalc
