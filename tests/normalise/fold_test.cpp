// Character folding: the 98 pairs exactly, one for one, and nothing else.
#include <gtest/gtest.h>

#include <set>

#include "normalise/fold.hpp"
#include "rewrite_harness.hpp"

namespace vandrelcalc::testing {
namespace {

// The folding as a sequence of whole-text replacements, one per pair.
std::u16string FoldByReplacing(std::u16string text) {
  // Goes pair by pair over the whole text, so a character already replaced meets the later pairs
  // again; that is harmless only because no narrow character is also a wide one.
  for (std::size_t i = 0; i < WIDE_CHARACTERS.size(); ++i) {
    for (char16_t& c : text) {
      if (c == WIDE_CHARACTERS[i]) c = NARROW_CHARACTERS[i];
    }
  }
  return text;
}

TEST(FoldCharacters, EveryCodeUnitFoldsAsTheReplacementsDo) {
  // Index and code unit value are the same number here. The counters are wider than char16_t,
  // which would wrap after 0xFFFF and keep the loop from ending.
  std::u16string all(0x10000, u'\0');
  for (std::size_t c = 0; c < all.size(); ++c) all[c] = static_cast<char16_t>(c);
  std::u16string folded = all;
  FoldCharacters(folded);
  EXPECT_EQ(folded, FoldByReplacing(all));

  // Both foldings could agree and still leave a pair that maps to itself; counting the changed
  // units rules that out.
  std::size_t changed = 0;
  for (std::size_t c = 0; c < all.size(); ++c) changed += folded[c] != all[c] ? 1 : 0;
  EXPECT_EQ(changed, 98U);
}

TEST(FoldCharacters, PairsAreDistinctWideCharactersAndAsciiNarrowOnes) {
  const std::set<char16_t> wide(WIDE_CHARACTERS.begin(), WIDE_CHARACTERS.end());
  EXPECT_EQ(wide.size(), 98U);
  // The two ranges do not overlap, so folding twice equals folding once and the order of the pairs
  // is irrelevant.
  for (const char16_t c : WIDE_CHARACTERS) EXPECT_GT(c, 0x7F);
  for (const char16_t c : NARROW_CHARACTERS) EXPECT_LE(c, 0x7F);
}

struct FoldCase {
  std::u16string_view text;
  std::u16string_view folded;
};

class FoldExamples : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldExamples, FoldsToAscii) {
  // FoldCharacters works in place, so it gets a copy that the test owns; the parameter is only a
  // view.
  std::u16string text{GetParam().text};
  FoldCharacters(text);
  EXPECT_EQ(Visible(text), Visible(GetParam().folded));
  EXPECT_EQ(text.size(), GetParam().text.size());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FoldExamples,
    ::testing::Values(FoldCase{u"sin(x)+1", u"sin(x)+1"},
                      FoldCase{u"ＳＩＮ（３０）＋１", u"SIN(30)+1"},  // capitals stay capitals
                      FoldCase{u"１。５＊２", u"1.5*2"},              // ideographic full stop
                      FoldCase{u"１．５", u"1.5"},
                      FoldCase{u"１＋\u3000２", u"1+ 2"},  // ideographic space
                      FoldCase{u"1+2‘note", u"1+2'note"}, FoldCase{u"’＇", u"''"},
                      FoldCase{u"“x”", u"\"x\""},
                      FoldCase{u"～！＠＃＄％＾＆＊（）＿＋｜－＝＼＜＞？，／：；｛｝［］",
                               u"~!@#$%^&*()_+|-=\\<>?,/:;{}[]"},
                      // Full-width characters outside the table stay.
                      FoldCase{u"＂｀￥、", u"＂｀￥、"}));

}  // namespace
}  // namespace vandrelcalc::testing
