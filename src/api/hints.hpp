// Hints: what is wrong at an error's span, said in the words of the text and the host, for
// the errors whose number alone leaves a person guessing.
#pragma once

#include <string>
#include <string_view>

#include "base/errors.hpp"
#include "base/host_words.hpp"

namespace vandrelcalc {

// The hint of error `number` at `span` of the code part `code` (folded) whose host's text
// is `host_text` (the same positions, before folding); `host` may be null. Empty when the
// error's message says all there is to say.
std::u16string HintOf(ErrorCode number, TextSpan span, std::u16string_view code,
                      std::u16string_view host_text, const HostWords* host);

}  // namespace vandrelcalc
