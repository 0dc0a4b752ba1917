// Shared pieces of the function library tests: applying a function to a given argument
// list on a fresh state, and rows of {function, arguments, result text, error}.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "api/evaluator_state.hpp"
#include "base/lexicon.hpp"
#include "base/number_text.hpp"
#include "functions/apply.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::testing {

inline constexpr int NO_ERROR = -1;

struct Outcome {
  double value;
  int error;  // the last error number, or NO_ERROR
};

// Applies id as the grammar does after the list `args`: ArgList holds the items, the value
// is the last one. Expects at least one item, as every completed list has.
inline Outcome ApplyTo(EvaluatorState& state, FunctionId id, const std::vector<double>& args) {
  if (args.empty()) ADD_FAILURE() << "a completed list has at least one item";
  state.Errors.ErrorCaptured = false;
  state.Errors.ErrorNumber = 0;
  state.Args.SetMany() = args;
  double value = args.empty() ? 0.0 : args.back();
  ApplyFunction(id, state.Args, state.Random, state.Errors, value);
  return {value, state.Errors.ErrorCaptured ? state.Errors.ErrorNumber : NO_ERROR};
}

inline Outcome Apply(FunctionId id, std::vector<double> args) {
  EvaluatorState state;
  return ApplyTo(state, id, args);
}

inline std::string TextOf(double v) { return Utf16ToUtf8(NumberText(v)); }

// How a row's text is compared: by the value's text form, or the value must be exactly
// the double the text reads as (where the text form would hide a last-digit difference).
enum class Match { Text, Exact };

struct FunctionCase {
  const char* label;
  FunctionId id;
  std::vector<double> args;
  const char* result;  // text form of the value after the application
  int error;           // last error number, or NO_ERROR
  Match match = Match::Text;
};

inline std::ostream& operator<<(std::ostream& out, const FunctionCase& c) { return out << c.label; }

inline std::string CaseName(const ::testing::TestParamInfo<FunctionCase>& info) {
  return info.param.label;
}

inline void ExpectCase(const FunctionCase& c) {
  EvaluatorState state;
  const Outcome outcome = ApplyTo(state, c.id, c.args);
  EXPECT_EQ(outcome.error, c.error);
  if (c.match == Match::Exact) {
    EXPECT_EQ(outcome.value, ReadNumberText(Utf8ToUtf16(c.result))) << TextOf(outcome.value);
  } else {
    EXPECT_EQ(TextOf(outcome.value), c.result);
  }
}

}  // namespace vandrelcalc::testing
