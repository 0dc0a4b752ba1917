// The diagnostic of an evaluation: the sites its reports were recorded at, turned into
// pieces of the host's text.
#pragma once

#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "base/host_words.hpp"
#include "vandrelcalc/diagnostic.hpp"

namespace vandrelcalc {

// The errors of `reports`, found in an evaluation of the code part `code` (folded) with the
// host's words `host`, each with its span in `code`; `host_text` is the same code part
// before folding, the diagnostic's text. Rewrites `code` once more when a site is in the
// canonical text or is a refusal of the rewriting.
Diagnostic ResolveDiagnostic(std::u16string_view code, std::u16string_view host_text,
                             const std::vector<ReportedError>& reports, const HostWords* host);

}  // namespace vandrelcalc
