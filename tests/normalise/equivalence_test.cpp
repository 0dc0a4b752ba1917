// The one-pass rewriting against the restarting steps, over many generated texts.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "base/limits.hpp"
#include "reference_rewrite.hpp"
#include "rewrite_harness.hpp"
#include "text_generator.hpp"

namespace vandrelcalc::testing {
namespace {

constexpr int GENERATED_TEXTS = 100000;
constexpr int MISMATCHES_SHOWN = 10;

// After an overflow failure the texts are not compared, since there is no rewritten text to rely
// on; the errors must match in either case.
bool Same(const reference::Outcome& a, const reference::Outcome& b) {
  return a.overflow == b.overflow && a.errors == b.errors && (a.overflow || a.text == b.text);
}

std::string Describe(const reference::Outcome& outcome) {
  std::string shown;
  if (outcome.overflow) {
    shown += "overflow failure";
  } else {
    shown += '"';
    shown += Visible(outcome.text);
    shown += '"';
  }
  shown += " first ";
  shown += std::to_string(outcome.errors.first);
  shown += " last ";
  shown += std::to_string(outcome.errors.last);
  if (outcome.errors.captured) shown += " captured";
  return shown;
}

// Records a disagreement; returns false once enough were shown.
bool ExpectSame(const std::string& what, const reference::Outcome& expected,
                const reference::Outcome& actual, int& mismatches) {
  if (!Same(expected, actual)) {
    ++mismatches;
    ADD_FAILURE() << what << "\n expected " << Describe(expected) << "\n actual   "
                  << Describe(actual);
  }
  // The tenth mismatch returns false and ends the caller's loop.
  return mismatches < MISMATCHES_SHOWN;
}

std::string Quoted(std::u16string_view text) { return "text \"" + Visible(text) + "\""; }

TEST(RewriteEquivalence, GeneratedTextsRewriteAsTheRestartingSteps) {
  // A fixed seed, so that a failing text comes up again on the next run.
  TextGenerator generator(20240611);
  RewriteRunner runner;
  std::map<int, int> outcomes;  // last error number (-1: none) -> count
  int literal_errors_followed = 0;
  int mismatches = 0;
  for (int i = 0; i < GENERATED_TEXTS; ++i) {
    const std::u16string text = generator.Next();
    const reference::Outcome expected = reference::RewriteExpression(text);
    if (!ExpectSame(Quoted(text), expected, runner.Rewrite(text), mismatches)) break;
    ++outcomes[expected.errors.last];
    // A text such as 2ex: the literal's error comes first and a later one replaces it as the last.
    if (expected.errors.first == ERR_BAD_ARGUMENT && expected.errors.last != ERR_BAD_ARGUMENT) {
      ++literal_errors_followed;
    }
  }
  // The generated texts reach every outcome of the rewriting, often.
  for (const int outcome : {-1, 0, 1, 2, 4, 5, 7, 8}) {
    // A missing outcome is created here with count 0 and so fails the check. A loop cut short by
    // mismatches can fail it too.
    EXPECT_GE(outcomes[outcome], 100) << "outcome " << outcome << " too rare";
  }
  EXPECT_GE(literal_errors_followed, 100);
}

TEST(RewriteEquivalence, GeneratedTextsRewriteTheirLiteralsAsTheStepsDo) {
  TextGenerator generator(77);
  RewriteRunner runner;
  int mismatches = 0;
  for (int i = 0; i < GENERATED_TEXTS; ++i) {
    const std::u16string text = generator.Next();
    // Runs the literal step alone, so a mismatch here points to that step and not to the rest of
    // the rewriting.
    const reference::Outcome expected = reference::RewriteNumberLiterals(text);
    if (!ExpectSame(Quoted(text), expected, runner.Literals(text), mismatches)) break;
  }
}

// Long texts whose working text crosses the 32,767-character bound at different steps:
// a long number, then a generated tail whose literals and replacements make it grow.
TEST(RewriteEquivalence, TextsNearTheLengthBoundFailWhereTheStepsFail) {
  TextGenerator generator(5);
  RewriteRunner runner;
  std::array<int, 2> failed_or_not{};
  int mismatches = 0;
  for (int i = 0; i < 192; ++i) {
    std::u16string tail;
    while (tail.size() < 20) tail += generator.Next(6) + u"+pi+";
    // The whole text has target + 1 + tail.size() characters, which is MAX_TEXT_LENGTH + 3 - i %
    // 32. It runs from 3 over the bound to 28 under it, and the 192 texts pass through that range
    // six times.
    const std::size_t target = MAX_TEXT_LENGTH - tail.size() + 2 - static_cast<std::size_t>(i % 32);
    std::u16string text(target, u'7');
    text += u'+';
    text += tail;
    const reference::Outcome expected = reference::RewriteExpression(text);
    // Shows only the tail and the digit count, as the full text has over 32,000 characters.
    const std::string what = Quoted(tail) + " after " + std::to_string(target) + " digits";
    if (!ExpectSame(what, expected, runner.Rewrite(text), mismatches)) break;
    ++failed_or_not[expected.overflow ? 1 : 0];
  }
  // Both sides of the bound must turn up; otherwise the lengths above no longer straddle it and
  // the comparison proves little.
  EXPECT_GE(failed_or_not[0], 10);
  EXPECT_GE(failed_or_not[1], 10);
}

}  // namespace
}  // namespace vandrelcalc::testing
