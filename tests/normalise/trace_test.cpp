// TraceRewriting: the same canonical text as the rewriting, and where each character of it
// came from in the host's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.hpp"
#include "normalise/rewrite.hpp"
#include "text_generator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

// The host's text of each canonical character's piece, one per character.
std::vector<std::string> PieceTexts(std::u16string_view text) {
  const RewritingTrace trace = TraceRewriting(text, nullptr);
  std::vector<std::string> pieces;
  for (const TextSpan piece : trace.pieces) {
    pieces.push_back(Utf16ToUtf8(text.substr(piece.start, piece.end - piece.start)));
  }
  return pieces;
}

TEST(TraceRewriting, EveryCanonicalCharacterComesFromAPieceOfTheHostsText) {
  using Pieces = std::vector<std::string>;
  // Signs lend their piece to the "0" before them; words and literals to their whole
  // replacement; spaces, TABs and CR LF pairs leave nothing.
  EXPECT_EQ(PieceTexts(u" -2"), (Pieces{"-", "-", "2"}));
  EXPECT_EQ(PieceTexts(u"a AND pi"),
            (Pieces{"a", "AND", "pi", "pi", "pi", "pi", "pi", "pi", "pi", "pi", "pi", "pi", "pi",
                    "pi", "pi", "pi", "pi", "pi"}));
  EXPECT_EQ(PieceTexts(u"Sqrt (x)\r\n"), (Pieces{"Sqrt", "Sqrt", "Sqrt", "(", "x", ")"}));
  EXPECT_EQ(PieceTexts(u"2e3\t+1"), (Pieces{"2e3", "2e3", "2e3", "2e3", "2e3", "2e3", "2e3", "2e3",
                                            "2e3", "2e3", "+", "1"}));
  EXPECT_EQ(PieceTexts(u"x2e1"),
            (Pieces{"x", "2e1", "2e1", "2e1", "2e1", "2e1", "2e1", "2e1", "2e1"}));
}

TEST(TraceRewriting, RefusalsPointAtWhatWasRefused) {
  struct Case {
    std::u16string text;
    std::uint32_t start, end;
  };
  const Case cases[] = {
      {u"1 + a b", 4, 7},  // the token, without its spaces
      {u"(1) (2)", 2, 5},  // from the ")" to the "("
      {u"((1)", 0, 1},     // the first "(" never closed
      {u"1)+(2))", 1, 2},  // the first ")" that closes nothing
      {u"(2e1", 0, 1},     // a literal's own parentheses balance
      {u"sin(x)+(", 7, 8},
  };
  for (const Case& c : cases) {
    const RewritingTrace trace = TraceRewriting(c.text, nullptr);
    ASSERT_TRUE(trace.refusal.has_value()) << Utf16ToUtf8(c.text);
    EXPECT_EQ(trace.refusal->start, c.start) << Utf16ToUtf8(c.text);
    EXPECT_EQ(trace.refusal->end, c.end) << Utf16ToUtf8(c.text);
  }
}

TEST(TraceRewriting, GeneratedTextsTraceToTheRewritingsOwnResult) {
  testing::TextGenerator generator(20261224);
  for (int i = 0; i < 20000; ++i) {
    const std::u16string text = generator.Next();
    ErrorSink errors;
    errors.Settings.ErrorShowEnabled = false;
    std::u16string canonical;
    RewritingTrace trace;
    bool failed = false;
    try {
      RewriteExpression(text, errors, canonical, nullptr);
      trace = TraceRewriting(text, nullptr);
    } catch (...) {
      failed = true;
    }
    if (failed) continue;
    // A refusal leaves no text; a malformed literal alone leaves the text built.
    const bool refused = errors.ErrorCaptured && canonical.empty();
    ASSERT_EQ(trace.refusal.has_value(), refused) << Utf16ToUtf8(text);
    if (refused) continue;
    ASSERT_EQ(trace.canonical, canonical) << Utf16ToUtf8(text);
    ASSERT_EQ(trace.pieces.size(), trace.canonical.size());
    for (const TextSpan piece : trace.pieces) {
      ASSERT_LT(piece.start, piece.end) << Utf16ToUtf8(text);
      ASSERT_LE(piece.end, text.size()) << Utf16ToUtf8(text);
    }
  }
}

}  // namespace
}  // namespace vandrelcalc
