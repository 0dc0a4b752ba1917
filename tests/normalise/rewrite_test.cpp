// The rewriting of code parts into canonical text: each step, each refusal with its error
// number, which error wins, and the length bound.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "base/limits.hpp"
#include "base/number_text.hpp"
#include "base/lexicon.hpp"
#include "rewrite_harness.hpp"

namespace vandrelcalc::testing {
namespace {

constexpr int NONE = -1;

struct RewriteCase {
  std::u16string_view text;
  std::u16string_view canonical;  // empty after a refusal
  int first = NONE;               // the error the box shows
  int last = NONE;                // ErrorNumber afterwards
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << Visible(c.text); }

class Rewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrite, GivesItsCanonicalTextAndErrors) {
  RewriteRunner runner;
  const RewriteCase& c = GetParam();
  const reference::Outcome outcome = runner.Rewrite(c.text);
  ASSERT_FALSE(outcome.overflow);
  EXPECT_EQ(Visible(outcome.text), Visible(c.canonical));
  EXPECT_EQ(outcome.errors.first, c.first);
  EXPECT_EQ(outcome.errors.last, c.last);
  // The restarting steps agree on every row.
  EXPECT_EQ(outcome.errors, reference::RewriteExpression(std::u16string{c.text}).errors);
}

RewriteCase Refused(std::u16string_view text, int error) { return {text, u"", error, error}; }

INSTANTIATE_TEST_SUITE_P(
    SpacesCaseAndSigns, Rewrite,
    ::testing::Values(RewriteCase{u"1 + 2", u"1+2"}, RewriteCase{u"1\t+\t2", u"1+2"},
                      RewriteCase{u"1\r\n+ 2", u"1+2"}, RewriteCase{u"SIN(30)", u"sin(30)"},
                      RewriteCase{u"-2^2", u"0-2^2"}, RewriteCase{u"3*-2^2", u"3*-2^2"},
                      RewriteCase{u"(-1)", u"(0-1)"}, RewriteCase{u"+5", u"0+5"},
                      RewriteCase{u"( -1)", u"(0-1)"}, RewriteCase{u"(\r\n-1)", u"(0-1)"},
                      RewriteCase{u"\r\n-1", u"0-1"}, RewriteCase{u"2*(+x)", u"2*(0+x)"},
                      // TABs go before CR LF pairs are looked for; a pair is not looked for again.
                      RewriteCase{u"1\r\t\n+2", u"1+2"}, RewriteCase{u"1\r \n+2", u"1+2"},
                      RewriteCase{u"1\r\r\n\n+2", u"1\r\n+2"},
                      RewriteCase{u"1\r+2\n", u"1\r+2\n"}));

INSTANTIATE_TEST_SUITE_P(
    WordOperators, Rewrite,
    ::testing::Values(RewriteCase{u"2 mod 3", u"2%3"}, RewriteCase{u"a xor b", u"a!b"},
                      RewriteCase{u"x or y", u"x|y"}, RewriteCase{u"x1and2", u"x1&2"},
                      RewriteCase{u"2MOD3", u"2%3"}, RewriteCase{u"7 Div 2", u"7\\2"},
                      RewriteCase{u"6 EQV 3", u"6~3"}, RewriteCase{u"a and b or c", u"a&b|c"},
                      RewriteCase{u"order", u"order"}, RewriteCase{u"x_and", u"x_and"},
                      RewriteCase{u"_or+or_", u"_or+or_"}, RewriteCase{u"1 eqv 0", u"1~0"}));

INSTANTIATE_TEST_SUITE_P(
    NameReplacements, Rewrite,
    ::testing::Values(
        RewriteCase{u"Sqrt(4)", u"sqr(4)"}, RewriteCase{u"LOG(E)", u"ln(2.71828182845905)"},
        RewriteCase{u"true", u"(0-1)"}, RewriteCase{u"false", u"(0)"},
        RewriteCase{u"TRUE And FALSE", u"(0-1)&(0)"}, RewriteCase{u"2*pi", u"2*3.14159265358979"},
        RewriteCase{u"permutation(5,2)+combination(5,2)", u"perm(5,2)+comb(5,2)"},
        RewriteCase{u"hsin(1)+hcos(1)+htan(1)", u"sh(1)+ch(1)+th(1)"},
        RewriteCase{u"harcsin(1)+harccos(1)+harctan(1)", u"arsh(1)+arch(1)+arth(1)"},
        RewriteCase{u"tg(1)+average(1)+product(1)", u"tan(1)+mean(1)+prod(1)"},
        RewriteCase{u"factorial(3)+ator(1)+rtoa(1)", u"fac(3)+angtorad(1)+radtoang(1)"},
        // The replacement takes the token's spaces with it.
        RewriteCase{u"1 +  pi  *2", u"1+3.14159265358979*2"},
        RewriteCase{u"2 MOD 3 + Sqrt(1.5E+2)*PI", u"2%3+sqr((1.5*(10^+2)))*3.14159265358979"},
        RewriteCase{u"pi==3", u"3.14159265358979==3"},
        RewriteCase{u"pi=", u"3.14159265358979="},  // a "=" at the very end is no assignment
        RewriteCase{u"pi = ", u"3.14159265358979="}, RewriteCase{u"not(x)", u"not(x)"},
        RewriteCase{u"sin (1)", u"sin(1)"}, RewriteCase{u"(2)+sin(1)", u"(2)+sin(1)"}));

INSTANTIATE_TEST_SUITE_P(JoinedAfterTheChecks, Rewrite,
                         ::testing::Values(RewriteCase{u"2\t3", u"23"},
                                           RewriteCase{u"a\r\nb", u"ab"},
                                           RewriteCase{u"2\r\n(3)", u"2(3)"},
                                           RewriteCase{u"pi\t(2)", u"3.14159265358979(2)"},
                                           RewriteCase{u"in\tf", u"inf"},
                                           RewriteCase{u"1+ in\tf", u"1+inf"}));

INSTANTIATE_TEST_SUITE_P(
    Refusals, Rewrite,
    ::testing::Values(Refused(u"(1)(2)", ERR_SYNTAX), Refused(u"(1) (2)", ERR_SYNTAX),
                      Refused(u"2(3)", ERR_SYNTAX), Refused(u"(2)3", ERR_SYNTAX),
                      Refused(u"x(1)", ERR_SYNTAX), Refused(u"(2)sin(1)", ERR_SYNTAX),
                      Refused(u"(1+1)sqrt(4)", ERR_SYNTAX), Refused(u"(2) sin(1)", ERR_SYNTAX),
                      Refused(u"(2)pi", ERR_SYNTAX), Refused(u"pi(2)", ERR_SYNTAX),
                      Refused(u"pi=3", ERR_CONST_ASSIGN), Refused(u"e = 1", ERR_CONST_ASSIGN),
                      Refused(u"TRUE=1", ERR_CONST_ASSIGN), Refused(u"pi= =3", ERR_CONST_ASSIGN),
                      Refused(u"inf", ERR_CONST_ASSIGN), Refused(u"eps+1", ERR_CONST_ASSIGN),
                      Refused(u"1+ inf", ERR_CONST_ASSIGN), Refused(u"x * eps", ERR_CONST_ASSIGN),
                      Refused(u"INF = 2", ERR_CONST_ASSIGN), Refused(u"a b", ERR_BAD_NAME),
                      Refused(u"2 3", ERR_BAD_NAME), Refused(u"not x", ERR_BAD_NAME),
                      Refused(u"1.2.3", ERR_BAD_NAME), Refused(u"a.b", ERR_BAD_NAME),
                      Refused(u"x$", ERR_BAD_NAME), Refused(u"__", ERR_BAD_NAME),
                      Refused(u"a中", ERR_BAD_NAME), Refused(u".", ERR_BAD_NAME),
                      Refused(u"{a}", ERR_BAD_NAME), Refused(u"2x", ERR_UNDEFINED),
                      Refused(u"3abc", ERR_UNDEFINED), Refused(u"((1)", ERR_PARENS),
                      Refused(u"\t", ERR_EMPTY), Refused(u"\r\n", ERR_EMPTY),
                      Refused(u" \t \r\n ", ERR_EMPTY), RewriteCase{u"1)+(2", u"1)+(2"}));

INSTANTIATE_TEST_SUITE_P(
    WhichErrorWins, Rewrite,
    ::testing::Values(
        Refused(u"a b + (1", ERR_BAD_NAME),     // a name before the parentheses
        Refused(u"pi=x(1)", ERR_CONST_ASSIGN),  // the earlier token decides
        Refused(u"pi = (1)(2)", ERR_SYNTAX),    // groups side by side come first
        Refused(u"x(1) + a b", ERR_SYNTAX), Refused(u"1e5e3", ERR_SYNTAX),
        // A search for the name in braces finds the two function entries that meet without
        // a comma, so it counts as a function name before "("; its brace makes it a bad name.
        Refused(u"radtoang}{sh(1)", ERR_BAD_NAME), Refused(u"rnd}{sh(1)", ERR_SYNTAX),
        // A malformed literal is reported and the rewriting goes on.
        RewriteCase{u"1eqv0", u"1~0", ERR_BAD_ARGUMENT, ERR_BAD_ARGUMENT},
        RewriteCase{u"2ex+(1", u"", ERR_BAD_ARGUMENT, ERR_UNDEFINED},
        RewriteCase{u"1e2.5", u"", ERR_BAD_ARGUMENT, ERR_BAD_NAME},
        RewriteCase{u"1e1+.e5)", u"", ERR_BAD_ARGUMENT, ERR_BAD_NAME}));

// pi and e become the text forms of the two stored doubles, which read back as them.
TEST(RewriteExpression, ConstantsBecomeTheTextsOfTheirStoredValues) {
  const double pi = std::bit_cast<double>(std::uint64_t{0x400921FB54442D11});
  const double e = std::bit_cast<double>(std::uint64_t{0x4005BF0A8B145774});
  EXPECT_EQ(NameReplacementOf(u"pi"), NumberText(pi));
  EXPECT_EQ(NameReplacementOf(u"e"), NumberText(e));
  EXPECT_EQ(ReadNumber(NameReplacementOf(u"pi")), pi);
  EXPECT_EQ(ReadNumber(NameReplacementOf(u"e")), e);
}

// A text of the given length: head, filler characters, then tail.
std::u16string Filled(std::size_t length, char16_t filler, std::u16string_view tail,
                      std::u16string_view head = {}) {
  std::u16string text{head};
  text.append(length - head.size() - tail.size(), filler);
  text += tail;
  return text;
}

// The bound holds for the text without spaces, TABs and CR LF pairs, as the final pass
// counts its parentheses in it: the literal wraps count, the signs' zeros do not, and a
// longer code part is read in full.
TEST(RewriteLengthBound, AppliesToTheTextWithoutLayout) {
  RewriteRunner runner;
  EXPECT_FALSE(runner.Rewrite(Filled(MAX_TEXT_LENGTH, u'7', u"")).overflow);
  EXPECT_TRUE(runner.Rewrite(Filled(MAX_TEXT_LENGTH + 1, u'7', u"")).overflow);
  for (const char16_t layout : {u' ', u'\t'}) {
    const reference::Outcome spaced = runner.Rewrite(Filled(40000, layout, u"+1", u"1"));
    EXPECT_FALSE(spaced.overflow);
    EXPECT_EQ(Visible(spaced.text), "1+1");
  }
  std::u16string lines = u"1";
  for (int i = 0; i < 20000; ++i) lines += u"\r\n";
  EXPECT_EQ(Visible(runner.Rewrite(lines + u"+1").text), "1+1");
  // Word operators shrink a text under the bound.
  std::u16string words;
  for (int i = 0; i < 6000; ++i) words += u"1 and ";
  const reference::Outcome shrunk = runner.Rewrite(words + u"1");
  EXPECT_FALSE(shrunk.overflow);
  EXPECT_EQ(shrunk.text.size(), 12001u);
  // A literal that stands alone is wrapped: 2e1+ becomes (2*(10^1))+.
  std::u16string literals;
  for (int i = 0; i < 3000; ++i) literals += u"2e1+";
  EXPECT_TRUE(runner.Rewrite(literals + u"1").overflow);
  // Zeros before the signs come after the count.
  std::u16string signs;
  for (int i = 0; i < 6553; ++i) signs += u"(-1)+";
  const reference::Outcome zeros = runner.Rewrite(signs + u"1");
  EXPECT_FALSE(zeros.overflow);
  EXPECT_EQ(zeros.text.size(), 32766u + 6553u);
}

TEST(RewriteLengthBound, ReplacementsCount) {
  RewriteRunner runner;
  // "pi" becomes sixteen characters: fourteen more.
  const std::size_t growth = 14;
  const reference::Outcome within = runner.Rewrite(Filled(MAX_TEXT_LENGTH - growth, u'7', u"+pi"));
  EXPECT_FALSE(within.overflow);
  EXPECT_EQ(within.text.size(), MAX_TEXT_LENGTH);
  EXPECT_TRUE(runner.Rewrite(Filled(MAX_TEXT_LENGTH - growth + 1, u'7', u"+pi")).overflow);
  // Spaces the final pass removes do not count.
  EXPECT_FALSE(runner.Rewrite(Filled(MAX_TEXT_LENGTH - growth + 1, u' ', u"+pi", u"1")).overflow);
  // A refusal comes before the bound.
  const reference::Outcome refused =
      runner.Rewrite(Filled(MAX_TEXT_LENGTH - growth + 1, u'7', u"+pi", u"a b+"));
  EXPECT_FALSE(refused.overflow);
  EXPECT_EQ(refused.errors.last, ERR_BAD_NAME);
}

TEST(RewriteLengthBound, KeepsTheLiteralErrorReportedBeforeTheFailure) {
  RewriteRunner runner;
  // "1eqv0" is refused as a literal, then shrinks by two as "1~0"; "pi" grows by fourteen.
  const std::size_t growth = 12;
  const reference::Outcome within =
      runner.Rewrite(Filled(MAX_TEXT_LENGTH - growth, u'7', u"+1eqv0+pi"));
  EXPECT_FALSE(within.overflow);
  EXPECT_EQ(within.text.size(), MAX_TEXT_LENGTH);
  const reference::Outcome failed =
      runner.Rewrite(Filled(MAX_TEXT_LENGTH - growth + 1, u'7', u"+1eqv0+pi"));
  EXPECT_TRUE(failed.overflow);
  EXPECT_EQ(failed.errors.first, ERR_BAD_ARGUMENT);
  EXPECT_TRUE(failed.errors.captured);
}

// Word operators, aliases and constants everywhere, up to the length bound: each
// replacement lands in place without the rewriting starting over. (Its cost per byte is
// measured by the benchmark's long-text family, not here.)
TEST(RewriteLongText, ReplacementsThroughoutAThirtyThousandCharacterText) {
  std::u16string text;
  constexpr std::u16string_view piece =
      u"x And y OR TRUE Xor false MOD pi DIV Sqrt(4) EQV log(2) + TG(1) - e * ";
  while (text.size() < 30000) text += piece;
  text += u"1";
  RewriteRunner runner;
  const reference::Outcome outcome = runner.Rewrite(text);
  ASSERT_FALSE(outcome.overflow);
  EXPECT_FALSE(outcome.errors.captured);
  const std::u16string_view first_piece =
      u"x&y|(0-1)!(0)%3.14159265358979\\sqr(4)~ln(2)+tan(1)-2.71828182845905*x&y";
  EXPECT_EQ(Visible(std::u16string_view{outcome.text}.substr(0, first_piece.size())),
            Visible(first_piece));
}

}  // namespace
}  // namespace vandrelcalc::testing
