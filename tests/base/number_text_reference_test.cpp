// FormatNumber and RoundTo15Digits against their reference over millions of doubles.
//
// The reference text of v is std::to_chars(v, std::chars_format::general, 15) upper-cased,
// with negative zero written "0"; RoundTo15Digits(v) is std::from_chars of that text (an
// overflow failure where it reads beyond the double range, a failure for infinities and
// NaN). Each family draws magnitudes with a fixed seed; every magnitude is checked with
// both signs and, where the family asks, with its neighbours a few units in the last place
// away. A mismatch names the double by its bits and its "%a" form.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/double_chars.hpp"
#include "base/failure.hpp"
#include "base/number_text.hpp"
#include "support/run_size.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

using testing::ReducedRun;

constexpr std::uint64_t SEED = 0x5eed'15d1'6175;
constexpr int REPORTED_MISMATCHES = 10;

std::string Describe(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%016" PRIx64 " (%a)", std::bit_cast<std::uint64_t>(v), v);
  return text;
}

// The reference text of v into buffer; returns its length.
std::size_t ReferenceText(double v, char (&buffer)[48]) {
  if (v == 0) {
    buffer[0] = '0';
    return 1;
  }
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
  for (char* p = buffer; p != result.ptr; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return static_cast<std::size_t>(result.ptr - buffer);
}

// The double `ulps` units in the last place from the non-negative magnitude m; false when
// that leaves [0, infinity] or m is NaN.
bool Step(double m, std::int64_t ulps, double& out) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(m);
  constexpr std::uint64_t INFINITY_BITS = 0x7FF0000000000000;
  if (bits > INFINITY_BITS) return false;
  if (ulps < 0 && bits < static_cast<std::uint64_t>(-ulps)) return false;
  const std::uint64_t stepped = bits + static_cast<std::uint64_t>(ulps);
  if (stepped > INFINITY_BITS) return false;
  out = std::bit_cast<double>(stepped);
  return true;
}

// The nearest double to the decimal with the given digits, optionally followed by a 5, and
// the given decimal exponent of its first digit (0 beyond the double range).
double ReadDecimal(std::uint64_t digits, bool append_five, int exponent) {
  char text[48];
  char* p = std::to_chars(text, text + sizeof text, digits).ptr;
  const auto count = static_cast<int>(p - text);
  if (append_five) *p++ = '5';
  *p++ = 'E';
  p = std::to_chars(p, text + sizeof text, exponent - count + 1 - (append_five ? 1 : 0)).ptr;
  double v = 0;
  std::from_chars(text, p, v);
  return v;
}

std::uint64_t Uniform(std::mt19937_64& random, std::uint64_t first, std::uint64_t last) {
  return std::uniform_int_distribution<std::uint64_t>(first, last)(random);
}

std::uint64_t PowerOfTen(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// A whole number of exactly `count` digits (1 to 19).
std::uint64_t RandomDigits(std::mt19937_64& random, int count) {
  return Uniform(random, count == 1 ? 0 : PowerOfTen(count - 1), PowerOfTen(count) - 1);
}

class ReferenceCheck {
 public:
  explicit ReferenceCheck(std::string family) : family_(std::move(family)) {}
  ReferenceCheck(const ReferenceCheck&) = delete;
  ReferenceCheck& operator=(const ReferenceCheck&) = delete;
  ~ReferenceCheck() {
    if (mismatches_ > REPORTED_MISMATCHES) {
      ADD_FAILURE() << family_ << ": " << mismatches_ << " mismatches in " << checked_ << " values";
    }
  }

  // m and -m, and their neighbours up to `ulps` units in the last place away.
  void Magnitude(double m, int ulps = 0) {
    for (std::int64_t k = -ulps; k <= ulps; ++k) {
      double stepped;
      if (!Step(std::fabs(m), k, stepped)) continue;
      One(stepped);
      One(-stepped);
    }
  }

 private:
  void One(double v) {
    ++checked_;
    char expected[48];
    const std::size_t expected_length = ReferenceText(v, expected);
    const std::string_view reference(expected, expected_length);
    char16_t text[NUMBER_TEXT_CAPACITY];
    const std::size_t length = FormatNumber(v, text);
    if (!std::equal(text, text + length, reference.begin(), reference.end())) {
      Mismatch(v, "FormatNumber", '"' + Utf16ToUtf8(std::u16string_view(text, length)) + '"',
               '"' + std::string(reference) + '"');
    }

    PortableChecks(v, reference);
    if (!std::isfinite(v)) {
      try {
        Mismatch(v, "RoundTo15Digits", Describe(RoundTo15Digits(v)), "a failure");
      } catch (const ArithmeticFailure&) {
      }
      return;
    }
    double read = 0;
    const std::errc read_error =
        std::from_chars(reference.data(), reference.data() + reference.size(), read).ec;
    const std::string wanted = read_error == std::errc::result_out_of_range ? "an overflow failure"
                               : read_error != std::errc{} ? "an unreadable reference"
                                                           : Describe(read);
    try {
      const double value = RoundTo15Digits(v);
      if (read_error != std::errc{} ||
          std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(read)) {
        Mismatch(v, "RoundTo15Digits", Describe(value), wanted);
      }
    } catch (const ArithmeticFailure& failure) {
      if (read_error != std::errc::result_out_of_range || !failure.overflow) {
        Mismatch(v, "RoundTo15Digits", failure.overflow ? "an overflow failure" : "a failure",
                 wanted);
      }
    }
  }

  // The replacements of base/double_chars.hpp, against the same reference: the text (zero
  // aside, which the reference writes for both signs as "0") and its reading.
  void PortableChecks(double v, std::string_view reference) {
    if (!std::isfinite(v)) return;
    if (v != 0) {
      char text[GENERAL15_CAPACITY];
      std::string written(text, PortableWriteGeneral15(text, v));
      for (char& c : written) c = c == 'e' ? 'E' : c;
      if (written != reference)
        Mismatch(v, "PortableWriteGeneral15", written, std::string(reference));
    }
    double expected = 0;
    double read = 0;
    const auto want =
        std::from_chars(reference.data(), reference.data() + reference.size(), expected);
    const auto got =
        PortableReadDouble(reference.data(), reference.data() + reference.size(), read);
    if (got.ec != want.ec || got.ptr != want.ptr ||
        (want.ec == std::errc{} &&
         std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(expected))) {
      Mismatch(v, "PortableReadDouble", Describe(read), Describe(expected));
    }
  }

  void Mismatch(double v, const char* function, const std::string& got, const std::string& wanted) {
    if (++mismatches_ > REPORTED_MISMATCHES) return;
    ADD_FAILURE() << family_ << ": " << function << " of " << Describe(v) << " gives " << got
                  << " instead of " << wanted;
  }

  std::string family_;
  std::uint64_t checked_ = 0;
  int mismatches_ = 0;
};

// A family draws magnitude number i (0 <= i < count); sampled families draw `count` of
// them (a hundredth in reduced runs), complete ones always run over all of them.
struct Family {
  const char* name;
  double (*draw)(std::mt19937_64& random, std::uint64_t i);
  std::uint64_t count;
  int ulps;  // neighbours checked on each side
  bool complete;
};

void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

// Centres of long walks over consecutive doubles: the ends of the plain layout, values
// that round up across them, and the last integers that doubles hold one apart.
constexpr double WALK_CENTRES[] = {1e-5,  1e-4, 9.999999999999995e-06, 9.999999999999995e-05,
                                   1e14,  1e15, 99999999999999.95,     999999999999999.5,
                                   0x1p53};
constexpr std::uint64_t WALK_CENTRE_COUNT = std::size(WALK_CENTRES);

const Family FAMILIES[] = {
    {"RandomBits",
     [](std::mt19937_64& random, std::uint64_t) { return std::bit_cast<double>(random() >> 1); },
     600000, 0, false},
    {"Subnormals",
     [](std::mt19937_64& random, std::uint64_t) {
       return std::bit_cast<double>(random() & 0x000FFFFFFFFFFFFF);
     },
     100000, 0, false},
    // Random mantissas over binary exponents -60 to 140, where most values lie.
    {"ModerateExponents",
     [](std::mt19937_64& random, std::uint64_t) {
       const auto exponent = static_cast<int>(Uniform(random, 0, 200)) - 60;
       return std::ldexp(1 + std::ldexp(static_cast<double>(random() >> 11), -53), exponent);
     },
     500000, 0, false},
    {"SmallIntegers", [](std::mt19937_64&, std::uint64_t i) { return static_cast<double>(i); },
     100000, 1, false},
    {"WholeNumbers",
     [](std::mt19937_64& random, std::uint64_t) {
       return static_cast<double>(RandomDigits(random, static_cast<int>(Uniform(random, 1, 15))));
     },
     100000, 1, false},
    {"IntegersNear1E15And2To53",
     [](std::mt19937_64& random, std::uint64_t i) {
       const double centre = i % 2 == 0 ? 1e15 : 0x1p53;
       return centre + static_cast<double>(Uniform(random, 0, 2000000)) - 1000000;
     },
     100000, 0, false},
    // Integers from 2^49 to 2^264.
    {"LargeIntegers",
     [](std::mt19937_64& random, std::uint64_t) {
       return static_cast<double>(random() >> Uniform(random, 0, 14)) *
              std::ldexp(1.0, static_cast<int>(Uniform(random, 0, 200)));
     },
     100000, 0, false},
    // k / 10^d for k below 1000 and d from 1 to 22, as short number tokens read.
    {"ShortDecimals",
     [](std::mt19937_64& random, std::uint64_t) {
       return static_cast<double>(Uniform(random, 1, 999)) /
              EXACT_POWERS_OF_TEN[Uniform(random, 1, 22)];
     },
     50000, 1, false},
    // Nearest doubles to decimals of 1 to 15 digits at any exponent.
    {"DecimalTexts",
     [](std::mt19937_64& random, std::uint64_t) {
       const auto count = static_cast<int>(Uniform(random, 1, 15));
       return ReadDecimal(std::max<std::uint64_t>(RandomDigits(random, count), 1), false,
                          static_cast<int>(Uniform(random, 0, 632)) - 324);
     },
     200000, 1, false},
    // Nearest doubles to 16-digit decimals ending in 5: halfway between two 15-digit texts.
    {"HalfwayDecimals",
     [](std::mt19937_64& random, std::uint64_t) {
       return ReadDecimal(RandomDigits(random, 15), true,
                          static_cast<int>(Uniform(random, 0, 631)) - 324);
     },
     150000, 1, false},
    // Doubles exactly halfway between two 15-digit texts: m / 2^n with m odd and m * 5^n a
    // 16-digit number ending in 5.
    {"ExactHalfways",
     [](std::mt19937_64& random, std::uint64_t) {
       const auto n = static_cast<int>(Uniform(random, 0, 22));
       if (n == 0) {
         return static_cast<double>(Uniform(random, 100000000000000, 900719925474098) * 10 + 5);
       }
       std::uint64_t five_to_n = 1;
       for (int j = 0; j < n; ++j) five_to_n *= 5;
       const std::uint64_t first = (1000000000000000 + five_to_n - 1) / five_to_n;
       const std::uint64_t last = (10000000000000000 - 1) / five_to_n;
       const std::uint64_t m = 2 * Uniform(random, first / 2, (last - 1) / 2) + 1;
       return std::ldexp(static_cast<double>(m), -n);
     },
     100000, 1, false},
    {"WalksAroundTheLayoutEnds",
     [](std::mt19937_64&, std::uint64_t i) {
       const std::uint64_t k = i / WALK_CENTRE_COUNT;
       const std::int64_t offset =
           k % 2 == 0 ? static_cast<std::int64_t>(k / 2) : -static_cast<std::int64_t>(k / 2 + 1);
       double v = 0;
       Step(WALK_CENTRES[i % WALK_CENTRE_COUNT], offset, v);
       return v;
     },
     WALK_CENTRE_COUNT * 10001, 0, false},
    {"PowersOfTwo",
     [](std::mt19937_64&, std::uint64_t i) { return std::ldexp(1.0, static_cast<int>(i) - 1074); },
     1074 + 1024, 2, true},
    {"PowersOfTen",
     [](std::mt19937_64&, std::uint64_t i) {
       return ReadDecimal(1, false, static_cast<int>(i) - 323);
     },
     323 + 309, 3, true},
    // 9.999999999999995 * 10^e and its neighbours: the values that round up to the next
    // power of ten, or just fail to.
    {"RoundingUpToPowersOfTen",
     [](std::mt19937_64&, std::uint64_t i) {
       return ReadDecimal(999999999999999, true, static_cast<int>(i) - 324);
     },
     324 + 308, 3, true},
};

class NumberTextReference : public ::testing::TestWithParam<Family> {};

TEST_P(NumberTextReference, MatchesToCharsAndFromChars) {
  const Family& family = GetParam();
  const std::uint64_t count = family.complete || !ReducedRun()
                                  ? family.count
                                  : std::max<std::uint64_t>(family.count / 100, 1);
  std::mt19937_64 random(SEED);
  ReferenceCheck check(family.name);
  for (std::uint64_t i = 0; i < count; ++i) check.Magnitude(family.draw(random, i), family.ulps);
}

INSTANTIATE_TEST_SUITE_P(Families, NumberTextReference, ::testing::ValuesIn(FAMILIES),
                         [](const ::testing::TestParamInfo<Family>& info) {
                           return std::string(info.param.name);
                         });

// Values named for what they are, each with both signs and three neighbours each side.
TEST(NumberTextReference, NamedValues) {
  const struct {
    const char* name;
    double v;
  } rows[] = {
      {"zero", 0.0},
      {"DBL_TRUE_MIN", DBL_TRUE_MIN},
      {"largest subnormal", DBL_MIN - DBL_TRUE_MIN},
      {"DBL_MIN", DBL_MIN},
      {"DBL_MAX", DBL_MAX},
      {"infinity", INFINITY},
      {"quiet NaN", std::numeric_limits<double>::quiet_NaN()},
      {"signalling NaN", std::numeric_limits<double>::signaling_NaN()},
      {"99999999: the largest whole number of one group of eight digits", 99999999.0},
      {"1E+08", 1e8},
      {"1E-05", 1e-5},
      {"9.999999999999995E-05: up to the plain 0.0001", 9.999999999999995e-05},
      {"999999999999999.5: up to 1E+15, a tie", 999999999999999.5},
      {"1E+15", 1e15},
      {"2^53", 0x1p53},
      {"10000000000000050: a tie kept down", 10000000000000050.0},
      {"10000000000000150: a tie rounded up", 10000000000000150.0},
      {"1E-13", 1e-13},
      {"1E+41", 1e41},
      // Scaled by 10^25 and 10^23, beyond the powers that doubles hold exactly.
      {"9.48847682853697E-11", std::bit_cast<double>(std::uint64_t{0x3dda14ec07436bb3})},
      {"9.2937433086006E-09", std::bit_cast<double>(std::uint64_t{0x3e43f54a173640bf})},
  };
  for (const auto& row : rows) {
    ReferenceCheck check(row.name);
    check.Magnitude(row.v, 3);
  }
  // AppendNumberText appends the same text.
  std::u16string out = u"x=";
  AppendNumberText(out, -9.999999999999995e-05);
  EXPECT_EQ(out, u"x=-0.0001");
}

// PortableReadDouble beyond the texts FormatNumber writes: the shapes a number token takes,
// texts past both ends of the double range, and texts longer than any double's digits.
TEST(NumberTextReference, PortableReadDoubleReadsAsFromChars) {
  const std::string long_digits(800, '3');
  const std::string shapes[] = {
      "0",       "-0",  "0.000",           "1.", ".5", "-.5", "007", "1e0", "1E+5", "1e-5",
      "-2.5E-3", "0.1", "9007199254740993"};
  const std::string range_ends[] = {"1e400",
                                    "-1e400",
                                    "1e-400",
                                    "0e999",
                                    "0.0e-999",
                                    "1.7976931348623157e308",
                                    "1.7976931348623159e308",
                                    "4.9406564584124654e-324",
                                    "2.4703282292062328e-324",
                                    "2.4703282292062327e-324",
                                    "2.2250738585072011e-308"};
  const std::string long_texts[] = {"0." + long_digits, long_digits, long_digits + "e-900",
                                    "1." + long_digits + "e-330"};
  // Texts that end early: the reading stops where from_chars stops.
  const std::string cut_short[] = {"1.5e", "1e+", "12abc"};
  std::vector<std::string> texts;
  for (const auto& group :
       {std::span<const std::string>(shapes), std::span<const std::string>(range_ends),
        std::span<const std::string>(long_texts), std::span<const std::string>(cut_short)}) {
    texts.insert(texts.end(), group.begin(), group.end());
  }
  for (const std::string& text : texts) {
    const char* first = text.data();
    const char* last = first + text.size();
    double expected = -1;
    double read = -1;
    const auto want = std::from_chars(first, last, expected);
    const auto got = PortableReadDouble(first, last, read);
    EXPECT_EQ(got.ec, want.ec) << text;
    EXPECT_EQ(got.ptr - first, want.ptr - first) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}

}  // namespace
}  // namespace vandrelcalc
