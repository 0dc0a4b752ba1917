// Every member through the dispatch interface: by name and by id, with its kinds, the
// by-reference Exp, the read-only refusals and the failed statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/dispatch.hpp"
#include "test_host.hpp"

namespace vandrelcalc::control {
namespace {

using testing::RecordingSite;

// Status and result are kept together because a refused call has a defined result too: the tests
// check what it leaves there as well as its code.
struct Outcome {
  Status status;
  Variant result;
};

class DispatchTest : public ::testing::Test {
 protected:
  Outcome Call(MemberId id, InvokeKind kind, std::vector<Argument> arguments = {}) {
    Outcome outcome;
    outcome.result = Variant::Text(u"stale");  // every call must overwrite it
    outcome.status = dispatch.Invoke(id, kind, arguments, &outcome.result);
    return outcome;
  }

  // Goes the way a late-bound host does, from name to id to call. A failed lookup is only an
  // EXPECT, so the call still runs with id 0, which no member answers to.
  Outcome CallByName(std::u16string_view name, InvokeKind kind,
                     std::vector<Argument> arguments = {}) {
    MemberId id = 0;
    const Status found = dispatch.GetIdOfName(name, id);
    EXPECT_TRUE(found.ok()) << Utf16ToUtf8(name);
    return Call(id, kind, std::move(arguments));
  }

  // GetExpressionValue with Exp by reference; exp receives what the call leaves in it.
  Outcome Evaluate(std::u16string& exp) {
    Variant exp_value = Variant::Text(exp);
    // The name is in lower case on purpose, so each evaluation also passes through the
    // case-insensitive lookup.
    Outcome outcome =
        CallByName(u"getexpressionvalue", InvokeKind::Method, {Argument::ByReference(exp_value)});
    // The marker turns a changed kind into a plain text mismatch in the calling test, instead of a
    // text() call on a value that holds no text.
    exp = exp_value.kind() == VariantKind::Text ? exp_value.text() : u"<not text>";
    return outcome;
  }

  Variant Get(std::u16string_view name) {
    Outcome outcome = CallByName(name, InvokeKind::PropertyGet);
    EXPECT_TRUE(outcome.status.ok()) << Utf16ToUtf8(name);
    return outcome.result;
  }

  // The order of these three matters: the control is created on the site and the dispatch on the
  // control, so each must exist before the next and outlive it. GoogleTest builds a new fixture
  // for each test, so recorded boxes and notifications start empty.
  RecordingSite site;
  std::unique_ptr<VandrelCalc> control = VandrelCalc::CreateNew(site);
  Dispatch dispatch{*control};
};

TEST_F(DispatchTest, GetIdOfNameAnswersEveryMemberAndRefusesOthers) {
  MemberId id = 0;
  ASSERT_TRUE(dispatch.GetIdOfName(u"ERRORNUMBER", id).ok());
  EXPECT_EQ(id, MEMBER_ID_ERROR_NUMBER);
  ASSERT_TRUE(dispatch.GetIdOfName(u"getExpressionValue", id).ok());
  EXPECT_EQ(id, MEMBER_ID_GET_EXPRESSION_VALUE);
  // A value that is not the id of a member, to show that a failed lookup leaves the caller's
  // variable as it was.
  id = 7;
  EXPECT_EQ(dispatch.GetIdOfName(u"Evaluate", id).code(), StatusCode::UnknownName);
  EXPECT_EQ(id, 7);
}

// One evaluation feeds all the getters, so this also shows that they report the state of the last
// call and not something of their own.
TEST_F(DispatchTest, EvaluationReadsBackThroughEveryGetter) {
  std::u16string exp = u"Rate=1.5 'a note";
  const Outcome evaluated = Evaluate(exp);
  ASSERT_TRUE(evaluated.status.ok());
  EXPECT_EQ(evaluated.result, Variant::Text(u"1.5"));
  EXPECT_EQ(exp, u"Rate=1.5 ");  // Exp comes back cut before its comment

  EXPECT_EQ(Get(u"NumericalResult"), Variant::Double(1.5));
  // The variable is listed in lower case although the expression wrote Rate, and its line ends in
  // CR LF.
  EXPECT_EQ(Get(u"VarsList"), Variant::Text(u"rate\t=\t1.5\r\n"));
  EXPECT_EQ(Get(u"ErrorCaptured"), Variant::Boolean(false));
  // With no error captured the number is -1, not 0.
  EXPECT_EQ(Get(u"ErrorNumber"), Variant::Int16(-1));
  EXPECT_EQ(Get(u"ErrorShowEnabled"), Variant::Boolean(true));
  EXPECT_EQ(Get(u"ErrorWindowCaption"), Variant::Text(std::u16string{DEFAULT_ERROR_CAPTION}));

  // Spaces around the name are ignored, so " rate " finds the variable.
  const Outcome value =
      CallByName(u"GetVariableValue", InvokeKind::Method, {Variant::Text(u" rate ")});
  ASSERT_TRUE(value.status.ok());
  EXPECT_EQ(value.result, Variant::Text(u"1.5"));
}

// An error in the expression is not a failed call: the status is ok, the result is the text Error,
// and the details are left to the getters. Compare the overflow test below, where the status
// itself fails.
TEST_F(DispatchTest, ErrorStateCrossesAsAutomationTypes) {
  std::u16string exp = u"a=5,1/0";
  const Outcome evaluated = Evaluate(exp);
  ASSERT_TRUE(evaluated.status.ok());
  EXPECT_EQ(evaluated.result, Variant::Text(u"Error"));
  EXPECT_EQ(Get(u"ErrorCaptured"), Variant::Boolean(true));
  // Automation's true is -1, so the raw value is checked besides the comparison of variants.
  EXPECT_EQ(Get(u"ErrorCaptured").boolean(), -1);
  EXPECT_EQ(Get(u"ErrorNumber"), Variant::Int16(5));
  // The result is 0 and not the 5 assigned before the division failed.
  EXPECT_EQ(Get(u"NumericalResult"), Variant::Double(0));
  ASSERT_EQ(site.boxes.size(), 1u);  // the error box went through the site
}

TEST_F(DispatchTest, ClearVarListAndGetVariableValueByReference) {
  std::u16string exp = u"x=2";
  ASSERT_TRUE(Evaluate(exp).status.ok());

  Variant name = Variant::Text(u"x");
  const Outcome by_reference =
      Call(MEMBER_ID_GET_VARIABLE_VALUE, InvokeKind::Method, {Argument::ByReference(name)});
  ASSERT_TRUE(by_reference.status.ok());
  EXPECT_EQ(by_reference.result, Variant::Text(u"2"));
  EXPECT_EQ(name, Variant::Text(u"x"));  // an in parameter leaves the caller's value alone

  const Outcome cleared = Call(MEMBER_ID_CLEAR_VAR_LIST, InvokeKind::Method);
  ASSERT_TRUE(cleared.status.ok());
  // A method without a result still overwrites the stale text, with an empty variant.
  EXPECT_EQ(cleared.result, Variant{});
  // An unknown variable is not an error: the call gives an empty text.
  EXPECT_EQ(Call(MEMBER_ID_GET_VARIABLE_VALUE, InvokeKind::Method, {Variant::Text(u"x")}).result,
            Variant::Text(u""));
  // The listing keeps its text until the next evaluation.
  EXPECT_EQ(Get(u"VarsList"), Variant::Text(u"x\t=\t2\r\n"));
}

// Arguments by value are converted to the parameter's type before the member runs, so a host may
// pass a number where a text is declared. Only a value that cannot be converted is refused.
TEST_F(DispatchTest, ArgumentsConvertToTheirParameterTypes) {
  std::u16string exp = u"v5=1";
  ASSERT_TRUE(Evaluate(exp).status.ok());
  // A name given as a number converts to its text.
  EXPECT_EQ(Call(MEMBER_ID_GET_VARIABLE_VALUE, InvokeKind::Method, {Variant::Int16(5)}).result,
            Variant::Text(u""));

  struct Put {
    Variant value;
    bool expected;
  };
  // The setting starts as true and each of these values flips it, so the four puts make four
  // notifications. Numbers convert by being zero or not, and texts by the word.
  for (const Put& put : {Put{Variant::Int16(0), false}, Put{Variant::Text(u"True"), true},
                         Put{Variant::Double(0), false}, Put{Variant::Int16(1), true}}) {
    ASSERT_TRUE(
        Call(MEMBER_ID_ERROR_SHOW_ENABLED, InvokeKind::PropertyPut, {put.value}).status.ok());
    EXPECT_EQ(Get(u"ErrorShowEnabled"), Variant::Boolean(put.expected));
  }
  EXPECT_EQ(site.notifications.size(), 4u);

  // The conversion fails before the setter is reached, which is why neither the value nor the
  // count of notifications moves.
  const Outcome refused =
      Call(MEMBER_ID_ERROR_SHOW_ENABLED, InvokeKind::PropertyPut, {Variant::Text(u"maybe")});
  EXPECT_EQ(refused.status.code(), StatusCode::TypeMismatch);
  EXPECT_EQ(Get(u"ErrorShowEnabled"), Variant::Boolean(true));  // unchanged
  EXPECT_EQ(site.notifications.size(), 4u);                     // and not notified

  // A caption of spaces only is accepted, but the setter stores the blank-caption text in its
  // place.
  ASSERT_TRUE(Call(MEMBER_ID_ERROR_WINDOW_CAPTION, InvokeKind::PropertyPut, {Variant::Text(u"   ")})
                  .status.ok());
  EXPECT_EQ(Get(u"ErrorWindowCaption"), Variant::Text(std::u16string{BLANK_ERROR_CAPTION}));
  ASSERT_TRUE(
      Call(MEMBER_ID_ERROR_WINDOW_CAPTION, InvokeKind::PropertyPut, {Variant::Boolean(false)})
          .status.ok());
  // A boolean becomes its word, not -1 or 0.
  EXPECT_EQ(Get(u"ErrorWindowCaption"), Variant::Text(u"False"));
  EXPECT_EQ(site.notifications.back(), u"ErrorWindowCaption");
}

TEST_F(DispatchTest, ShowAboutGoesThroughTheSite) {
  const Outcome shown = CallByName(u"showabout", InvokeKind::Method);
  ASSERT_TRUE(shown.status.ok());
  EXPECT_EQ(shown.result, Variant{});
  ASSERT_EQ(site.boxes.size(), 1u);
  EXPECT_EQ(site.boxes[0].caption, ABOUT_CAPTION);
  EXPECT_EQ(site.boxes[0].text, AboutText());
}

TEST_F(DispatchTest, ReadOnlyPropertiesRefuseAPut) {
  // Gives the properties values other than their initial ones, so that a put which got through
  // could be seen.
  std::u16string exp = u"k=3";
  ASSERT_TRUE(Evaluate(exp).status.ok());
  for (const MemberId id : {MEMBER_ID_NUMERICAL_RESULT, MEMBER_ID_VARS_LIST,
                            MEMBER_ID_ERROR_CAPTURED, MEMBER_ID_ERROR_NUMBER}) {
    const Outcome refused = Call(id, InvokeKind::PropertyPut, {Variant::Int16(1)});
    // The id is known and only the put is refused, so the code differs from the MemberNotFound of
    // an id that does not answer to the kind asked for.
    EXPECT_EQ(refused.status.code(), StatusCode::ReadOnlyProperty) << std::hex << id;
    EXPECT_EQ(refused.result, Variant{});
  }
  EXPECT_EQ(Get(u"NumericalResult"), Variant::Double(3));
  EXPECT_EQ(Get(u"VarsList"), Variant::Text(u"k\t=\t3\r\n"));
  EXPECT_EQ(Get(u"ErrorNumber"), Variant::Int16(-1));
  EXPECT_TRUE(site.notifications.empty());
}

// A member is found by id and kind together. An id that exists is still not found when it is
// called as the wrong kind.
TEST_F(DispatchTest, MembersAnswerOnlyToTheirOwnKind) {
  struct Wrong {
    MemberId id;
    InvokeKind kind;
  };
  for (const Wrong& wrong :
       {Wrong{MEMBER_ID_ERROR_NUMBER, InvokeKind::Method},
        Wrong{MEMBER_ID_CLEAR_VAR_LIST, InvokeKind::PropertyGet},
        Wrong{MEMBER_ID_SHOW_ABOUT, InvokeKind::PropertyPut},
        Wrong{0x60030033, InvokeKind::Method},  // the gap between the method ids
        Wrong{0, InvokeKind::PropertyGet}, Wrong{-1, InvokeKind::Method}}) {
    const Outcome refused = Call(wrong.id, wrong.kind);
    EXPECT_EQ(refused.status.code(), StatusCode::MemberNotFound) << std::hex << wrong.id;
    EXPECT_EQ(refused.result, Variant{});
  }
  // The put on ShowAbout must not have opened the box.
  EXPECT_TRUE(site.boxes.empty());
}

TEST_F(DispatchTest, ArgumentCountsMustMatch) {
  struct Miscount {
    MemberId id;
    InvokeKind kind;
    std::size_t count;
  };
  for (const Miscount& m : {Miscount{MEMBER_ID_CLEAR_VAR_LIST, InvokeKind::Method, 1},
                            Miscount{MEMBER_ID_GET_VARIABLE_VALUE, InvokeKind::Method, 0},
                            Miscount{MEMBER_ID_GET_VARIABLE_VALUE, InvokeKind::Method, 2},
                            Miscount{MEMBER_ID_GET_EXPRESSION_VALUE, InvokeKind::Method, 0},
                            Miscount{MEMBER_ID_ERROR_NUMBER, InvokeKind::PropertyGet, 1},
                            Miscount{MEMBER_ID_ERROR_WINDOW_CAPTION, InvokeKind::PropertyPut, 0},
                            Miscount{MEMBER_ID_ERROR_SHOW_ENABLED, InvokeKind::PropertyPut, 2}}) {
    // The count constructor copies the same text into each place. With a count of 0 the list is
    // empty.
    const Outcome refused = Call(m.id, m.kind, std::vector<Argument>(m.count, Variant::Text(u"0")));
    EXPECT_EQ(refused.status.code(), StatusCode::WrongArgumentCount) << std::hex << m.id;
  }
  // Neither of the miscounted puts reached its setter.
  EXPECT_EQ(Get(u"ErrorWindowCaption"), Variant::Text(std::u16string{DEFAULT_ERROR_CAPTION}));
  EXPECT_TRUE(site.notifications.empty());
}

// Exp is written back, so it needs a text variable of the caller's. Unlike an in parameter it is
// not converted: a number by reference is refused and left as it was.
TEST_F(DispatchTest, ExpMustBeATextByReference) {
  const Outcome by_value =
      Call(MEMBER_ID_GET_EXPRESSION_VALUE, InvokeKind::Method, {Variant::Text(u"1+1")});
  EXPECT_EQ(by_value.status.code(), StatusCode::TypeMismatch);
  Variant number = Variant::Double(2);
  const Outcome not_text =
      Call(MEMBER_ID_GET_EXPRESSION_VALUE, InvokeKind::Method, {Argument::ByReference(number)});
  EXPECT_EQ(not_text.status.code(), StatusCode::TypeMismatch);
  EXPECT_EQ(number, Variant::Double(2));
  EXPECT_EQ(Get(u"VarsList"), Variant::Text(u""));  // nothing was evaluated
}

// Distinct names whose braced list outgrows the variable table's 32,767-character bound,
// in a text that itself stays within that bound.
std::u16string TooManyVariables() {
  constexpr int NAMES = 6700;  // 6,700 x 5 list characters > 32,767 > 6,700 x 4 text characters
  std::u16string exp;
  // Each name is two letters and a digit, counting in base 26: i = 700 gives "ya1,". The digit
  // changes every 676 names and reaches 9 at i = 6699, so the names stay distinct and the last
  // character stays a digit.
  for (int i = 0; i < NAMES; ++i) {
    exp += char16_t(u'a' + i % 26);
    exp += char16_t(u'a' + i / 26 % 26);
    exp += char16_t(u'0' + i / 676);
    exp += u',';
  }
  // The list ends in a comma, so a last expression is needed after it.
  return exp + u"1";
}

TEST_F(DispatchTest, AFailedEvaluationReturnsItsKindAndStillWritesExpBack) {
  std::u16string exp = TooManyVariables() + u" 'cut here";
  const Outcome failed = Evaluate(exp);
  EXPECT_EQ(failed.status.code(), StatusCode::Overflow);
  EXPECT_FALSE(failed.status.description().empty());
  // A failed call leaves an empty text, neither the word Error nor the stale value.
  EXPECT_EQ(failed.result, Variant::Text(u""));
  EXPECT_EQ(exp, TooManyVariables() + u" ");  // as the call left it: cut before the comment

  // The control stays usable.
  std::u16string next = u"2+2";
  EXPECT_EQ(Evaluate(next).result, Variant::Text(u"4"));
}

// The error box is shown from inside the evaluation, so a host that calls back while it is open
// meets a control that is still busy. Evaluating and clearing would change the state the outer
// call is using and are refused.
TEST_F(DispatchTest, AReentrantCallFromTheErrorBoxFailsAsInvalidArgument) {
  std::vector<Outcome> inner;
  // The site runs this while its box is open, so these calls are nested in the outer Evaluate.
  site.while_box_open = [&] {
    std::u16string nested = u"1+1";
    inner.push_back(Evaluate(nested));
    inner.push_back(Call(MEMBER_ID_CLEAR_VAR_LIST, InvokeKind::Method));
    inner.push_back(Call(MEMBER_ID_ERROR_NUMBER, InvokeKind::PropertyGet));  // getters work
  };
  std::u16string exp = u"1/0";
  const Outcome outer = Evaluate(exp);
  // The refused inner calls do not disturb the outer one, which ends as any division by zero does.
  ASSERT_TRUE(outer.status.ok());
  EXPECT_EQ(outer.result, Variant::Text(u"Error"));
  // Guards the indexing below in case the box was never opened.
  ASSERT_EQ(inner.size(), 3u);
  EXPECT_EQ(inner[0].status.code(), StatusCode::InvalidArgument);
  EXPECT_EQ(inner[0].result, Variant::Text(u""));
  EXPECT_EQ(inner[1].status.code(), StatusCode::InvalidArgument);
  EXPECT_TRUE(inner[2].status.ok());
}

// A null result pointer drops only the result: the evaluation still runs, as the 7 read from the
// control shows.
TEST_F(DispatchTest, TheResultMayBeDiscarded) {
  Variant exp = Variant::Text(u"q=7");
  std::vector<Argument> arguments{Argument::ByReference(exp)};
  ASSERT_TRUE(
      dispatch.Invoke(MEMBER_ID_GET_EXPRESSION_VALUE, InvokeKind::Method, arguments, nullptr).ok());
  EXPECT_EQ(control->NumericalResult(), 7);
  ASSERT_TRUE(dispatch.Invoke(MEMBER_ID_ERROR_NUMBER, InvokeKind::PropertyGet, {}, nullptr).ok());
}

}  // namespace
}  // namespace vandrelcalc::control
