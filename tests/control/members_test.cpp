// The member table of the automation interface, name lookup, and the identity constants,
// all configured from the identity list, checked against the published interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/identity.hpp"
#include "control/members.hpp"
#include "test_host.hpp"

namespace vandrelcalc::control {
namespace {

// There is no slot field: the position in the list stands for it.
struct ExpectedMember {
  std::u16string_view name;
  InvokeKind kind;
  MemberId id;
  std::vector<ParameterInfo> parameters;
  ValueType result;
};

// The interface as published, slot by slot.
const std::vector<ExpectedMember>& PublishedInterface() {
  using K = InvokeKind;
  using T = ValueType;
  constexpr auto In = ParameterDirection::In;
  // Static, so the list is built once and the returned reference stays valid. A property that can
  // be read and written has two entries with the same id, which is why an id alone does not pick
  // out a member. Exp is the only parameter that is passed in and out.
  static const std::vector<ExpectedMember> members{
      {u"ClearVarList", K::Method, 0x60030031, {}, T::None},
      {u"GetVariableValue", K::Method, 0x60030032, {{u"varName", T::Text, In}}, T::Text},
      {u"GetExpressionValue",
       K::Method,
       0x60030034,
       {{u"Exp", T::Text, ParameterDirection::InOut}},
       T::Text},
      {u"ShowAbout", K::Method, 0x60030035, {}, T::None},
      {u"ErrorShowEnabled", K::PropertyGet, 0x68030005, {}, T::Boolean},
      {u"ErrorShowEnabled", K::PropertyPut, 0x68030005, {{u"NewVal", T::Boolean, In}}, T::None},
      {u"NumericalResult", K::PropertyGet, 0x68030004, {}, T::Double},
      {u"VarsList", K::PropertyGet, 0x68030003, {}, T::Text},
      {u"ErrorCaptured", K::PropertyGet, 0x68030002, {}, T::Boolean},
      {u"ErrorNumber", K::PropertyGet, 0x68030001, {}, T::Int16},
      {u"ErrorWindowCaption", K::PropertyGet, 0x68030000, {}, T::Text},
      {u"ErrorWindowCaption", K::PropertyPut, 0x68030000, {{u"NewVal", T::Text, In}}, T::None},
  };
  return members;
}

// The expected values are written out as literals, so a change in the configured table cannot
// change them along with it.
TEST(MemberTableTest, MatchesThePublishedInterfaceSlotBySlot) {
  const auto& expected = PublishedInterface();
  // Must stop the test, since both lists are indexed together below.
  ASSERT_EQ(CONTROL_MEMBERS.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const MemberInfo& actual = CONTROL_MEMBERS[i];
    SCOPED_TRACE(Utf16ToUtf8(expected[i].name));
    // Slots count from 1, so the entry at index 0 has slot 1.
    EXPECT_EQ(actual.slot, static_cast<int>(i + 1));
    EXPECT_EQ(actual.name, expected[i].name);
    EXPECT_EQ(actual.kind, expected[i].kind);
    EXPECT_EQ(actual.id, expected[i].id);
    EXPECT_EQ(actual.result, expected[i].result);
    ASSERT_EQ(actual.parameters.size(), expected[i].parameters.size());
    for (std::size_t p = 0; p < actual.parameters.size(); ++p) {
      EXPECT_EQ(actual.parameters[p].name, expected[i].parameters[p].name);
      EXPECT_EQ(actual.parameters[p].type, expected[i].parameters[p].type);
      EXPECT_EQ(actual.parameters[p].direction, expected[i].parameters[p].direction);
    }
    // Compares addresses, not contents: the lookup must return this very entry. It would fail for
    // the second of two entries that shared both id and kind.
    EXPECT_EQ(FindMember(actual.id, actual.kind), &actual);
  }
}

TEST(MemberTableTest, LooksNamesUpIgnoringCase) {
  for (const MemberInfo& member : CONTROL_MEMBERS) {
    std::u16string lower{member.name};
    std::u16string upper{member.name};
    // Only A to Z and a to z are changed, by their fixed distance of 32, so the test does not
    // depend on a locale.
    for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    // A name listed for both get and put has one id, so it does not matter which of the two
    // entries the lookup finds.
    EXPECT_EQ(FindMemberId(member.name), member.id);
    EXPECT_EQ(FindMemberId(lower), member.id);
    EXPECT_EQ(FindMemberId(upper), member.id);
  }
  // Near misses: part of a name, a name with a space or letter added, parameter names, and
  // full-width letters, which do not count as another case of the ASCII ones.
  for (std::u16string_view unknown : {u"", u"Exp", u"GetExpression", u"GetExpressionValue ",
                                      u"ErrorNumbers", u"NewVal", u"ＣｌｅａｒＶａｒＬｉｓｔ"}) {
    EXPECT_FALSE(FindMemberId(unknown).has_value()) << Utf16ToUtf8(unknown);
  }
}

TEST(MemberTableTest, OnlyTheTwoSettingsAcceptAPut) {
  std::vector<std::u16string_view> writable;
  for (const MemberInfo& member : CONTROL_MEMBERS) {
    if (member.kind == InvokeKind::PropertyPut) {
      writable.push_back(member.name);
      // Each setting that can be written can also be read under the same id.
      EXPECT_NE(FindMember(member.id, InvokeKind::PropertyGet), nullptr);
    }
  }
  EXPECT_EQ(writable,
            (std::vector<std::u16string_view>{u"ErrorShowEnabled", u"ErrorWindowCaption"}));
}

// The constants configured from the identity list, against the registration a host sees.
TEST(IdentityTest, CarriesThePublishedRegistration) {
  // Hosts find the control by these values, so they are spelt out here and a change in the
  // identity list shows up as a failure.
  EXPECT_EQ(CLASS_NAME, u"VandrelCalc");
  EXPECT_EQ(PROG_ID, u"VandrelCalcLib.VandrelCalc");
  EXPECT_EQ(TYPE_LIBRARY_MAJOR_VERSION, 1);
  EXPECT_EQ(TYPE_LIBRARY_MINOR_VERSION, 0);
  EXPECT_EQ(TOOLBOX_BITMAP_RESOURCE_ID, 30000);
  EXPECT_EQ(MISC_STATUS, 0x00020591u);
}

}  // namespace
}  // namespace vandrelcalc::control
