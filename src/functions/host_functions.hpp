// ApplyHostFunction: a function the host defined, applied as a built-in is.
#pragma once

#include <span>

#include "base/errors.hpp"
#include "base/host_words.hpp"
#include "functions/arguments.hpp"

namespace vandrelcalc {

// Replaces value by the host function's result for the list the grammar has just
// completed. Without a completed list it fails as a built-in does (ERR_UNKNOWN) and is not
// called; a count outside its range is refused with ERR_BAD_ARGUMENT; its outcomes are
// reported as the built-ins' are, leaving value as it came in.
void ApplyHostFunction(const HostWords::Function& function, const ArgList& args, ErrorSink& errors,
                       double& value);
void ApplyHostFunction(const HostWords::Function& function, std::span<const double> items,
                       ErrorSink& errors, double& value);

}  // namespace vandrelcalc
