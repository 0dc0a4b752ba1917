// The quick rewriting against the full rewriting and the scanner: wherever it takes a
// text, the canonical text is the full rewriting's and the tokens are the scanner's
// reading of it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.hpp"
#include "base/canonical_tokens.hpp"
#include "base/errors.hpp"
#include "base/fast_paths.hpp"
#include "base/failure.hpp"
#include "base/host_words.hpp"
#include "evaluation/evaluation_parts.hpp"
#include "evaluation/grammar.hpp"
#include "normalise/quick_rewrite.hpp"
#include "normalise/rewrite.hpp"
#include "text_generator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::testing {
namespace {

// A token as the grammar sees it; a variable's slot is the scanner's own business.
struct SeenToken {
  std::int16_t kind;
  Op op;
  FunctionId function;
  std::int32_t host_function;
  std::uint64_t number_bits;
  bool number_read;
  std::uint32_t start;
  std::uint32_t length;
  bool operator==(const SeenToken&) const = default;
};

SeenToken Seen(const ScannedToken& token, std::size_t start, std::size_t length) {
  const bool function = token.TokenKind == TK_FUNCTION;
  const bool number = token.TokenKind == TK_NUMBER;
  return {token.TokenKind,
          token.TokenKind == TK_DELIMITER ? token.TokenOp : Op::None,
          function ? token.TokenFunction : FunctionId::Iif,
          function && token.TokenFunction == FunctionId::Host ? token.TokenSlot : 0,
          number && token.TokenNumberRead ? std::bit_cast<std::uint64_t>(token.TokenNumber) : 0,
          number && token.TokenNumberRead,
          static_cast<std::uint32_t>(start),
          static_cast<std::uint32_t>(length)};
}

// The tokens the grammar sees, a ScanToken at a time up to the end: read from the text, or
// with the quick rewriting's names and numbers taken.
std::vector<SeenToken> Scanned(const std::u16string& canonical, const CanonicalTokens* cut,
                               const HostWords* host) {
  EvaluationParts parts;
  parts.Host = host;
  parts.Scan.RestText = canonical;
  if (cut != nullptr) parts.Scan.Tokens = *cut;
  parts.Scan.Start(cut != nullptr);
  std::vector<SeenToken> tokens;
  for (;;) {
    ScanToken(parts);
    const Cursor& scan = parts.Scan;
    const std::size_t start = scan.Token.empty() ? scan.RestPos : scan.RestPos - scan.Token.size();
    tokens.push_back(Seen(scan, start, scan.Token.size()));
    if (scan.TokenKind != TK_NONE) continue;
    // Every name and number cut was taken, and nothing else.
    if (cut != nullptr) {
      EXPECT_EQ(parts.Scan.NextToken, cut->Size());
    }
    return tokens;
  }
}

class QuickRewrite : public ::testing::Test {
 protected:
  QuickRewrite() {
    host_.DefineFunction(
        u"twice", {1, 1, [](std::span<const double> a) { return HostResult::Of(2 * a[0]); }});
    host_.DefineConstant(u"rate", 0.25);
  }

  // Whether the quick rewriting took the text; where it did, checks it against the full
  // rewriting and the scanner.
  bool TakesAsTheFullRewriting(std::u16string_view text, const HostWords* host) {
    std::u16string quick;
    if (!RewriteQuickly(text, host, quick, tokens_)) return false;
    ErrorSink errors;
    errors.Settings.ErrorShowEnabled = false;
    std::u16string full;
    try {
      RewriteExpression(text, errors, full, host);
    } catch (const ArithmeticFailure&) {
      ADD_FAILURE() << "the full rewriting fails for " << Utf16ToUtf8(text);
      return true;
    }
    EXPECT_FALSE(errors.ErrorCaptured) << Utf16ToUtf8(text);
    EXPECT_EQ(Utf16ToUtf8(quick), Utf16ToUtf8(full)) << Utf16ToUtf8(text);
    EXPECT_EQ(Scanned(quick, &tokens_, host), Scanned(full, nullptr, host)) << Utf16ToUtf8(text);
    return true;
  }

  HostWords host_;
  CanonicalTokens tokens_;
};

TEST_F(QuickRewrite, TakesPlainTextsAsTheFullRewritingAndTheScannerDo) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no quick rewriting";
  // Each shows a rule: lower case, spaces, the signs' zeros, two-character symbols (also
  // across spaces and at the very end), function names before groups, long numbers.
  for (const std::u16string_view text :
       {u"1+2",     u" 1 + 2 ", u"SIN(30)",     u"Sqr (4)",   u"-2^2",
        u"(-1)",    u"+5",      u"((-x))",      u"3*-2^2",    u"x_1+_y",
        u"a>=b",    u"a> =b",   u"1>=",         u"1> =",      u"2<>=3",
        u"a==b==c", u"a<=>b",   u"a=5",         u"a=b=1",     u"1)+(2",
        u"sin+1",   u"x1or_",   u"order",       u"x2f",       u"12345678901234567890",
        u".5+5.",   u"007",     u"twice(3)",    u"Twice (x)", u"x%y\\z!w~v&u|t",
        u"1,2,3",   u"(a=5)*2", u"abs(x)+ln(y)"}) {
    EXPECT_TRUE(TakesAsTheFullRewriting(text, &host_)) << Utf16ToUtf8(text);
  }
}

TEST_F(QuickRewrite, LeavesEveryTextTheFullRewritingChangesOrRefuses) {
  for (const std::u16string_view text :
       {u"1e5",      u"x2e5",   u"2 mod 3", u"x1and",         u"x1and2",  u"a xor b",
        u"pi*2",     u"E",      u"true",    u"inf",           u"sqrt(4)", u"log(x)",
        u"rate*2",   u"rate=1", u"x(1)",    u"2(3)",          u"(2)3",    u"(1)(2)",
        u"(1) (2)",  u"a b",    u"2 3",     u"1.2.3",         u"a.b",     u"x$",
        u"__",       u"_1",     u"2x",      u"((1)",          u"1\t2",    u"a\r\nb",
        u"1\n",      u"中",     u"Ａ",      u"radtoangsh(1)", u".",       u"   ",
        u"1 ' note", u"' note"}) {
    std::u16string out;
    EXPECT_FALSE(RewriteQuickly(text, &host_, out, tokens_)) << Utf16ToUtf8(text);
  }
}

// Texts of the pieces the quick rewriting takes, joined with and without spaces.
std::u16string PlainText(std::mt19937_64& random) {
  static constexpr std::u16string_view PIECES[] = {
      u"x",   u"Y",   u"ab",  u"x1",    u"x_1", u"_a",    u"sin",
      u"COS", u"sqr", u"abs", u"order", u"x2e", u"twice", u"sum",
      u"iif", u"2",   u"1.5", u".5",    u"5.",  u"007",   u"1234567890123456789",
      u"+",   u"-",   u"*",   u"/",     u"\\",  u"%",     u"^",
      u"=",   u"==",  u">",   u"<",     u">=",  u"<=",    u"<>",
      u",",   u"(",   u")",   u"(",     u")",   u"&",     u"|",
      u"!",   u"~",   u" "};
  std::u16string text;
  const std::size_t pieces = 1 + random() % 12;
  for (std::size_t i = 0; i < pieces; ++i) text += PIECES[random() % std::size(PIECES)];
  return text;
}

TEST_F(QuickRewrite, GeneratedTextsAreTakenAsTheFullRewritingAndTheScannerDo) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no quick rewriting";
  std::mt19937_64 random(20261224);
  int taken = 0;
  for (int i = 0; i < 100000 && !HasFailure(); ++i) {
    const std::u16string text = PlainText(random);
    if (Trim(text).empty()) continue;
    taken += TakesAsTheFullRewriting(text, i % 2 == 0 ? &host_ : nullptr) ? 1 : 0;
  }
  EXPECT_GT(taken, 10000);  // the comparison ran on a good share of them

  TextGenerator loose(7);  // loosely typed texts: mostly left to the full rewriting
  for (int i = 0; i < 50000 && !HasFailure(); ++i) {
    const std::u16string text = loose.Next();
    if (!Trim(text).empty()) TakesAsTheFullRewriting(text, &host_);
  }
}

}  // namespace
}  // namespace vandrelcalc::testing
