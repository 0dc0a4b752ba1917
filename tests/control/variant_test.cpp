// Automation values: their kinds and their conversions to Boolean and text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "test_host.hpp"

namespace vandrelcalc::control {
namespace {

// Values are built through one factory per kind, and the two conversions are then driven from
// tables of labelled cases. Each conversion writes to an out parameter and returns a status, so
// the tests fill that parameter with a wrong value first to prove it was written. ToBoolean can
// refuse a text with TypeMismatch, while the kinds in the ToText table all convert.
TEST(VariantTest, FactoriesKeepKindAndValue) {
  EXPECT_EQ(Variant{}.kind(), VariantKind::Empty);
  // True is held as -1, the automation form, and not as C++'s 1.
  EXPECT_EQ(Variant::Boolean(true).boolean(), -1);
  EXPECT_EQ(Variant::Boolean(false).boolean(), 0);
  EXPECT_EQ(Variant::Int16(-32768).int16(), -32768);
  EXPECT_EQ(Variant::Double(2.5).real(), 2.5);
  EXPECT_EQ(Variant::Text(u"x").text(), u"x");
  // Kinds are told apart even where the values would compare equal.
  EXPECT_NE(Variant::Boolean(true), Variant::Int16(-1));
  EXPECT_NE(Variant::Int16(0), Variant::Double(0));
  // Empty and an empty text differ as values although both convert to the text "". They also part
  // in ToBoolean: Empty gives false, the empty text a type mismatch.
  EXPECT_NE(Variant{}, Variant::Text(u""));
}

// The label names the test and appears in failure messages, so it must stay unique within the
// table. The expected value is ignored unless code is Success.
struct BooleanCase {
  const char* label;
  Variant value;
  StatusCode code;
  bool expected;  // when it converts
  friend void PrintTo(const BooleanCase& c, std::ostream* os) { *os << c.label; }
};

// The leading "::" is needed: inside this namespace a plain "testing" finds the control's own test
// helpers, not GoogleTest.
class ToBooleanTest : public ::testing::TestWithParam<BooleanCase> {};

TEST_P(ToBooleanTest, Converts) {
  const BooleanCase& c = GetParam();
  // Starts as the opposite of the expected answer, so a conversion that reports success without
  // writing fails the comparison.
  bool out = !c.expected;
  const Status status = c.value.ToBoolean(out);
  ASSERT_EQ(status.code(), c.code) << c.label;
  if (status.ok()) {
    EXPECT_EQ(out, c.expected) << c.label;
  }
}

// Numbers are true unless they equal zero, so NaN is true and -0 false. Text is either true or
// false in any letter case, with spaces around it allowed, or a complete decimal number: "0e5" is
// zero and so false, "1e999" exceeds the double range and still counts as true. "1e", "inf" and a
// full-width digit are no such numbers. LabelName turns each character other than an ASCII letter
// or digit into "_", so "int 1" and "int -1" stay apart as "int_1" and "int__1".
INSTANTIATE_TEST_SUITE_P(
    Kinds, ToBooleanTest,
    ::testing::Values(
        BooleanCase{"empty", Variant{}, StatusCode::Success, false},
        BooleanCase{"true", Variant::Boolean(true), StatusCode::Success, true},
        BooleanCase{"false", Variant::Boolean(false), StatusCode::Success, false},
        BooleanCase{"int 1", Variant::Int16(1), StatusCode::Success, true},
        BooleanCase{"int -1", Variant::Int16(-1), StatusCode::Success, true},
        BooleanCase{"int 0", Variant::Int16(0), StatusCode::Success, false},
        BooleanCase{"double 0.25", Variant::Double(0.25), StatusCode::Success, true},
        BooleanCase{"double -0", Variant::Double(-0.0), StatusCode::Success, false},
        BooleanCase{"double NaN", Variant::Double(std::numeric_limits<double>::quiet_NaN()),
                    StatusCode::Success, true},
        BooleanCase{"text True", Variant::Text(u"True"), StatusCode::Success, true},
        BooleanCase{"text FALSE", Variant::Text(u"FALSE"), StatusCode::Success, false},
        BooleanCase{"text padded", Variant::Text(u"  true "), StatusCode::Success, true},
        BooleanCase{"text -1", Variant::Text(u"-1"), StatusCode::Success, true},
        BooleanCase{"text 0", Variant::Text(u"0"), StatusCode::Success, false},
        BooleanCase{"text 0.000", Variant::Text(u"+0.000"), StatusCode::Success, false},
        BooleanCase{"text .5", Variant::Text(u".5"), StatusCode::Success, true},
        BooleanCase{"text 0e5", Variant::Text(u"0e5"), StatusCode::Success, false},
        BooleanCase{"text 2.5E-3", Variant::Text(u"2.5E-3"), StatusCode::Success, true},
        BooleanCase{"text huge", Variant::Text(u"1e999"), StatusCode::Success, true},
        BooleanCase{"text empty", Variant::Text(u""), StatusCode::TypeMismatch, false},
        BooleanCase{"text spaces", Variant::Text(u"   "), StatusCode::TypeMismatch, false},
        BooleanCase{"text word", Variant::Text(u"yes"), StatusCode::TypeMismatch, false},
        BooleanCase{"text truth", Variant::Text(u"truth"), StatusCode::TypeMismatch, false},
        BooleanCase{"text lone point", Variant::Text(u"."), StatusCode::TypeMismatch, false},
        BooleanCase{"text two points", Variant::Text(u"1.2.3"), StatusCode::TypeMismatch, false},
        BooleanCase{"text bare exponent", Variant::Text(u"1e"), StatusCode::TypeMismatch, false},
        BooleanCase{"text inf", Variant::Text(u"inf"), StatusCode::TypeMismatch, false},
        BooleanCase{"text full-width one", Variant::Text(u"１"), StatusCode::TypeMismatch, false}),
    testing::LabelName{});

// There is no status field, as each case in this table must convert.
struct TextCase {
  const char* label;
  Variant value;
  std::u16string expected;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }
};

class ToTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ToTextTest, Converts) {
  const TextCase& c = GetParam();
  // The empty case expects "", so it passes only if the conversion clears what was there.
  std::u16string out = u"stale";
  ASSERT_TRUE(c.value.ToText(out).ok()) << c.label;
  EXPECT_EQ(out, c.expected) << c.label;
}

// Doubles are written with at most 15 significant digits: 0.1 + 0.2 is stored as about
// 0.30000000000000004 and comes out as 0.3. The exponent form has a capital E, a sign and at least
// two digits, as in -2.5E-07. Negative zero loses its sign. Text passes through with its outer
// spaces, which ToBoolean would ignore.
INSTANTIATE_TEST_SUITE_P(Kinds, ToTextTest,
                         ::testing::Values(TextCase{"empty", Variant{}, u""},
                                           TextCase{"true", Variant::Boolean(true), u"True"},
                                           TextCase{"false", Variant::Boolean(false), u"False"},
                                           TextCase{"int", Variant::Int16(-32768), u"-32768"},
                                           TextCase{"whole double", Variant::Double(42), u"42"},
                                           TextCase{"fraction", Variant::Double(0.1 + 0.2), u"0.3"},
                                           TextCase{"15 digits", Variant::Double(1.0 / 3),
                                                    u"0.333333333333333"},
                                           TextCase{"large", Variant::Double(1e20), u"1E+20"},
                                           TextCase{"small", Variant::Double(-2.5e-7), u"-2.5E-07"},
                                           TextCase{"negative zero", Variant::Double(-0.0), u"0"},
                                           TextCase{"text", Variant::Text(u" 岚舟 "), u" 岚舟 "}),
                         testing::LabelName{});

}  // namespace
}  // namespace vandrelcalc::control
