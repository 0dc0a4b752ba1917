// Text form of a number and the readings of number texts.
#include <gtest/gtest.h>

#include <cfloat>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "base/failure.hpp"
#include "base/number_text.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

// Pins the text that NumberText gives a double and the ways back from text, first on fixed rows
// and then against the standard library over random values. Texts are UTF-16, so they pass through
// Utf16ToUtf8 before they meet narrow literals. ReadNumber and ReadNumberText refuse by throwing
// ArithmeticFailure, while ShortNumberReading declines by returning false from Value. The random
// tests use fixed seeds, so a mismatch recurs on the next run.
TEST(NumberText, FollowsTheFifteenDigitGeneralForm) {
  // Plain digits serve decimal exponents from -4 to 14: 1e-4 stays 0.0001, while 1e15 becomes
  // 1E+15. 1234567890123456 has one digit too many, so its final 56 rounds to 6 in the last place
  // kept.
  const struct {
    double v;
    const char* text;
  } rows[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-2.0, "-2"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1e20, "1E+20"},
      {1.5e-7, "1.5E-07"},
      {1e-5, "1E-05"},
      {1e-4, "0.0001"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {3.14159265358979, "3.14159265358979"},
      {DBL_MAX, "1.79769313486232E+308"},
      {4.9e-324, "4.94065645841247E-324"},
      {1e100, "1E+100"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
      {std::nan(""), "NAN"},
  };
  for (const auto& row : rows) EXPECT_EQ(Utf16ToUtf8(NumberText(row.v)), row.text) << row.v;
}

TEST(ReadNumber, AcceptsDigitsWithAtMostOnePoint) {
  EXPECT_EQ(ReadNumber(u"42"), 42.0);
  EXPECT_EQ(ReadNumber(u".5"), 0.5);
  EXPECT_EQ(ReadNumber(u"5."), 5.0);
  EXPECT_EQ(ReadNumber(u"007"), 7.0);
  // The value is 1e-401, below the smallest subnormal; too small reads as zero, whereas too large
  // is a failure.
  EXPECT_EQ(ReadNumber(u"0." + std::u16string(400, u'0') + u"1"), 0.0);     // underflow
  EXPECT_EQ(ReadNumber(u"0." + std::u16string(320, u'0') + u"5"), 5e-321);  // subnormal
}

TEST(ReadNumber, RefusesOtherFormsAndOverflows) {
  for (const char16_t* bad : {u"1.2.3", u"2sin", u".", u"1e5", u"1 ", u"", u"0x10"}) {
    try {
      ReadNumber(bad);
      ADD_FAILURE() << Utf16ToUtf8(bad);
    } catch (const ArithmeticFailure& failure) {
      EXPECT_FALSE(failure.overflow) << Utf16ToUtf8(bad);
    }
  }
  try {
    // About 1e400, past the double range: well formed, so the overflow flag must tell it from the
    // malformed texts above.
    ReadNumber(std::u16string(400, u'9'));
    ADD_FAILURE();
  } catch (const ArithmeticFailure& failure) {
    EXPECT_TRUE(failure.overflow);
  }
}

// The scanner's quick reading gives the nearest double where it answers, and answers for
// the short tokens it is there for.
TEST(ShortNumberReading, AgreesWithFromCharsWhereItAnswers) {
  const auto reading_of = [](const std::string& text) {
    ShortNumberReading reading;
    for (const char c : text) reading.Add(static_cast<char16_t>(c));
    return reading;
  };
  const auto nearest = [](const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  // Leading zeros count towards the length limit: two rows both mean 123, yet the one with more
  // zeros is declined.
  const struct {
    const char* text;
    bool answers;
  } rows[] = {
      {"0", true},
      {"7.", true},
      {".5", true},
      {"12.5", true},
      {"0.1", true},
      {"999999999999999", true},
      {"1000000000000000", false},         // 15 and 16 significant digits
      {"0.000000000000000000001", false},  // 22 digits: may overflow
      {"0.00000000000000001", true},       // 19 digits, 17 decimals
      {"1.00000000000000000", false},      // 18 digits, 16 significant
      {"000000000000000000123", false},
      {"0000000000000000123", true},
      {"1.2.3", false},
      {".", false},
      {"..5", false},
      {"", false},
  };
  for (const auto& row : rows) {
    double value = 0;
    EXPECT_EQ(reading_of(row.text).Value(value), row.answers) << row.text;
    if (row.answers) {
      EXPECT_EQ(value, nearest(row.text)) << row.text;
    }
  }

  std::mt19937_64 random(20260114);
  int answered = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text(static_cast<std::size_t>(random() % 24 + 1), '0');
    for (char& c : text) c = static_cast<char>('0' + random() % 10);
    // Three texts in four get a point, which may land at either end.
    if (random() % 4 != 0) text.insert(random() % (text.size() + 1), 1, '.');
    if (random() % 3 == 0) text.insert(0, random() % 8, '0');  // leading zeros
    double value = 0;
    // Declining is allowed for any text here; only a wrong answer fails.
    if (!reading_of(text).Value(value)) continue;
    ++answered;
    ASSERT_EQ(value, nearest(text)) << text;
  }
  // Without this floor, a reading that declined nearly everything would pass the loop above.
  EXPECT_GT(answered, 50000);
}

TEST(ReadNumberText, ReadsTheTextFormBack) {
  EXPECT_EQ(ReadNumberText(u"-1.5E-07"), -1.5e-7);
  EXPECT_EQ(ReadNumberText(u"1E+20"), 1e20);
  EXPECT_EQ(ReadNumberText(u"0.333333333333333"), 0.333333333333333);
  EXPECT_EQ(ReadNumberText(u"1E-400"), 0.0);
  // INF and NAN are texts NumberText writes, yet they do not read back; the exponent needs a
  // capital E and digits.
  for (const char16_t* bad : {u"INF", u"-INF", u"NAN", u"-", u"1E", u"+1", u"1e5"}) {
    EXPECT_THROW(ReadNumberText(bad), ArithmeticFailure) << Utf16ToUtf8(bad);
  }
  EXPECT_THROW(ReadNumberText(u"1E+400"), ArithmeticFailure);
}

TEST(RoundTo15Digits, IsTheValueOfTheTextForm) {
  // 0.1 + 0.2 is 0.30000000000000004, whose text is 0.3, so the rounded value is the double
  // nearest 0.3.
  for (const double v : {1.0 / 3, 2.0 / 3, 0.1 + 0.2, 1e-300 / 3, 123.456, -7.0, 1e300 / 7}) {
    EXPECT_EQ(RoundTo15Digits(v), ReadNumberText(NumberText(v))) << v;
  }
  // Negative zero is written "0" and so loses its sign; == cannot see that, hence signbit.
  EXPECT_FALSE(std::signbit(RoundTo15Digits(-0.0)));
  EXPECT_THROW(RoundTo15Digits(INFINITY), ArithmeticFailure);
  EXPECT_THROW(RoundTo15Digits(std::nan("")), ArithmeticFailure);
}

}  // namespace
}  // namespace vandrelcalc

namespace vandrelcalc {
namespace {

// The text form's fast paths (whole numbers, the 15 digits of one 128-bit product) must
// agree with C's "%.15G" everywhere; random bit patterns reach every exponent.
TEST(NumberText, AgreesWithPrintfOverRandomDoubles) {
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> moderate(-1000, 1000);
  int mismatches = 0;
  const auto check = [&](double v) {
    if (!std::isfinite(v)) return;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15G", v);
    const std::string text = Utf16ToUtf8(NumberText(v));
    // printf keeps the sign of negative zero, so zero is compared with "0" instead. The counter
    // moves only on a mismatch, and the first five are reported.
    if (text != (v == 0 ? std::string("0") : std::string(expected)) && ++mismatches <= 5) {
      ADD_FAILURE() << std::hexfloat << v << ": " << text << " instead of " << expected;
    }
    // Nearer DBL_MAX, 15 digits can round up to 1.79769313486232E+308, which lies beyond the
    // double range and has no finite value to compare.
    if (std::fabs(v) < 1.7976931348623e308) {
      const double back = std::strtod(expected, nullptr);
      if (RoundTo15Digits(v) != back && ++mismatches <= 5) {
        ADD_FAILURE() << std::hexfloat << v << " reads back wrongly";
      }
    }
  };
  for (int i = 0; i < 100000; ++i) {
    check(std::bit_cast<double>(random()));
    check(moderate(random));
    check(moderate(random) / 3);
    // Magnitudes up to 1e-6, which take the exponent form.
    check(moderate(random) * 1e-9);
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vandrelcalc
