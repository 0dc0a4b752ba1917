// Fuzz target: the rewriting alone, on folded text, with the guarantees of the canonical
// text it promises the scanner.
#include <cstddef>
#include <cstdint>
#include <string>

#include "evaluation/evaluation_parts.hpp"
#include "evaluation/grammar.hpp"
#include "invariants.hpp"
#include "normalise/fold.hpp"
#include "normalise/quick_rewrite.hpp"

namespace vandrelcalc::fuzz {
namespace {

constexpr bool HasLineLayout(std::u16string_view text) {
  return text.find_first_of(u"\t\r\n") != std::u16string_view::npos;
}

bool HasFreeConstantName(std::u16string_view out) {
  bool found = false;
  ForEachToken(out, [&found](std::u16string_view token, std::size_t, std::size_t) {
    found = found || token == u"inf" || token == u"eps";
  });
  return found;
}

struct Rewritten {
  std::u16string text;
  bool captured = false;
  std::int16_t error_number = 0;
};

// Returns false when the rewriting failed (a bound or a code part of layout alone).
bool Rewrite(std::u16string_view input, Rewritten& out) {
  EvaluatorState state;
  state.Errors.Settings.ErrorShowEnabled = false;
  try {
    RewriteExpression(input, state.Errors, out.text);
  } catch (const ArithmeticFailure& failure) {
    Require((failure.overflow && input.size() > LONGEST_SAFE_CODE_PART) || OnlyLayout(input),
            "the rewriting failed for a short text with content");
    return false;
  }
  Require(!state.Vars.HasSlots(), "the rewriting created variables");
  out.captured = state.Errors.ErrorCaptured;
  out.error_number = state.Errors.ErrorNumber;
  return true;
}

// Scanning with the quick rewriting's names and numbers taken gives what reading the
// canonical text gives: the same kinds, symbols, functions and numbers (to the bit) at the
// same places, and every name and number taken.
void CheckQuickTokens(const std::u16string& canonical, const CanonicalTokens& tokens) {
  EvaluationParts read;
  read.Scan.RestText = canonical;
  read.Scan.Start();
  EvaluationParts taken;
  taken.Scan.RestText = canonical;
  taken.Scan.Tokens = tokens;
  taken.Scan.Start(true);
  for (;;) {
    ScanToken(read);
    ScanToken(taken);
    const Cursor& a = read.Scan;
    const Cursor& b = taken.Scan;
    Require(a.TokenKind == b.TokenKind && a.RestPos == b.RestPos && a.Token == b.Token &&
                a.TokenOp == b.TokenOp,
            "a taken token differs from the scanner's in kind or place");
    if (a.TokenKind == TK_FUNCTION) {
      Require(a.TokenFunction == b.TokenFunction, "a taken token names another function");
    }
    if (a.TokenKind == TK_VARIABLE)
      Require(a.TokenSlot == b.TokenSlot, "a taken name has another slot");
    if (a.TokenKind == TK_NUMBER) {
      Require(a.TokenNumberRead == b.TokenNumberRead &&
                  (!a.TokenNumberRead || std::bit_cast<std::uint64_t>(a.TokenNumber) ==
                                             std::bit_cast<std::uint64_t>(b.TokenNumber)),
              "a taken number has another value");
    }
    if (a.TokenKind == TK_NONE) {
      Require(b.NextToken == tokens.Size(), "a name or number cut was not taken");
      return;
    }
  }
}

}  // namespace
}  // namespace vandrelcalc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrelcalc;
  using namespace vandrelcalc::fuzz;
  std::u16string input = DecodeInput(data, size);
  FoldCharacters(input);  // the entry hands the rewriting folded text only

  std::u16string quick;
  CanonicalTokens tokens;
  const bool taken = RewriteQuickly(input, nullptr, quick, tokens);

  Rewritten out;
  if (!Rewrite(input, out)) {
    Require(!taken, "the quick rewriting took a text the full one fails");
    return 0;
  }
  if (taken) {
    // Wherever it takes a text, it writes what the full rewriting writes, which reports
    // nothing, and cuts the tokens the scanner reads.
    Require(!out.captured, "the quick rewriting took a text the full one refuses");
    Require(quick == out.text, "the quick rewriting wrote another canonical text");
    CheckQuickTokens(quick, tokens);
  }
  if (out.captured) {
    // Its own errors end the rewriting with the empty text; only after a malformed
    // exponent literal alone does it hand back what it built. A code part of layout
    // alone may be refused as empty instead of failing.
    const std::int16_t n = out.error_number;
    Require(n == ERR_SYNTAX || n == ERR_PARENS || n == ERR_UNDEFINED || n == ERR_BAD_ARGUMENT ||
                n == ERR_CONST_ASSIGN || n == ERR_BAD_NAME || (n == ERR_EMPTY && OnlyLayout(input)),
            "the rewriting reported an error number it never reports");
    Require(n == ERR_BAD_ARGUMENT || out.text.empty(), "the rewriting kept text after its error");
    return 0;
  }
  CheckCanonicalTextAnyInput(out.text);
  if (HasLineLayout(input)) return 0;  // TABs and CR LF pairs join tokens after the checks
  CheckCanonicalTokens(out.text);

  // Canonical text is canonical: rewriting it again changes nothing. A free "inf" or "eps"
  // is the exception (written with a space beside it, refused without).
  if (HasFreeConstantName(out.text)) return 0;
  Rewritten again;
  Require(Rewrite(out.text, again), "rewriting canonical text failed");
  Require(!again.captured, "rewriting canonical text reported an error");
  Require(again.text == out.text, "rewriting canonical text changed it");
  return 0;
}
