// Runs the rewriting on a fresh state and collects what it reported, in the same shape as
// the reference rewriting's outcome.
#pragma once

#include <string>
#include <string_view>

#include "base/ascii.hpp"
#include "base/errors.hpp"
#include "api/evaluator_state.hpp"
#include "base/failure.hpp"
#include "normalise/literals.hpp"
#include "normalise/rewrite.hpp"
#include "reference_rewrite.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::testing {

// Keeps the number of the error the box would show (the first of the evaluation).
class FirstErrorRecorder final : public ErrorDisplay {
 public:
  int first = -1;
  void ShowError(std::u16string_view, std::u16string_view text) override {
    first = text[ERROR_NUMBER_PREFIX.size()] - u'0';
  }
};

// One state reused across runs, as an instance is reused across evaluations.
class RewriteRunner {
 public:
  RewriteRunner() {
    state_.Errors.Settings.ErrorShowEnabled = true;
    state_.Errors.Settings.Display = &recorder_;
  }

  reference::Outcome Rewrite(std::u16string_view text) {
    return Run([&] { RewriteExpression(text, state_.Errors, out_); });
  }

  reference::Outcome Literals(std::u16string text) {
    return Run([&] {
      // The literal step alone, in lower case as the rewriting's second pass leaves it.
      out_.clear();
      AppendRewrittenLiterals(text, state_.Errors, out_);
      LowerInPlace(out_);
    });
  }

 private:
  template <typename Step>
  reference::Outcome Run(Step step) {
    state_.Errors.ErrorCaptured = false;
    state_.Errors.ErrorNumber = 0;
    recorder_.first = -1;
    reference::Outcome outcome;
    try {
      step();
      outcome.text = out_;
    } catch (const ArithmeticFailure& failure) {
      if (!failure.overflow) throw;  // the rewriting fails only at its length bound
      outcome.overflow = true;
    }
    outcome.errors.captured = state_.Errors.ErrorCaptured;
    if (state_.Errors.ErrorCaptured) {
      outcome.errors.first = recorder_.first;
      outcome.errors.last = state_.Errors.ErrorNumber;
    }
    return outcome;
  }

  EvaluatorState state_;
  FirstErrorRecorder recorder_;
  std::u16string out_;
};

inline std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

// Control characters spelled out, so that failure messages show TABs and line breaks.
inline std::string Visible(std::u16string_view text) {
  std::string shown;
  for (const char16_t c : text) {
    switch (c) {
      case u'\t':
        shown += "\\t";
        break;
      case u'\r':
        shown += "\\r";
        break;
      case u'\n':
        shown += "\\n";
        break;
      case 0:
        shown += "\\0";
        break;
      default:
        shown += Utf16ToUtf8(std::u16string_view{&c, 1});
        break;
    }
  }
  return shown;
}

}  // namespace vandrelcalc::testing
