// Rewriting (placeholder: the code part passes unchanged until the rewriting lands).
#include "normalise/rewrite.hpp"

#include "engine/evaluator_state.hpp"

namespace vandrelcalc {

void RewriteExpression(std::u16string_view text, EvaluatorState&, std::u16string& out) {
  out.assign(text);
}

void RewriteNumberLiterals(std::u16string&, EvaluatorState&) {}

}  // namespace vandrelcalc
