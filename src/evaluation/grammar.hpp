// The grammar: eleven levels of recursive descent over the canonical text, computing while
// they read; and the scanner they call.
#pragma once

#include "base/errors.hpp"
#include "base/lexicon.hpp"
#include "evaluation/cursor.hpp"
#include "evaluation/evaluation_parts.hpp"
#include "evaluation/variables.hpp"

namespace vandrelcalc {

// Entering a group while this many are open reports ERR_OVERFLOW and abandons the rest of
// the evaluation; keeps the recursion within a 1 MiB stack in every build.
inline constexpr int MAX_GROUP_DEPTH = 500;

// ScanToken: reads the next token of the rest into the cursor's token. A name that is not
// a function name becomes a variable as it is read.
void ScanToken(ScanParts& parts);

// EvalCommaList at the top level, from the first token of the cursor's text on.
double EvalExpression(EvaluationParts& parts);

}  // namespace vandrelcalc
