// Programs against the grammar on canonical text: what compiles, what a run computes beside
// the grammar's reading of the same text, and the stack the compiler needs at the nesting
// bound.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <cmath>
#include <random>
#include <span>

#include "vandrelcalc/utf.hpp"

#include "api/evaluator_state.hpp"
#include "api/prepared_text.hpp"
#include "base/errors.hpp"
#include "base/fast_paths.hpp"
#include "base/host_words.hpp"
#include "evaluation/grammar.hpp"
#include "evaluation/program.hpp"
#include "support/documented_stack.hpp"
#include "support/run_size.hpp"
#include "support/test_support.hpp"

namespace vandrelcalc {
namespace {

using testing::U16;

// What one evaluation of a canonical text leaves behind.
struct Seen {
  std::uint64_t value = 0;
  bool captured = false;
  int number = 0;
  std::vector<std::pair<int, std::uint32_t>> reports;  // number and where
  std::vector<double> args;
  std::vector<double> variables;
  bool operator==(const Seen&) const = default;
};

Seen SeenIn(const EvaluatorState& state, double value) {
  Seen seen{std::bit_cast<std::uint64_t>(value),
            state.Errors.ErrorCaptured,
            state.Errors.ErrorNumber,
            {},
            {state.Args.Items().begin(), state.Args.Items().end()},
            {}};
  if (state.Errors.ErrorCaptured) {
    for (const ReportedError& report : state.Errors.Reports) {
      seen.reports.emplace_back(report.number, report.site.span.start);
    }
  }
  for (std::int32_t slot = 1; slot <= state.Vars.Count(); ++slot) {
    seen.variables.push_back(state.Vars.ValueAt(slot));
  }
  return seen;
}

double ReadWithGrammar(EvaluatorState& state, std::u16string_view canonical) {
  state.Errors.ErrorCaptured = false;
  state.Scan.RestText.assign(canonical);
  state.Scan.Start();
  ScanToken(state);
  return EvalExpression(state);
}

struct Row {
  const char* canonical;
  bool compiles;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.canonical; }

class ProgramTest : public ::testing::TestWithParam<Row> {};

// A compiled text runs as the grammar reads it, on twin states whose variables exist (the
// first reading creates them); a text the grammar reports for while reading, or whose
// names must be folded, does not compile.
TEST_P(ProgramTest, CompilesWhatTheGrammarReadsWithoutReportAndRunsAsItComputes) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no compiled programs";
  const Row& row = GetParam();
  const std::u16string canonical = U16(row.canonical);
  std::optional<Program> program = Program::Compile(canonical);
  ASSERT_EQ(program.has_value(), row.compiles);
  if (!program) return;
  EvaluatorState by_grammar;
  EvaluatorState by_program;
  for (int run = 0; run < 3; ++run) {
    const Seen expected = SeenIn(by_grammar, ReadWithGrammar(by_grammar, canonical));
    by_program.Errors.ErrorCaptured = false;
    const std::optional<double> value = program->Run(by_program);
    if (run == 0) {
      EXPECT_FALSE(value.has_value());  // its variables do not exist yet
      if (!value) ReadWithGrammar(by_program, canonical);
      continue;
    }
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(SeenIn(by_program, *value), expected) << "run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Compiles, ProgramTest,
    ::testing::Values(Row{"1+2*x", true}, Row{"x=3,y=x^2-x", true},
                      Row{"(1,2,3)+x", true},          // a group keeps its last item
                      Row{"max(x,2,3)*-(y+1)", true},  // a function's group is its list
                      Row{"x=x+1,x/0", true},          // the run reports at the "/"
                      Row{"2^2000+x", true},           // reports: not computed ahead
                      Row{"sin(2)+cos(x,y)", true},    // cos reports at each run
                      Row{"(x,(y,1))", true}));        // the last list is the top-level one

INSTANTIATE_TEST_SUITE_P(
    Refuses, ProgramTest,
    ::testing::Values(Row{"", false}, Row{"   ", false}, Row{"1+", false},  // an operand is missing
                      Row{"(1+x", false},                                   // ")" is missing
                      Row{"1)", false},         // tokens the top level cannot read
                      Row{"2=x", false},        // "=" after no variable
                      Row{"a=b=2", false},      // "=" after an assignment's right side
                      Row{"(x)sin(2)", false},  // a function after a group
                      Row{"sin+2", false},      // a function without its own group
                      Row{"1+@", false},        // a character that starts no token
                      Row{"1.2.3+x", false},    // a number that does not read
                      Row{"X+1", false},        // a name that must be folded first
                      Row{"x+ Y=2", false}));

// `open` repeated depth times around "1", each closed by `close`.
std::u16string Nested(std::u16string_view open, std::u16string_view close, int depth) {
  std::u16string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += u"1";
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(Program, CompilesAtTheNestingBoundOnTheDocumentedStack) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no compiled programs";
  HostWords host;
  host.DefineFunction(u"twice",
                      {1, 1, [](std::span<const double> a) { return HostResult::Of(2 * a[0]); }});
  testing::OnDocumentedStack([&host] {
    for (const auto& [open, close] : {std::pair{u"(", u")"}, std::pair{u"sin(", u")"},
                                      std::pair{u"-(x+", u")"}, std::pair{u"twice(", u")"}}) {
      EXPECT_TRUE(Program::Compile(Nested(open, close, MAX_GROUP_DEPTH), &host).has_value())
          << Utf16ToUtf8(open);
      EXPECT_FALSE(Program::Compile(Nested(open, close, MAX_GROUP_DEPTH + 1), &host).has_value())
          << Utf16ToUtf8(open);
    }
    EXPECT_FALSE(Program::Compile(Nested(u"(", u")", 16000)).has_value());
  });
}


// The register form against the stack form, which makes every report: a run it does not
// flag leaves what Run leaves, without a report; a run it flags leaves the instance as it
// found it, the generator included.
class RegisterRun {
 public:
  // The canonical text the rewriting makes of a host's text.
  static std::u16string Canonical(const char* text) {
    return PrepareText(U16(text), HostWords{}).canonical;
  }

  // The bits of every variable and ArgList item: NaN compares equal to itself here.
  static std::vector<std::uint64_t> Bits(const EvaluatorState& state) {
    std::vector<std::uint64_t> bits;
    for (std::int32_t slot = 1; slot <= state.Vars.Count(); ++slot) {
      bits.push_back(std::bit_cast<std::uint64_t>(state.Vars.ValueAt(slot)));
    }
    bits.push_back(~0ull);
    for (const double item : state.Args.Items()) bits.push_back(std::bit_cast<std::uint64_t>(item));
    return bits;
  }

  // The state after the grammar has created the text's variables, with x, y and z set.
  static void Prepare(EvaluatorState& state, std::u16string_view canonical, double x, double y,
                      double z) {
    ReadWithGrammar(state, canonical);
    for (const auto& [name, value] : {std::pair{u"x", x}, std::pair{u"y", y}, std::pair{u"z", z}}) {
      const std::int32_t slot = state.Vars.Find(name);
      if (slot != 0) state.Vars.Store(slot, value);
    }
    state.Errors.ErrorCaptured = false;
  }

  // Whether the register form's run was taken; the failures name the text and values.
  static bool Compare(Program& program, std::u16string_view canonical, double x, double y = 0.5,
                      double z = -0.75) {
    EvaluatorState optimistic;
    EvaluatorState exact;
    Prepare(optimistic, canonical, x, y, z);
    Prepare(exact, canonical, x, y, z);
    const std::vector<std::uint64_t> before = Bits(optimistic);
    const RandomState random_before = optimistic.Random;
    const std::optional<double> value = program.RunOptimistically(optimistic);
    const std::optional<double> expected = program.Run(exact);
    const std::string where = Utf16ToUtf8(canonical) + " at x=" +
                              std::to_string(x) + " y=" + std::to_string(y) + " z=" +
                              std::to_string(z);
    if (!value) {
      EXPECT_EQ(Bits(optimistic), before) << where;
      EXPECT_TRUE(optimistic.Random.Engine == random_before.Engine &&
                  optimistic.Random.Drawn == random_before.Drawn)
          << where << ": the generator was not put back";
      return false;
    }
    EXPECT_TRUE(expected.has_value()) << where;
    EXPECT_FALSE(exact.Errors.ErrorCaptured) << where << ": the exact run reported";
    if (expected) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(*expected))
          << where;
      EXPECT_EQ(Bits(optimistic), Bits(exact)) << where;
    }
    EXPECT_TRUE(optimistic.Random.Engine == exact.Random.Engine) << where;
    return true;
  }
};

// Values no text writes: infinities, NaN, signed zeros, the ends of the range, numbers
// next to multiples of pi/2 (where tan and its kin blow up), and random bit patterns.
std::vector<double> HostileValues() {
  std::vector<double> values{INFINITY, -INFINITY, NAN, 0.0, -0.0, 1e308, -1e308, 1e-308,
                             5e-324, 1.7976931348623157e308, 10, 1.25};
  for (int k = -4; k <= 4; ++k) {
    const double near = k * 1.5707963267948966;
    values.push_back(near);
    values.push_back(std::nextafter(near, INFINITY));
    values.push_back(std::nextafter(near, -INFINITY));
  }
  std::mt19937_64 bits(7);
  for (int i = 0; i < 16; ++i) values.push_back(std::bit_cast<double>(bits()));
  return values;
}

// With x = 10 the exact path answers "Error" for each: a run that checked only its value
// would give 0, -1, 1 and 5. Each is flagged there, and taken where nothing overflows.
TEST(RegisterRunTest, FlagsWhereAValueThatIsNotFiniteWouldBeLost) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no compiled programs";
  for (const char* text : {"1/(x*1e308)", "(x*1e308)>1", "(x*1e308,1)", "a=x*1e308,5"}) {
    const std::u16string canonical = RegisterRun::Canonical(text);
    std::optional<Program> program = Program::Compile(canonical);
    ASSERT_TRUE(program && program->HasRegisterForm()) << text;
    EXPECT_FALSE(RegisterRun::Compare(*program, canonical, 10)) << text;
    EXPECT_TRUE(RegisterRun::Compare(*program, canonical, 1e-3)) << text;
  }
}

// Operators, functions, lists, stores and "rnd" over hostile values of x, y and z.
TEST(RegisterRunTest, EqualsTheStackFormOverHostileValues) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no compiled programs";
  const char* const texts[] = {
      "x+y*z-x/y",           "-(x-y)*(z+1)",        "x^y+z^2",          "x\\y+x%y",
      "(x and y) or z",      "x==y,x<>z,x<=y",      "sin(x)+cos(y)*tan(z)", "ln(x)+sqr(y)",
      "max(x,y,z)+sum(x,y)", "mean(x,y,z)*2",       "(x,y,z)",          "a=x*2,b=a+y,a/z",
      "a=x,a=a+y,a*z",       "x+(x=y)*x",           "rnd(1)+1/x",       "fac(x)+arcsin(y)",
      "iif(x>y,z,1/z)",      "(x*y,z)",             "x/y/z",            "short(x)+int(y)",
      // Chains kept in the accumulator: taken on the right of - and /, put aside while
      // another part is computed, and read by a function or a whole power.
      "x-(y*z)",             "x/(y+z)-2/(x-y)",     "(x+y+z)*(x-y)+z",  "(x*y-z)/(x+z*y)",
      "x^2+(y-z)^3-(x+1)^12", "sin(x*y+z)-z/(y+1)", "1/(1/(1/x+y)+z)",  "x^-2+y^0.5",
  };
  const std::vector<double> values = HostileValues();
  for (const char* text : texts) {
    const std::u16string canonical = RegisterRun::Canonical(text);
    std::optional<Program> program = Program::Compile(canonical);
    ASSERT_TRUE(program && program->HasRegisterForm()) << text;
    int taken = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      taken += RegisterRun::Compare(*program, canonical, values[i], values[(i * 7 + 3) % values.size()],
                                    values[(i * 13 + 5) % values.size()]);
    }
    EXPECT_GT(taken, 0) << text << ": never taken";
  }
}

// A host's function is called at every run, as the host may count its calls: such a
// text keeps the stack form alone.
TEST(RegisterRunTest, AHostFunctionKeepsTheStackForm) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no compiled programs";
  HostWords host;
  host.DefineFunction(u"twice",
                      {1, 1, [](std::span<const double> a) { return HostResult::Of(2 * a[0]); }});
  std::optional<Program> program = Program::Compile(u"twice(x)+1", &host);
  ASSERT_TRUE(program);
  EXPECT_FALSE(program->HasRegisterForm());
}

}  // namespace
}  // namespace vandrelcalc
