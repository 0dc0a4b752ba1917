// What Tab offers at the prompt: the function names held against the instance, and the
// words offered where.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/completion.hpp"
#include "cli/calculator.hpp"
#include "cli/repl.hpp"

namespace vandrelcalc::cli {
namespace {

TEST(Completion, EveryFunctionNameIsOneTheInstanceKnows) {
  Calculator calc;
  calc.SetErrorShowEnabled(false);
  // A name that is no function makes name(1) a syntax error (0); a function's own
  // errors, for too few arguments say, have other numbers.
  calc.Evaluate("nosuchfunction(1)");
  ASSERT_EQ(calc.ErrorNumber(), 0);
  for (const std::string_view name : FunctionNames()) {
    calc.Evaluate(std::string{name} + "(1)");
    EXPECT_NE(calc.ErrorNumber(), 0) << name;
  }
  EXPECT_EQ(FunctionNames().size(), 42u + 16u) << "the 42 functions and their 16 aliases";
}

TEST(Completion, WhatIsOfferedWhere) {
  const std::vector<std::string_view> commands = {":vars", ":get", ":clear", ":quit", ":q"};
  Calculator calc;
  calc.SetVariable("sine", 1);  // no evaluation since: offered all the same
  calc.SetVariable("x", 2);
  const std::vector<std::string> variables = calc.VariableNames();
  ASSERT_EQ(variables, (std::vector<std::string>{"sine", "x"}));
  struct Case {
    std::string_view line_before;
    std::string_view word;
    std::vector<std::string> offered;
  };
  const std::vector<Case> cases = {
      {"", "SIN", {"sin", "sine"}},  {"2*", "sq", {"sqr", "sqrt"}},
      {"  ", ":q", {":quit", ":q"}}, {"1+", ":q", {}},  // not a command where an expression goes on
      {":get ", "", {"sine", "x"}},  {":get ", "s", {"sine"}},
      {":clear ", "s", {}},          {"", "zz", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Completions(c.line_before, c.word, commands, variables), c.offered)
        << '"' << c.line_before << "\" \"" << c.word << '"';
  }
}

TEST(Completion, TheHostsNamesAfterTheBuiltInsBeforeTheVariables) {
  const std::vector<std::string> host_names = {"lerp", "rate"};
  const std::vector<std::string> variables = {"ratio", "rate2"};
  EXPECT_EQ(Completions("", "r", {}, variables, host_names),
            (std::vector<std::string>{"radtoang", "rnd", "rtoa", "rate", "ratio", "rate2"}));
  EXPECT_EQ(Completions("1+", "LE", {}, variables, host_names), std::vector<std::string>{"lerp"});
  EXPECT_EQ(Completions(":get ", "r", {}, variables, host_names),
            (std::vector<std::string>{"ratio", "rate2"}))
      << "a host constant is no variable to get";
}

TEST(Completion, ThePromptOffersTheInstancesNamesAsTheyAreNow) {
  Calculator calc;
  EXPECT_EQ(PromptCompletions(calc, "", "rat"), std::vector<std::string>{});
  calc.DefineConstant("rate", 0.0725);
  calc.SetVariable("ratio", 2);
  EXPECT_EQ(PromptCompletions(calc, "2*", "rat"), (std::vector<std::string>{"rate", "ratio"}));
  EXPECT_EQ(PromptCompletions(calc, "", ":cl"), std::vector<std::string>{":clear"});
  calc.ClearVarList();
  EXPECT_EQ(PromptCompletions(calc, "2*", "rat"), std::vector<std::string>{"rate"})
      << "the constant stays; the variable is gone";
}

}  // namespace
}  // namespace vandrelcalc::cli
