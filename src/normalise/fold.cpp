// Character folding (placeholder until the folding table lands: text passes unchanged).
#include "normalise/fold.hpp"

namespace vandrelcalc {

const std::u16string_view WIDE_CHARACTERS;
const std::u16string_view NARROW_CHARACTERS;

void FoldCharacters(std::u16string&) noexcept {}

}  // namespace vandrelcalc
