// New variables at the prompt: the names an evaluation created by reading them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vandrelcalc::cli {

// Of the variables an evaluation created (`created`, lower case), those that the text
// `exp` (as Exp came back) never assigns: a name that is read before anything defined it,
// which reads as 0 and is often a misspelt one. In the order given.
std::vector<std::string> CreatedByReading(std::string_view exp,
                                          std::span<const std::string> created);

}  // namespace vandrelcalc::cli
