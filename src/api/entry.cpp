// GetExpressionValue: fold, blank test, comment cut, rewrite, evaluate, render, list.
#include "api/entry.hpp"

#include <cmath>
#include <cstdint>

#include "base/ascii.hpp"
#include "base/errors.hpp"
#include "base/failure.hpp"
#include "evaluation/grammar.hpp"
#include "base/number_text.hpp"
#include "normalise/fold.hpp"
#include "normalise/rewrite.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

// Marks the instance busy for one evaluation: a host that calls back into it from the
// error box (its message loop runs while the box is up) must not change the state under
// the running evaluation.
class BusyGuard {
 public:
  explicit BusyGuard(EvaluatorState& state) : state_(state) { state_.Busy = true; }
  ~BusyGuard() { state_.Busy = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  EvaluatorState& state_;
};

[[noreturn]] void ThrowCallFailed(const ArithmeticFailure& failure) {
  if (failure.overflow) {
    throw CallFailed(FailureKind::Overflow,
                     "overflow: a value or a 32,767-character bound was exceeded");
  }
  throw CallFailed(FailureKind::InvalidArgument, "the expression could not be evaluated");
}

std::u16string ErrorResult(EvaluatorState& state) {
  state.NumericalResult = 0;
  return std::u16string{RESULT_ERROR};
}

// Where the comment begins, or npos. Most texts hold no comment marker: a test over the
// whole text without an early exit (vector code) decides that before any search.
std::size_t CommentStart(std::u16string_view text) noexcept {
  std::uint16_t marked = 0;  // a 16-bit flag: GCC vectorises this, not a bool
  for (const char16_t c : text) marked |= static_cast<std::uint16_t>(c == COMMENT_MARKER);
  return marked != 0 ? text.find(COMMENT_MARKER) : std::u16string_view::npos;
}

}  // namespace

std::u16string EvaluateCanonical(EvaluatorState& state) {
  state.Scan.Start();
  ScanToken(state);
  if (state.Scan.Token.empty()) {
    ReportError(state.Errors, ERR_EMPTY);
    return ErrorResult(state);
  }
  const double v = EvalExpression(state);
  std::u16string result = RenderResult(state, v);
  if (state.Errors.ErrorCaptured) result = ErrorResult(state);
  state.Vars.SnapshotListing();
  return result;
}

std::u16string RenderResult(EvaluatorState& state, double v) {
  // A value that is not a number (a variable that a failed step left NaN, and what is
  // computed from it) is no result: an invalid operation, which counts as an overflow.
  if (std::isnan(v)) {
    if (!state.Errors.ErrorCaptured) ReportError(state.Errors, ERR_OVERFLOW);
    return ErrorResult(state);
  }
  if (!(std::fabs(v) > ZERO_THRESHOLD)) {
    state.NumericalResult = 0;
    return u"0";
  }
  if (v >= LARGEST_VALUE) {
    state.NumericalResult = LARGEST_VALUE;
    return std::u16string{RESULT_INF};
  }
  if (v <= -LARGEST_VALUE) {
    state.NumericalResult = -LARGEST_VALUE;
    return std::u16string{RESULT_MINUS_INF};
  }
  state.NumericalResult = v;
  return NumberText(v);
}

std::u16string GetExpressionValue(EvaluatorState& state, std::u16string& Exp) {
  if (state.Busy) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "the instance is already evaluating an expression");
  }
  BusyGuard busy(state);
  state.Errors.ErrorCaptured = false;

  FoldCharacters(Exp);
  if (Trim(Exp).empty()) {
    ReportError(state.Errors, ERR_EMPTY);
    return {};
  }

  const std::size_t comment = CommentStart(Exp);
  if (comment != std::u16string_view::npos) {
    if (Trim(std::u16string_view{Exp}.substr(0, comment)).empty()) {
      state.NumericalResult = 0;
      return std::u16string{RESULT_NOTE_LINE};
    }
    Exp.resize(comment);
  }

  try {
    RewriteExpression(Exp, state.Errors, state.Scan.RestText);
    if (state.Errors.ErrorCaptured) return ErrorResult(state);
    return EvaluateCanonical(state);
  } catch (const ArithmeticFailure& failure) {
    ThrowCallFailed(failure);
  }
}

}  // namespace vandrelcalc
