// The grammar: eleven levels of recursive descent over the canonical text, computing while
// they read; and the scanner they call.
#pragma once

#include <cstddef>

#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "base/fast_paths.hpp"
#include "base/lexicon.hpp"
#include "base/symbols.hpp"
#include "evaluation/cursor.hpp"
#include "evaluation/evaluation_parts.hpp"
#include "evaluation/variables.hpp"

namespace vandrelcalc {

// Entering a group while this many are open reports ERR_OVERFLOW and abandons the rest of
// the evaluation; keeps the recursion within the stack below.
inline constexpr int MAX_GROUP_DEPTH = 500;

// The thread stack an evaluation or a Prepare at the nesting bound needs, with room to
// spare: about 190 KiB were measured in optimised builds, 390 KiB in unoptimised ones and
// 480 KiB with AddressSanitizer (Prepare reads with the same levels, and needs no more).
inline constexpr std::size_t STACK_FOR_OPTIMISED_BUILDS = std::size_t{256} << 10;
inline constexpr std::size_t STACK_FOR_UNOPTIMISED_BUILDS = std::size_t{512} << 10;
inline constexpr std::size_t STACK_FOR_SANITIZED_BUILDS = std::size_t{1} << 20;

// ScanToken: reads the next token of the rest into the cursor's token. A name that is not
// a function name becomes a variable as it is read (under strict names, only a variable
// that exists already has its slot).
void ScanToken(ScanParts& parts);

// The scanner's reading of the text, from the cursor on: spaces, the end, names, numbers
// and characters that start no token.
void ReadTextToken(ScanParts& parts);

// A variable's name the rewriting cut, at canonical position `at`, taken as the current
// token: its variable is found or created on the way, as reading the name would.
void TakeVariable(ScanParts& parts, const CanonicalToken& token, std::size_t at);

// The symbol at `pos` (before `end`) as the current token, read by the scanner's one rule:
// a two-character symbol needs a third character behind it, so a remaining ">=" is read
// as ">" and then "=". False, with the cursor unchanged, where no symbol starts there.
VANDRELCALC_HOT_INLINE bool ReadSymbol(Cursor& scan, std::size_t pos, std::size_t end) noexcept {
  const char16_t* text = scan.RestText.data();
  const Op op = SingleSymbol(text[pos]);
  if (op == Op::None) return false;
  Op symbol = op;
  std::size_t length = 1;
  if (end - pos >= 3) {
    if (const Op pair = PairedSymbol(text[pos], text[pos + 1]); pair != Op::None) {
      symbol = pair;
      length = 2;
    }
  }
  scan.Token = std::u16string_view{text + pos, length};
  scan.TokenOp = symbol;
  scan.TokenKind = TK_DELIMITER;
  scan.RestPos = pos + length;
  return true;
}

// ScanToken, inlined where the grammar reads: a symbol is read in place, by the scanner's
// own rule; a name or number where the rewriting cut the text's names and numbers is the
// next of them; anything else is the scanner's reading. Without fast paths every token is
// the scanner's reading.
VANDRELCALC_HOT_INLINE void NextToken(ScanParts& parts) {
  if constexpr (FAST_PATHS) {
    Cursor& scan = parts.Scan;
    const std::size_t pos = scan.RestPos;
    if (pos < scan.RestEnd) {
      if (ReadSymbol(scan, pos, scan.RestEnd)) return;
      if (scan.UseTokens && scan.NextToken < scan.Tokens.Size()) {
        const CanonicalToken& token = scan.Tokens.Data()[scan.NextToken];
        if (token.scanned.TokenKind == TK_VARIABLE) {
          TakeVariable(parts, token, pos);
          return;
        }
        ++scan.NextToken;
        static_cast<ScannedToken&>(scan) = token.scanned;
        scan.Token = std::u16string_view{scan.RestText.data() + pos, token.length};
        scan.RestPos = pos + token.length;
        return;
      }
    }
  }
  ReadTextToken(parts);
}

// EvalCommaList at the top level, from the first token of the cursor's text on.
double EvalExpression(EvaluationParts& parts);

}  // namespace vandrelcalc
