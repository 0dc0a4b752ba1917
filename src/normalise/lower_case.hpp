// Lower case as the rewriting folds it: "A" to "Z" only. Every other letter fails the
// name test whatever its case, so no other folding could change an outcome.
#pragma once

namespace vandrelcalc {

constexpr char16_t ToLower(char16_t c) noexcept {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

}  // namespace vandrelcalc
