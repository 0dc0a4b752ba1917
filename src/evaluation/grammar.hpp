// The grammar: eleven levels of recursive descent over the canonical text, computing while
// they read; and the scanner they call.
#pragma once

#include <cstddef>

#include "base/errors.hpp"
#include "base/lexicon.hpp"
#include "evaluation/cursor.hpp"
#include "evaluation/evaluation_parts.hpp"
#include "evaluation/variables.hpp"

namespace vandrelcalc {

// Entering a group while this many are open reports ERR_OVERFLOW and abandons the rest of
// the evaluation; keeps the recursion within the stack below.
inline constexpr int MAX_GROUP_DEPTH = 500;

// The thread stack an evaluation at the nesting bound needs, with room to spare: about
// 190 KiB were measured in optimised builds, 370 KiB in unoptimised ones and 790 KiB with
// AddressSanitizer.
inline constexpr std::size_t STACK_FOR_OPTIMISED_BUILDS = std::size_t{256} << 10;
inline constexpr std::size_t STACK_FOR_UNOPTIMISED_BUILDS = std::size_t{512} << 10;
inline constexpr std::size_t STACK_FOR_SANITIZED_BUILDS = std::size_t{1} << 20;

// ScanToken: reads the next token of the rest into the cursor's token. A name that is not
// a function name becomes a variable as it is read.
void ScanToken(ScanParts& parts);

// A name token taken from the rewriting's tokens: its variable is found or created.
void TakeVariable(ScanParts& parts, const CanonicalToken& token);

// ScanToken where the cursor has the rewriting's tokens: the next one becomes the current
// token, as reading it from the text would make it.
#if defined(__OPTIMIZE__)
[[gnu::always_inline]]
#endif
inline void TakeToken(ScanParts& parts) {
  Cursor& scan = parts.Scan;
  const CanonicalToken& token = scan.Tokens.Data()[scan.NextToken];
  if (token.scanned.TokenKind == TK_VARIABLE) {
    TakeVariable(parts, token);
    return;
  }
  static_cast<ScannedToken&>(scan) = token.scanned;
  scan.Token = std::u16string_view{scan.RestText.data() + token.start, token.length};
  scan.RestPos = token.start + token.length;
  // The end stays the current token, as a scan at the end of the text finds nothing.
  scan.NextToken += token.scanned.TokenKind != TK_NONE ? 1 : 0;
}

// EvalCommaList at the top level, from the first token of the cursor's text on.
double EvalExpression(EvaluationParts& parts);

}  // namespace vandrelcalc
