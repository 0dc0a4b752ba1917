// Shared fixtures for the engine tests: a recording error display and a runner that
// evaluates canonical text directly, bypassing the rewriting.
#pragma once

#include <string>
#include <vector>

#include "api/entry.hpp"
#include "api/evaluator_state.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::testing {

struct Box {
  std::u16string caption;
  std::u16string text;
};

class RecordingDisplay : public ErrorDisplay {
 public:
  void ShowError(std::u16string_view caption, std::u16string_view text) override {
    boxes.push_back({std::u16string{caption}, std::u16string{text}});
  }
  std::vector<Box> boxes;
};

// Outcome of one evaluation of canonical text on an EvaluatorState.
struct Outcome {
  std::string result;
  int error_number;  // -1 when no error was reported
};

inline Outcome RunCanonical(EvaluatorState& state, std::u16string_view canonical) {
  state.Errors.ErrorCaptured = false;
  state.Scan.RestText.assign(canonical);
  const std::u16string result = EvaluateCanonical(state);
  return {Utf16ToUtf8(result), state.Errors.ErrorCaptured ? state.Errors.ErrorNumber : -1};
}

inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

}  // namespace vandrelcalc::testing
