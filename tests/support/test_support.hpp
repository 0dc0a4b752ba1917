// Shared fixtures for the engine tests: a recording error display and a runner that
// evaluates canonical text directly, bypassing the rewriting.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

// The kind of the CallFailed a call throws, or nothing.
std::optional<FailureKind> FailureOf(auto&& call) {
  try {
    call();
  } catch (const CallFailed& failure) {
    return failure.kind();
  }
  return std::nullopt;
}

// The message of the CallFailed a call throws, or "no failure".
std::string MessageOf(auto&& call) {
  try {
    call();
  } catch (const CallFailed& failure) {
    return failure.what();
  }
  return "no failure";
}

// The variables as exact bit patterns, so NaN and -0 compare.
inline std::vector<std::pair<std::string, std::uint64_t>> Bits(const Evaluator& calc) {
  std::vector<std::pair<std::string, std::uint64_t>> bits;
  for (const auto& v : calc.Variables()) {
    bits.emplace_back(v.name, std::bit_cast<std::uint64_t>(v.value));
  }
  return bits;
}

}  // namespace vandrelcalc::testing
