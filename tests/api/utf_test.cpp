// UTF-8 <-> UTF-16 conversion: the checking conversion into a caller's buffer agrees with
// FindInvalidUtf8 and with the allocating forms, wherever the bytes stand in the text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

struct Malformed {
  const char* what;
  std::string bytes;   // placed after an ASCII lead-in of every length up to 17
  std::size_t offset;  // of the first malformed sequence within bytes
};

TEST(Utf, MalformedSequencesAreFoundAtTheirOffsetWhereverTheyStand) {
  const Malformed cases[] = {
      {"a lone continuation byte", "\x80", 0},
      {"a cut two-byte sequence", "\xc3", 0},
      {"a cut three-byte sequence", "\xe2\x82", 0},
      {"an overlong slash", "\xc0\xaf", 0},
      {"an overlong three-byte form", "\xe0\x80\xaf", 0},
      {"a surrogate", "\xed\xa0\x80", 0},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", 0},
      {"a byte no sequence starts with", "\xff", 0},
      {"after valid sequences",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
       "x\x80",
       10},
      {"a lead byte before ASCII", "\xe2(1)", 0},
  };
  std::u16string out = u"left from before";
  for (const Malformed& c : cases) {
    for (std::size_t lead = 0; lead <= 17; ++lead) {
      const std::string text = std::string(lead, '1') + c.bytes + "+2";
      const std::optional<std::size_t> expected = lead + c.offset;
      EXPECT_EQ(FindInvalidUtf8(text), expected) << c.what << ", lead " << lead;
      EXPECT_EQ(Utf8ToUtf16(text, out), expected) << c.what << ", lead " << lead;
      try {
        Utf8ToUtf16(text);
        ADD_FAILURE() << c.what << ": converted";
      } catch (const CallFailed& failure) {
        EXPECT_EQ(failure.what(), "invalid UTF-8 at byte offset " + std::to_string(*expected));
      }
    }
  }
}

TEST(Utf, ConversionIntoABufferReplacesWhatItHeld) {
  // Every length of ASCII run, with one- to four-byte sequences inside and at the ends.
  const std::string pieces[] = {"", "x", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  const std::u16string units[] = {u"", u"x", u"\u00e9", u"\u20ac", u"\U0001F600"};
  std::u16string out16(40, u'#');
  std::string out8(40, '#');
  for (std::size_t first = 0; first < std::size(pieces); ++first) {
    for (std::size_t last = 0; last < std::size(pieces); ++last) {
      for (std::size_t run = 0; run <= 19; ++run) {
        const std::string ascii(run, 'a');
        const std::string text = pieces[first] + ascii + pieces[last] + ascii;
        const std::u16string wide =
            units[first] + std::u16string(run, u'a') + units[last] + std::u16string(run, u'a');
        ASSERT_EQ(Utf8ToUtf16(text, out16), std::nullopt) << text;
        EXPECT_EQ(out16, wide) << text;
        Utf16ToUtf8(wide, out8);
        EXPECT_EQ(out8, text);
      }
    }
  }
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
  std::string out = "left from before";
  Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}, out);
  EXPECT_EQ(out,
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDBFF)}), "\xef\xbf\xbd");
}

// Each position of a text, counted as the UTF-8 text that Utf16ToUtf8 writes and as the
// code points of a Python str; every prefix's own conversion is the measure.
TEST(Utf, PositionsCountAsTheConvertedTextDoes) {
  const std::u16string texts[] = {
      u"a=1",
      u"\u00e9\u4e2d+\U0001F600x",                         // two, three and four bytes
      std::u16string{u'1', u'+', char16_t{0xD800}, u'2'},  // an unpaired high surrogate
      std::u16string{char16_t{0xDC00}, u'y'},              // an unpaired low one
  };
  for (const std::u16string& text : texts) {
    for (std::size_t units = 0; units <= text.size() + 1; ++units) {
      std::size_t whole = units < text.size() ? units : text.size();
      // Inside a pair: the pair counts whole at its first unit.
      if (whole > 0 && whole < text.size() && text[whole - 1] >= 0xD800 &&
          text[whole - 1] <= 0xDBFF && text[whole] >= 0xDC00 && text[whole] <= 0xDFFF) {
        ++whole;
      }
      const std::string prefix = Utf16ToUtf8(std::u16string_view{text}.substr(0, whole));
      EXPECT_EQ(Utf8Offset(text, units), prefix.size()) << units;
      std::size_t code_points = 0;
      for (const char byte : prefix)
        code_points += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
      EXPECT_EQ(CodePointOffset(text, units), code_points) << units;
    }
  }
}

}  // namespace
}  // namespace vandrelcalc
