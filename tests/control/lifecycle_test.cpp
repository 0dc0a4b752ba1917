// The host's lifecycle calls: new instance, load, save, resize, and the about box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_host.hpp"

namespace vandrelcalc::control {
namespace {

using testing::HostFailure;
using testing::RecordingSite;
using testing::ScriptedStore;

// The keys under which the two settings are stored. Loading and saving both take SHOW first and
// CAPTION second, and the tests below check that order.
const std::u16string SHOW{ERROR_SHOW_ENABLED_NAME};
const std::u16string CAPTION{ERROR_WINDOW_CAPTION_NAME};

// Built directly instead of through CreateNew, so that InitProperties is the only source of the
// settings checked here.
TEST(InitPropertiesTest, GivesTheNewInstanceSettingsWithoutNotifying) {
  RecordingSite site;
  VandrelCalc control{site};
  control.InitProperties();
  EXPECT_EQ(control.ErrorShowEnabled(), VARIANT_TRUE);
  EXPECT_EQ(control.ErrorWindowCaption(), DEFAULT_ERROR_CAPTION);
  EXPECT_TRUE(site.notifications.empty());
}

// A loaded control does not start from the defaults of a new instance: what the store lacks is
// false or empty. Both keys are asked for even though neither is there.
TEST(ReadPropertiesTest, AnEmptyStoreLoadsFalseAndAnEmptyCaption) {
  RecordingSite site;
  ScriptedStore store;
  const auto control = VandrelCalc::Load(site, store);
  EXPECT_EQ(control->ErrorShowEnabled(), VARIANT_FALSE);
  EXPECT_EQ(control->ErrorWindowCaption(), u"");
  EXPECT_EQ(store.reads, (std::vector<std::u16string>{SHOW, CAPTION}));
  EXPECT_TRUE(site.notifications.empty());
}

// What the store holds and the settings a control loaded from it must have. A key left out of
// stored is expected as false or an empty caption.
struct LoadCase {
  const char* label;
  InMemoryPropertyStore::Entries stored;
  VariantBool show;
  std::u16string caption;
  friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }
};

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

// Loading has no status to check. A value of another type is converted where it can be, and one
// that cannot be converted leaves the starting value.
TEST_P(LoadTest, TakesWhatConverts) {
  const LoadCase& c = GetParam();
  RecordingSite site;
  ScriptedStore store{c.stored};
  const auto control = VandrelCalc::Load(site, store);
  EXPECT_EQ(control->ErrorShowEnabled(), c.show) << c.label;
  EXPECT_EQ(control->ErrorWindowCaption(), c.caption) << c.label;
}

// Int16 1 loads as true and Double 2.5 as the caption "2.5", while the text "sometimes" is no
// boolean and leaves false. Keys are compared with their case, unlike member names in the dispatch
// lookup.
INSTANTIATE_TEST_SUITE_P(
    Stores, LoadTest,
    ::testing::Values(
        LoadCase{"as saved",
                 {{SHOW, Variant::Boolean(true)}, {CAPTION, Variant::Text(u"Calc")}},
                 VARIANT_TRUE,
                 u"Calc"},
        // Only the setter replaces a blank caption; a stored one loads as it is.
        LoadCase{"blank caption", {{CAPTION, Variant::Text(u"  ")}}, VARIANT_FALSE, u"  "},
        LoadCase{"only the caption", {{CAPTION, Variant::Text(u"x")}}, VARIANT_FALSE, u"x"},
        LoadCase{"integer and number",
                 {{SHOW, Variant::Int16(1)}, {CAPTION, Variant::Double(2.5)}},
                 VARIANT_TRUE,
                 u"2.5"},
        LoadCase{"texts",
                 {{SHOW, Variant::Text(u"true")}, {CAPTION, Variant::Boolean(false)}},
                 VARIANT_TRUE,
                 u"False"},
        LoadCase{"does not convert", {{SHOW, Variant::Text(u"sometimes")}}, VARIANT_FALSE, u""},
        LoadCase{
            "keys are exact", {{u"errorshowenabled", Variant::Boolean(true)}}, VARIANT_FALSE, u""}),
    testing::LabelName{});

// Loading is lenient: each setting is read on its own, so a failure costs only that setting. The
// store holds good values for both keys, so a false or empty setting can come only from the failed
// read.
TEST(ReadPropertiesTest, EachFailureIsIgnoredAndTheNextStepRuns) {
  RecordingSite site;
  const InMemoryPropertyStore::Entries saved{{SHOW, Variant::Boolean(true)},
                                             {CAPTION, Variant::Text(u"Calc")}};
  {
    ScriptedStore store{saved};
    store.read_failures[SHOW] = HostFailure();
    const auto control = VandrelCalc::Load(site, store);
    EXPECT_EQ(control->ErrorShowEnabled(), VARIANT_FALSE);
    EXPECT_EQ(control->ErrorWindowCaption(), u"Calc");
  }
  {
    ScriptedStore store{saved};
    store.throw_on_read = SHOW;  // even a store that throws
    const auto control = VandrelCalc::Load(site, store);
    EXPECT_EQ(control->ErrorShowEnabled(), VARIANT_FALSE);
    EXPECT_EQ(control->ErrorWindowCaption(), u"Calc");
  }
  {
    ScriptedStore store{saved};
    // The first setting was read before this failure and is kept.
    store.read_failures[CAPTION] = HostFailure();
    const auto control = VandrelCalc::Load(site, store);
    EXPECT_EQ(control->ErrorShowEnabled(), VARIANT_TRUE);
    EXPECT_EQ(control->ErrorWindowCaption(), u"");
  }
}

// Here the control already has settings, those of a new instance. A missing key leaves the default
// caption alone, where a control made by Load would have an empty one.
TEST(ReadPropertiesTest, AKeyThatIsMissingKeepsTheValueAlreadyThere) {
  RecordingSite site;
  const auto control = VandrelCalc::CreateNew(site);
  ScriptedStore store{{{SHOW, Variant::Boolean(false)}}};
  control->ReadProperties(store);
  EXPECT_EQ(control->ErrorShowEnabled(), VARIANT_FALSE);
  EXPECT_EQ(control->ErrorWindowCaption(), DEFAULT_ERROR_CAPTION);
}

// The defaults must be written too: a key left out would load as false or empty, not as the
// default.
TEST(WritePropertiesTest, WritesBothKeysEvenForANewInstance) {
  RecordingSite site;
  const auto control = VandrelCalc::CreateNew(site);
  ScriptedStore store;
  ASSERT_TRUE(control->WriteProperties(store).ok());
  EXPECT_EQ(store.writes, (std::vector<std::u16string>{SHOW, CAPTION}));
  // The settings are stored in their own types, a boolean and a text, not both as text.
  EXPECT_EQ(store.entries(), (InMemoryPropertyStore::Entries{
                                 {SHOW, Variant::Boolean(true)},
                                 {CAPTION, Variant::Text(std::u16string{DEFAULT_ERROR_CAPTION})}}));
}

TEST(WritePropertiesTest, ASavedInstanceLoadsAsItWas) {
  RecordingSite site;
  const auto original = VandrelCalc::CreateNew(site);
  ASSERT_TRUE(original->SetErrorShowEnabled(VARIANT_FALSE).ok());
  // The spaces at both ends must survive the setter, the save and the load: only a caption that is
  // all blank is replaced. The characters outside ASCII check that the text stays UTF-16
  // throughout.
  ASSERT_TRUE(original->SetErrorWindowCaption(u" 出错了 ").ok());
  ScriptedStore store;
  ASSERT_TRUE(original->WriteProperties(store).ok());
  // A second store built from the saved entries, so the loaded control can know only what was
  // written.
  ScriptedStore reloaded{store.entries()};
  const auto loaded = VandrelCalc::Load(site, reloaded);
  EXPECT_EQ(loaded->ErrorShowEnabled(), VARIANT_FALSE);
  EXPECT_EQ(loaded->ErrorWindowCaption(), u" 出错了 ");
}

// Saving is strict where loading is lenient: the host must hear that its data is incomplete, so
// the first failure ends the save and its status is passed on unchanged.
TEST(WritePropertiesTest, TheFirstFailedWriteIsReturnedAndEndsTheSave) {
  RecordingSite site;
  const auto control = VandrelCalc::CreateNew(site);
  {
    ScriptedStore store;
    store.write_failures[SHOW] = Status{StatusCode::OutOfMemory};
    EXPECT_EQ(control->WriteProperties(store).code(), StatusCode::OutOfMemory);
    // The failed attempt is recorded, but the caption is not tried after it.
    EXPECT_EQ(store.writes, std::vector<std::u16string>{SHOW});
    EXPECT_TRUE(store.entries().empty());
  }
  {
    ScriptedStore store;
    store.write_failures[CAPTION] = HostFailure();
    EXPECT_EQ(control->WriteProperties(store).code(), StatusCode::Failed);
    EXPECT_EQ(store.writes, (std::vector<std::u16string>{SHOW, CAPTION}));
    // The setting written before the failure stays in the store, as nothing is rolled back.
    EXPECT_EQ(store.entries().size(), 1u);
  }
}

TEST(ResizeTest, AlwaysEndsAt660Twips) {
  RecordingSite site;
  const auto control = VandrelCalc::CreateNew(site);
  // Larger, empty and one twip off: each size asked for is put back to the same square.
  for (const TwipsSize asked : {TwipsSize{4800, 1200}, TwipsSize{0, 0}, TwipsSize{660, 661}}) {
    site.extent = asked;
    ASSERT_TRUE(control->Resize().ok());
    EXPECT_EQ(site.extent, (TwipsSize{660, 660}));
  }
  site.extent_status = HostFailure();
  EXPECT_EQ(control->Resize().code(), StatusCode::Failed);
  // Three resizes that worked and one that failed, so each sets the extent exactly once and a
  // failure is not retried.
  EXPECT_EQ(site.extent_calls, 4);
}

// Splits at CR LF; a text ending in CR LF would give an empty last line.
std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(u"\r\n", start);
    // For the last line end is npos and the length is far too large, but substr cuts it at the end
    // of the text. "a\r\n\r\nb" gives "a", "" and "b", so blank lines are kept.
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::u16string_view::npos) return lines;
    start = end + 2;
  }
}

TEST(ShowAboutTest, ShowsProductVersionAndMakerInAModalBox) {
  RecordingSite site;
  const auto control = VandrelCalc::CreateNew(site);
  // Leaves a variable and an error behind, so the checks at the end have state that the about box
  // could have disturbed.
  std::u16string exp = u"x=2,1/0";
  std::u16string result;
  ASSERT_TRUE(control->GetExpressionValue(exp, result).ok());
  // The failed division has shown its own box. Without this, boxes[0] would be that one.
  site.boxes.clear();

  bool returned = false;
  // Runs while the box is open and must find the flag still false, which proves that ShowAbout
  // waits for the box before it returns.
  site.while_box_open = [&] { EXPECT_FALSE(returned); };
  ASSERT_TRUE(control->ShowAbout().ok());
  returned = true;

  ASSERT_EQ(site.boxes.size(), 1u);
  const testing::ShownBox& box = site.boxes[0];
  // The ideographic spaces at the end are part of the caption and must match exactly.
  EXPECT_EQ(box.caption, u"关于[岚舟表达式求值控件(VandrelCalc)]^_^  \u3000\u3000  \u3000\u3000 ");
  EXPECT_EQ(box.style, INFORMATION_BOX);
  const std::vector<std::u16string> lines = Lines(box.text);
  // Stops before the indexing below if the text has fewer lines.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], u"     岚舟表达式求值控件(VandrelCalcLib)  \u3000\u3000  \u3000\u3000 ");
  EXPECT_EQ(lines[1], u"                V3.4");
  EXPECT_EQ(lines[2], u"");
  EXPECT_EQ(lines[3], u"VandrelCalc — embeddable expression evaluator");
  EXPECT_EQ(lines[4], u"Copyright (c) 2026 the VandrelCalc developers");

  // The box changes nothing.
  EXPECT_EQ(control->ErrorNumber(), 5);
  EXPECT_EQ(control->ErrorCaptured(), VARIANT_TRUE);
  EXPECT_EQ(control->VarsList(), u"x\t=\t2\r\n");
  EXPECT_TRUE(site.notifications.empty());
}

// A box that could not be shown is reported to the caller, not swallowed.
TEST(ShowAboutTest, ReturnsTheFailureOfItsBox) {
  RecordingSite site;
  const auto control = VandrelCalc::CreateNew(site);
  site.box_status = HostFailure();
  EXPECT_EQ(control->ShowAbout().code(), StatusCode::Failed);
}

}  // namespace
}  // namespace vandrelcalc::control
