// Variable table: slots, lookups, the listing snapshot and the name-list bound.
#include <gtest/gtest.h>

#include <string>

#include "base/limits.hpp"
#include "base/failure.hpp"
#include "base/lexicon.hpp"
#include "base/number_text.hpp"
#include "evaluation/variables.hpp"
#include "support/test_support.hpp"

namespace vandrelcalc {
namespace {

TEST(Variables, SlotsFollowTheOrderOfCreation) {
  VariableTable table;
  EXPECT_FALSE(table.HasSlots());
  table.Add(u"rate");
  table.Add(u"x");
  EXPECT_EQ(table.NameList(), u"{rate}{x}");
  EXPECT_EQ(table.Index(u"x"), 2);
  EXPECT_EQ(table.Index(u"rate"), 1);
  table.Add(u" Rate2 ");  // stored trimmed, in lower case
  EXPECT_TRUE(table.Exists(u"RATE2"));
  EXPECT_EQ(table.NameAt(3), u"rate2");
  table.Clear();
  EXPECT_FALSE(table.Exists(u"x"));
  EXPECT_EQ(table.Add(u"y"), 1);  // slot 1 again after a clear
  // One-character names, found without the hash index, the same way.
  EXPECT_EQ(table.Add(u" X "), 2);
  EXPECT_EQ(table.Find(u"x"), 2);
  EXPECT_EQ(table.Find(u"X"), 0);  // Find takes names as stored: lower case
  EXPECT_EQ(table.Find(u"z"), 0);
  table.Clear();
  EXPECT_EQ(table.Find(u"x"), 0);
}

TEST(Variables, GetVariableValueIsThePlainTextForm) {
  Evaluator calc;
  EXPECT_EQ(calc.Evaluate("t=1/100000000000000000000"), "0");  // rendered as 0...
  EXPECT_EQ(calc.GetVariableValue("t"), "1E-20");              // ...but stored as it is
  EXPECT_EQ(calc.GetVariableValue("  t "), "1E-20");
  EXPECT_EQ(calc.GetVariableValue("T"), "1E-20");  // names ignore case, as the language does
  EXPECT_EQ(calc.GetVariableValue("never"), "");
  EXPECT_EQ(calc.VarsListUtf8(), "t\t=\t1E-20\r\n");
}

TEST(Variables, ListingIsTheSnapshotOfTheLastEvaluation) {
  Evaluator calc;
  EXPECT_EQ(calc.VarsListUtf8(), "");
  calc.Evaluate("a=1.5,b=0-2");
  EXPECT_EQ(calc.VarsListUtf8(), "a\t=\t1.5\r\nb\t=\t-2\r\n");
  calc.Evaluate("a=3,c=4");
  EXPECT_EQ(calc.VarsListUtf8(), "a\t=\t3\r\nb\t=\t-2\r\nc\t=\t4\r\n");
}

// Stores after the snapshot, several to one slot and across snapshots that nobody read:
// the listing keeps each slot's value at the last snapshot, not at a later store.
TEST(Variables, ListingIgnoresStoresAfterItsSnapshot) {
  Evaluator calc;
  calc.Evaluate("a=1,b=2");
  calc.SetVariable("a", 5);
  calc.SetVariable("a", 6);
  calc.SetVariable("b", 7);
  EXPECT_EQ(calc.VarsListUtf8(), "a\t=\t1\r\nb\t=\t2\r\n");
  calc.Evaluate("a+b");  // a new snapshot, never read before the stores below
  calc.SetVariable("b", 8);
  calc.Evaluate("c=a");
  calc.SetVariable("a", 9);
  calc.SetVariable("a", 10);
  calc.SetVariable("c", 11);
  EXPECT_EQ(calc.VarsListUtf8(), "a\t=\t6\r\nb\t=\t8\r\nc\t=\t6\r\n");
}

// Names long enough to reach the 32,767-character bound of the braced name list quickly.
std::u16string LongName(int i) { return u"v" + std::u16string(1000, u'a') + NumberText(i); }

TEST(Variables, TheNameListBoundFailsBeforeAnythingChanges) {
  VariableTable table;
  int created = 0;
  try {
    for (;; ++created) table.Add(LongName(created));
  } catch (const ArithmeticFailure& failure) {
    EXPECT_TRUE(failure.overflow);
  }
  EXPECT_LE(table.NameListLength(), MAX_TEXT_LENGTH);
  EXPECT_EQ(table.Count(), created);  // no half-created variable
  EXPECT_FALSE(table.Exists(LongName(created)));
  table.Add(u"z");  // a short one still fits
  EXPECT_EQ(table.Index(u"z"), created + 1);
}

TEST(Variables, ReachingTheBoundOutsideAnOperandIsAFailedCall) {
  // Each text stays within the rewriting's bound; the name list fills across evaluations.
  Evaluator second;
  std::u16string first_names = u"keep=1";
  for (int i = 0; i < 20; ++i) first_names += u"," + LongName(i) + u"=1";
  second.GetExpressionValue(first_names);
  const std::string listing = second.VarsListUtf8();
  std::u16string assignment = u"keep=2";
  for (int i = 20; i < 33; ++i) assignment += u"," + LongName(i) + u"=1";
  try {
    second.GetExpressionValue(assignment);
    ADD_FAILURE() << "expected a failed call";
  } catch (const CallFailed& failure) {
    EXPECT_TRUE(failure.is_overflow());
  }
  EXPECT_EQ(second.VarsListUtf8(), listing);  // not rebuilt by the failed call
  EXPECT_EQ(second.GetVariableValue("keep"), "2");
  EXPECT_EQ(second.Evaluate("keep+1"), "3");  // the instance stays usable
}

}  // namespace
}  // namespace vandrelcalc
