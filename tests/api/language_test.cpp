// The language's words as hosts see them: the built-in function names and the folding of
// a name, held against what an instance does with them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/language.hpp"

namespace vandrelcalc {
namespace {

TEST(Language, EveryBuiltInFunctionIsOneAnInstanceKnowsAndAnAliasActsAsItsFunction) {
  // Two instances in lock step, so that their generators draw alike for "rnd".
  Evaluator calc;
  Evaluator twin;
  calc.SetErrorShowEnabled(false);
  twin.SetErrorShowEnabled(false);
  std::set<std::string_view> canonical;
  std::set<std::string_view> seen;
  for (const BuiltInFunction& function : BuiltInFunctions()) {
    EXPECT_TRUE(seen.insert(function.name).second) << function.name;
    if (!function.is_alias()) {
      EXPECT_TRUE(canonical.empty() || seen.size() == canonical.size() + 1)
          << function.name << ": the canonical functions come first";
      canonical.insert(function.name);
    } else {
      EXPECT_TRUE(canonical.contains(function.stands_for)) << function.name;
    }
    // Two arguments: a list function takes them, a scalar one reports error 5; either way
    // the alias and its function answer alike, and no name is read as a variable.
    for (const std::string_view arguments : {"(0.5)", "(5,2)"}) {
      const std::string own = calc.Evaluate(std::string{function.name} + std::string{arguments});
      const int own_error = calc.ErrorNumber();
      const std::string meant =
          twin.Evaluate(std::string{function.stands_for} + std::string{arguments});
      EXPECT_EQ(own, meant) << function.name << arguments;
      EXPECT_EQ(own_error, twin.ErrorNumber()) << function.name << arguments;
    }
  }
  EXPECT_TRUE(calc.VarsListUtf8().empty());
  EXPECT_TRUE(twin.VarsListUtf8().empty());
  EXPECT_EQ(canonical.size(), 42u);
  EXPECT_EQ(BuiltInFunctions().size(), 58u);
}

TEST(Language, FoldNameReadsANameAsAnExpressionDoes) {
  const struct {
    std::string_view name;
    std::string_view folded;
  } rows[] = {
      {"x", "x"},
      {"  Rate_2 ", "rate_2"},
      {"\xEF\xBC\xB2\xEF\xBD\x81\xEF\xBD\x94\xEF\xBD\x85", "rate"},  // full-width "Ｒａｔｅ"
      {"\xE3\x80\x80y\xE3\x80\x80", "y"},                            // ideographic spaces
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(FoldName(row.name), row.folded) << row.name;
  EXPECT_THROW(FoldName("\xC3"), CallFailed);
}

}  // namespace
}  // namespace vandrelcalc
