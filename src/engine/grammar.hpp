// Scanner and the eleven grammar levels over the canonical text in RestText.
#pragma once

#include <cstdint>

#include "engine/evaluator_state.hpp"

namespace vandrelcalc {

// Entering a group while this many are open reports ERR_OVERFLOW and abandons the rest of
// the evaluation; keeps the recursion within a 1 MiB stack in every build.
inline constexpr int MAX_GROUP_DEPTH = 500;

// ScanToken: reads the next token of RestText into Token / TokenKind.
void ScanToken(EvaluatorState& state);

// EvalCommaList at the top level; the entry has read the first token.
double EvalExpression(EvaluatorState& state);

// ApplyOperator for the binary operators and ","; failures are caught and reported here.
void ApplyOperator(EvaluatorState& state, Op op, double& left, double right);

}  // namespace vandrelcalc
