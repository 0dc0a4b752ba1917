// Number literals in exponent form: the rewritten texts, the wrap of a literal that stands
// on its own, and the three refusals.
#include <gtest/gtest.h>

#include "rewrite_harness.hpp"

namespace vandrelcalc::testing {
namespace {

struct LiteralCase {
  std::u16string_view text;
  std::u16string_view rewritten;
  bool refused = false;  // ERR_BAD_ARGUMENT reported
};

void PrintTo(const LiteralCase& c, std::ostream* os) { *os << Visible(c.text); }

class Literals : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(Literals, RewriteAsExpected) {
  RewriteRunner runner;
  const reference::Outcome outcome = runner.Literals(std::u16string{GetParam().text});
  EXPECT_EQ(Visible(outcome.text), Visible(GetParam().rewritten));
  const int expected_error = GetParam().refused ? ERR_BAD_ARGUMENT : -1;
  EXPECT_EQ(outcome.errors.first, expected_error);
  EXPECT_EQ(outcome.errors.last, expected_error);
}

INSTANTIATE_TEST_SUITE_P(
    StandingAlone, Literals,
    ::testing::Values(LiteralCase{u"1.5e+20", u"(1.5*(10^+20))"},
                      LiteralCase{u"2e3", u"(2*(10^3))"}, LiteralCase{u"1e-05", u"(1*(10^-05))"},
                      LiteralCase{u".5e2", u"(.5*(10^2))"}, LiteralCase{u"5.e2", u"(5.*(10^2))"},
                      LiteralCase{u"1.5E-07", u"(1.5*(10^-07))"},  // a result text fed back
                      LiteralCase{u"  1E5  ", u"(1*(10^5))"},
                      LiteralCase{u"1e400", u"(1*(10^400))"}, LiteralCase{u"2e+", u"(2*(10^+))"},
                      LiteralCase{u"exp(1e3)", u"exp((1*(10^3)))"},
                      LiteralCase{u"e+2e-1", u"e+(2*(10^-1))"},
                      // Binding as one number: division, a second literal, a power.
                      LiteralCase{u"6/2e1", u"6/(2*(10^1))"},
                      LiteralCase{u"1.5e+20/1e20", u"(1.5*(10^+20))/(1*(10^20))"},
                      LiteralCase{u"2^1e1", u"2^(1*(10^1))"},
                      LiteralCase{u"1/1.5E-07", u"1/(1.5*(10^-07))"},
                      LiteralCase{u"x= 3e2", u"x= (3*(10^2))"},  // spaces are looked past
                      LiteralCase{u"a>=1e1", u"a>=(1*(10^1))"}));

INSTANTIATE_TEST_SUITE_P(
    NotStandingAlone, Literals,
    ::testing::Values(LiteralCase{u"x2e5", u"x2*(10^5)"},  // the tail of a name
                      LiteralCase{u"time2e3", u"time2*(10^3)"},
                      LiteralCase{u"(2)2e1", u"(2)2*(10^1)"},  // after ")"
                      LiteralCase{u"a\t2e1", u"a\t2*(10^1)"},  // after a TAB
                      LiteralCase{u"1 2e1", u"1 2*(10^1)"},    // after another operand and a space
                      LiteralCase{u"$2e1", u"$2*(10^1)"},      // after a stray character
                      LiteralCase{u"1e5e3", u"(1*(10^5))e3"},  // the second "e" follows ")"
                      LiteralCase{u"1e1 2e1", u"(1*(10^1)) 2*(10^1)"},
                      LiteralCase{u"2e+ 3e1", u"(2*(10^+)) 3*(10^1)"}));

INSTANTIATE_TEST_SUITE_P(
    NoLiteral, Literals,
    ::testing::Values(LiteralCase{u"sec(2)", u"sec(2)"}, LiteralCase{u"e*2", u"e*2"},
                      LiteralCase{u"x+1e", u"x+1e"}, LiteralCase{u"1 eqv 0", u"1 eqv 0"},
                      LiteralCase{u"2*exp(1)", u"2*exp(1)"}, LiteralCase{u"SIN(X)", u"sin(x)"},
                      LiteralCase{u"", u""}));

INSTANTIATE_TEST_SUITE_P(
    Refused, Literals,
    ::testing::Values(LiteralCase{u"2ex", u"2ex", true}, LiteralCase{u"2exp(1)", u"2exp(1)", true},
                      LiteralCase{u"1eqv0", u"1eqv0", true}, LiteralCase{u"1e2.5", u"1e2.5", true},
                      LiteralCase{u".e5", u".e5", true},
                      // Literals before the faulty one stay rewritten; the rest stays as it was.
                      LiteralCase{u"1E1+2EX+3E1", u"(1*(10^1))+2ex+3e1", true},
                      LiteralCase{u"4e1*.e2", u"(4*(10^1))*.e2", true}));

}  // namespace
}  // namespace vandrelcalc::testing
