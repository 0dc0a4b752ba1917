// Argument parsing: flags, the caption forms, expressions that look like options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.hpp"

namespace vandrelcalc::cli {
namespace {

// The list holds only what follows the program name. The vector is gone once the call returns, so
// a result may refer to the string literals, which live on, but not to the array of pointers.
ParsedArguments Parse(std::vector<const char*> arguments) {
  return ParseArguments(std::span<const char* const>{arguments.data(), arguments.size()});
}

// Copies the expressions into strings, so that comparisons go by text and a failure prints it.
std::vector<std::string> Expressions(const Options& options) {
  return {options.expressions.begin(), options.expressions.end()};
}

TEST(ParseArguments, FlagsAndExpressionsInAnyOrder) {
  // Oops follows --caption and is taken as its text, so it must not turn up among the expressions.
  const ParsedArguments parsed = Parse({"x=2", "--no-error-box", "--caption", "Oops", "x*3"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_FALSE(parsed.options.show_error_box);
  EXPECT_EQ(parsed.options.caption, "Oops");
  EXPECT_EQ(Expressions(parsed.options), (std::vector<std::string>{"x=2", "x*3"}));
  EXPECT_FALSE(parsed.options.json);
}

TEST(ParseArguments, NothingGivenMeansDefaults) {
  const ParsedArguments parsed = Parse({});
  ASSERT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.options.show_error_box);
  EXPECT_TRUE(parsed.options.history);
  EXPECT_FALSE(Parse({"--no-history"}).options.history);
  // No value at all, which differs from the empty caption that "--caption=" gives.
  EXPECT_FALSE(parsed.options.caption.has_value());
  EXPECT_TRUE(parsed.options.expressions.empty());
}

TEST(ParseArguments, CaptionWithEqualsMayBeEmptyOrHoldSpaces) {
  EXPECT_EQ(Parse({"--caption="}).options.caption, "");
  // All that follows the equals sign is kept as it stands, the spaces at both ends included.
  EXPECT_EQ(Parse({"--caption= 标题 "}).options.caption, " 标题 ");
}

TEST(ParseArguments, FormFileInBothForms) {
  EXPECT_EQ(Parse({"--form", "settings.json", "1"}).options.form, "settings.json");
  EXPECT_EQ(Parse({"--form=dir/f.json"}).options.form, "dir/f.json");
  EXPECT_FALSE(Parse({"1+1"}).options.form.has_value());
}

TEST(ParseArguments, NegativeNumbersAndTheEndMarkerGiveExpressions) {
  // A single dash does not make an option: -x is the negated variable, while -h alone asks for
  // help.
  EXPECT_EQ(Expressions(Parse({"-5+1", "-x"}).options), (std::vector<std::string>{"-5+1", "-x"}));
  // After the marker even known flags are plain text, and the marker itself is dropped.
  EXPECT_EQ(Expressions(Parse({"--", "--json", "-h"}).options),
            (std::vector<std::string>{"--json", "-h"}));
}

TEST(ParseArguments, ModeFlags) {
  EXPECT_TRUE(Parse({"--json"}).options.json);
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"-h"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  EXPECT_TRUE(Parse({"--extras", "1"}).options.extras);
  EXPECT_FALSE(Parse({"1"}).options.extras);
}

TEST(ParseArguments, AnsOnOffOrTheModesDefault) {
  // Three states: no value leaves the choice to the mode, true and false are the user's own.
  EXPECT_FALSE(Parse({}).options.ans.has_value());
  EXPECT_EQ(Parse({"--ans", "1"}).options.ans, true);
  EXPECT_EQ(Parse({"--ans", "--no-ans"}).options.ans, false);  // the last one counts
  // Turning ans off is accepted with --json; only asking for it is refused, as the last case below
  // shows.
  EXPECT_EQ(Parse({"--json", "--no-ans"}).error, "");
}

TEST(ParseArguments, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<const char*> arguments;
    std::string error;
  };
  // Byte positions count from 0 within the caption, not the whole argument: ok\xff fails at 2, and
  // --caption=\xc3 at 0 although ten bytes precede it. An empty file name is refused in both
  // forms, unlike an empty caption.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--caption"}, "--caption needs a text"},
      {{"--caption", "ok\xff"}, "--caption: invalid UTF-8 at byte 2"},
      {{"--caption=\xc3"}, "--caption: invalid UTF-8 at byte 0"},
      {{"--form"}, "--form needs a file name"},
      {{"--form="}, "--form needs a file name"},
      {{"--form", ""}, "--form needs a file name"},
      {{"--json", "1+2"}, "--json reads its requests from standard input and takes no expressions"},
      {{"--json", "--ans"}, "--ans offers the last result to the next expression; --json has none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.arguments).error, c.error) << c.arguments.front();
  }
}

}  // namespace
}  // namespace vandrelcalc::cli
