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

#include "api/evaluator_state.hpp"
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
            state.Args.Values,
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

}  // namespace
}  // namespace vandrelcalc
