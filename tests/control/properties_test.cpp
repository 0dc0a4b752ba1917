// The control's typed members: the two settings with their notifications, the ErrorNumber
// rule, the error box through the site, and failures that come back as statuses.
#include <gtest/gtest.h>

#include <string>

#include "test_host.hpp"

namespace vandrelcalc::control {
namespace {

using testing::HostFailure;
using testing::RecordingSite;

// Each test gets a fresh site and a control created on it, sets properties or evaluates text, and
// then checks two sides: what the control kept and what reached the site. The site's answers can
// be changed in the middle of a test, because the control calls it again for each notification and
// box. A failed evaluation is still a successful call: the result text is "Error" and the details
// are read from the error properties.
class PropertiesTest : public ::testing::Test {
 protected:
  // Taking exp by value gives the call a string of its own to work on. The result starts as
  // "stale", so a call that returned success without writing it would show up in the caller's
  // comparison.
  std::u16string Evaluate(std::u16string exp) {
    std::u16string result = u"stale";
    EXPECT_TRUE(control->GetExpressionValue(exp, result).ok());
    return result;
  }

  // Declared before the control, since members are built in order and destroyed in reverse: the
  // site must exist for CreateNew and outlive the control that calls it.
  RecordingSite site;
  std::unique_ptr<VandrelCalc> control = VandrelCalc::CreateNew(site);
};

TEST_F(PropertiesTest, ANewInstanceShowsErrorsUnderTheDefaultCaption) {
  EXPECT_EQ(control->ErrorShowEnabled(), VARIANT_TRUE);
  EXPECT_EQ(control->ErrorWindowCaption(), DEFAULT_ERROR_CAPTION);
  // The control's default caption is the one the evaluator itself starts with.
  EXPECT_EQ(Evaluator{}.ErrorWindowCaption(), DEFAULT_ERROR_CAPTION);
  EXPECT_NE(BLANK_ERROR_CAPTION, DEFAULT_ERROR_CAPTION);
  // Putting the defaults in place during creation is not announced; only the setters notify.
  EXPECT_TRUE(site.notifications.empty());
}

TEST_F(PropertiesTest, ABlankControlHasNeitherSetting) {
  // Built directly instead of through CreateNew, which is what leaves both settings unset.
  VandrelCalc blank{site};
  EXPECT_EQ(blank.ErrorShowEnabled(), VARIANT_FALSE);
  EXPECT_EQ(blank.ErrorWindowCaption(), u"");
  std::u16string exp = u"1/0";
  std::u16string result;
  ASSERT_TRUE(blank.GetExpressionValue(exp, result).ok());
  EXPECT_TRUE(site.boxes.empty());  // errors are not shown until a setting says so
}

TEST_F(PropertiesTest, ErrorNumberIsMinusOneUnlessTheLastEvaluationFailed) {
  EXPECT_EQ(control->ErrorNumber(), -1);
  EXPECT_EQ(control->ErrorCaptured(), VARIANT_FALSE);

  // A lone LF survives the rewriting and starts no token: the scanner reports 3, the
  // entry then 2.
  EXPECT_EQ(Evaluate(u"\n1"), u"Error");
  EXPECT_EQ(control->ErrorCaptured(), VARIANT_TRUE);
  EXPECT_EQ(control->ErrorNumber(), 2);
  ASSERT_EQ(site.boxes.size(), 1u);
  // Four characters of label plus one digit make the five compared. The box carries the first
  // error, 3, while ErrorNumber holds the last, 2.
  EXPECT_EQ(site.boxes[0].text.substr(0, 5), u"错误号：3");

  // The same control is used again, to show that a clean evaluation removes the earlier failure
  // from both error properties.
  EXPECT_EQ(Evaluate(u"6*7"), u"42");
  EXPECT_EQ(control->NumericalResult(), 42);
  EXPECT_EQ(control->ErrorNumber(), -1);
  EXPECT_EQ(control->ErrorCaptured(), VARIANT_FALSE);
}

TEST_F(PropertiesTest, TheErrorBoxGoesThroughTheSiteWithTheCurrentCaption) {
  ASSERT_TRUE(control->SetErrorWindowCaption(u"Calc").ok());
  EXPECT_EQ(Evaluate(u"1/0+1/0"), u"Error");
  ASSERT_EQ(site.boxes.size(), 1u);  // only the first error of an evaluation
  EXPECT_EQ(site.boxes[0].caption, u"Calc");
  EXPECT_EQ(site.boxes[0].text,
            u"错误号：5\r\n错误信息：函数自变量参数(或运算符的操作数)无效或错误!");
  EXPECT_EQ(site.boxes[0].style, INFORMATION_BOX);

  ASSERT_TRUE(control->SetErrorShowEnabled(VARIANT_FALSE).ok());
  EXPECT_EQ(Evaluate(u"1/0"), u"Error");
  // Still the one box from the first evaluation.
  EXPECT_EQ(site.boxes.size(), 1u);
  EXPECT_EQ(control->ErrorNumber(), 5);  // recorded all the same
}

TEST_F(PropertiesTest, AnErrorBoxThatFailsStopsNothing) {
  // The site records the box before it returns this failure, so the count below is 1 even though
  // the box was refused.
  site.box_status = HostFailure();
  EXPECT_EQ(Evaluate(u"a=1,1/0"), u"Error");
  EXPECT_EQ(site.boxes.size(), 1u);
  EXPECT_EQ(control->ErrorNumber(), 5);
  // The list runs from the left, so a was stored before 1/0 reported, and neither the error nor
  // the refused box undoes it.
  EXPECT_EQ(control->VarsList(), u"a\t=\t1\r\n");
}

TEST_F(PropertiesTest, TheHostMayRenameTheBoxWhileItIsOpen) {
  // The callback runs inside ShowMessageBox, before the site copies the caption it was passed as a
  // view. If that view pointed into the field being replaced here, the recorded caption would be
  // wrong. At 200 characters the new caption is too long for a string's inline buffer.
  site.while_box_open = [&] {
    ASSERT_TRUE(control->SetErrorWindowCaption(std::u16string(200, u'x')).ok());
  };
  EXPECT_EQ(Evaluate(u"1/0"), u"Error");
  ASSERT_EQ(site.boxes.size(), 1u);
  EXPECT_EQ(site.boxes[0].caption, DEFAULT_ERROR_CAPTION);
}

struct CaptionCase {
  std::u16string given;
  std::u16string stored;
};

TEST_F(PropertiesTest, ABlankCaptionBecomesTheBlankCaption) {
  const std::u16string blank{BLANK_ERROR_CAPTION};
  for (const CaptionCase& c :
       {CaptionCase{u"", blank}, CaptionCase{u"    ", blank}, CaptionCase{u" Calc ", u" Calc "},
        CaptionCase{u"\t", u"\t"},  // only spaces count as blank
        CaptionCase{u"\u3000", u"\u3000"},
        CaptionCase{std::u16string{DEFAULT_ERROR_CAPTION},
                    std::u16string{DEFAULT_ERROR_CAPTION}}}) {
    // Cleared on each pass, so the check below sees exactly one notification per set, also for the
    // second case, which stores the blank caption again.
    site.notifications.clear();
    ASSERT_TRUE(control->SetErrorWindowCaption(c.given).ok());
    EXPECT_EQ(control->ErrorWindowCaption(), c.stored) << Utf16ToUtf8(c.given);
    EXPECT_EQ(site.notifications, std::vector<std::u16string>{u"ErrorWindowCaption"});
  }
}

TEST_F(PropertiesTest, EverySetNotifiesAlsoWhenNothingChanges) {
  ASSERT_TRUE(control->SetErrorShowEnabled(VARIANT_TRUE).ok());
  ASSERT_TRUE(control->SetErrorShowEnabled(VARIANT_TRUE).ok());
  ASSERT_TRUE(control->SetErrorWindowCaption(u"x").ok());
  ASSERT_TRUE(control->SetErrorWindowCaption(u"x").ok());
  EXPECT_EQ(site.notifications,
            (std::vector<std::u16string>{u"ErrorShowEnabled", u"ErrorShowEnabled",
                                         u"ErrorWindowCaption", u"ErrorWindowCaption"}));
  // Any non-zero automation Boolean is true; it reads back as -1.
  ASSERT_TRUE(control->SetErrorShowEnabled(1).ok());
  EXPECT_EQ(control->ErrorShowEnabled(), VARIANT_TRUE);
}

TEST_F(PropertiesTest, AFailedNotificationIsReturnedAfterTheFieldHasChanged) {
  // The refusal stays in force for both setters below. Neither rolls its field back, so a caller
  // that gets Failed must not assume the old value is still there.
  site.notify_status = HostFailure();
  const Status shown = control->SetErrorShowEnabled(VARIANT_FALSE);
  EXPECT_EQ(shown.code(), StatusCode::Failed);
  EXPECT_EQ(shown.description(), "the host refused");
  EXPECT_EQ(control->ErrorShowEnabled(), VARIANT_FALSE);

  // The blank rule applies before the notification, so the stored caption is the replacement and
  // not the empty text.
  EXPECT_EQ(control->SetErrorWindowCaption(u"").code(), StatusCode::Failed);
  EXPECT_EQ(control->ErrorWindowCaption(), BLANK_ERROR_CAPTION);
}

}  // namespace
}  // namespace vandrelcalc::control
