// Character folding: full-width letters, digits and signs, typographic quotes and the
// ideographic space become their ASCII forms, one for one.
#pragma once

#include <string>
#include <string_view>

namespace vandrelcalc {

// The 98 folded characters, paired by position.
extern const std::u16string_view WIDE_CHARACTERS;
extern const std::u16string_view NARROW_CHARACTERS;

// Replaces each of the 98 wide characters by its narrow partner; length never changes.
void FoldCharacters(std::u16string& text) noexcept;

}  // namespace vandrelcalc
