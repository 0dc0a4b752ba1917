// GetExpressionValue: fold, blank test, comment cut, rewrite, evaluate, render, list.
#include "api/entry.hpp"

#include "api/diagnostic.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/ascii.hpp"
#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "base/failure.hpp"
#include "evaluation/grammar.hpp"
#include "base/number_text.hpp"
#include "normalise/fold.hpp"
#include "normalise/quick_rewrite.hpp"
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

// The same for a prepared text, which is also noted as the one running: its prepared
// expression, released from the error box or a host function, leaves it to the run's end.
class PreparedBusyGuard {
 public:
  PreparedBusyGuard(EvaluatorState& state, const PreparedText& prepared) : state_(state) {
    state_.Busy = true;
    state_.RunningText = &prepared;
  }
  ~PreparedBusyGuard() {
    state_.Busy = false;
    state_.RunningText = nullptr;
  }
  PreparedBusyGuard(const PreparedBusyGuard&) = delete;
  PreparedBusyGuard& operator=(const PreparedBusyGuard&) = delete;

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

// What one look at the whole text tells: whether folding may change it (MayFold) and
// whether it holds the comment marker. Most texts do neither; one loop without an early
// exit (vector code) answers both.
struct TextSurvey {
  bool may_fold;
  bool marked;
};
TextSurvey SurveyText(std::u16string_view text) noexcept {
  char16_t all_bits = 0;
  std::uint16_t marked = 0;  // a 16-bit flag: GCC vectorises this, not a bool
  for (const char16_t c : text) {
    all_bits |= c;
    marked |= static_cast<std::uint16_t>(c == COMMENT_MARKER);
  }
  return {all_bits >= WIDE_CHARACTERS_START, marked != 0};
}

// How a value renders, setting NumericalResult: the text is made only where it is wanted.
enum class Rendering : std::uint8_t { Error, Zero, Inf, MinusInf, Number };

VANDRELCALC_HOT_INLINE Rendering RenderValue(EvaluatorState& state, double v) {
  state.RawResult = v;
  // A value that is not a number (a variable that a failed step left NaN, and what is
  // computed from it) is no result: an invalid operation, which counts as an overflow.
  if (std::isnan(v)) {
    if (!state.Errors.ErrorCaptured) {
      ReportError(state.Errors, ERR_OVERFLOW, {ErrorSite::Kind::CodePart, {}});
    }
    state.NumericalResult = 0;
    return Rendering::Error;
  }
  const double number = RenderedNumber(v);
  state.NumericalResult = number;
  return number == 0               ? Rendering::Zero
         : number == LARGEST_VALUE  ? Rendering::Inf
         : number == -LARGEST_VALUE ? Rendering::MinusInf
                                    : Rendering::Number;
}

std::u16string RenderedText(Rendering rendering, double v) {
  switch (rendering) {
    case Rendering::Error:
      return std::u16string{RESULT_ERROR};
    case Rendering::Zero:
      return u"0";
    case Rendering::Inf:
      return std::u16string{RESULT_INF};
    case Rendering::MinusInf:
      return std::u16string{RESULT_MINUS_INF};
    case Rendering::Number:
      break;
  }
  return NumberText(v);
}

// The end of every evaluation that reached the grammar: the value rendered, "Error" after
// any error, the listing snapshot.
VANDRELCALC_HOT_INLINE std::u16string FinishEvaluation(EvaluatorState& state, double v,
                                                       bool want_text) {
  const Rendering rendering = RenderValue(state, v);
  std::u16string result;
  if (state.Errors.ErrorCaptured) {
    result = ErrorResult(state);
  } else if (want_text) {
    result = RenderedText(rendering, v);
  }
  state.Vars.SnapshotListing();
  return result;
}

// The entry's checks before any step: re-entry is refused, the error state starts clear.
VANDRELCALC_HOT_INLINE void BeginEvaluation(EvaluatorState& state) {
  if (state.Busy) {
    throw CallFailed(FailureKind::InvalidArgument,
                     "the instance is already evaluating an expression");
  }
  state.Errors.ErrorCaptured = false;
  state.RawResult = std::numeric_limits<double>::quiet_NaN();
}

enum class Opening : std::uint8_t { Blank, NoteLine, Code };

// Folding, the blank test and the comment cut, in place. A text that folding may change
// is kept as it was in `unfolded`, when given: the diagnostic shows the host's own text.
VANDRELCALC_HOT_INLINE Opening OpenText(std::u16string& Exp, std::u16string* unfolded = nullptr) {
  TextSurvey survey = SurveyText(Exp);
  if (survey.may_fold) {
    if (unfolded != nullptr) unfolded->assign(Exp);
    FoldCharacters(Exp);
    survey = SurveyText(Exp);  // a wide apostrophe folds to the comment marker
  } else if (unfolded != nullptr) {
    unfolded->clear();
  }
  if (Trim(Exp).empty()) return Opening::Blank;
  const std::size_t comment =
      survey.marked ? std::u16string_view{Exp}.find(COMMENT_MARKER) : std::u16string_view::npos;
  if (comment != std::u16string_view::npos) {
    if (Trim(std::u16string_view{Exp}.substr(0, comment)).empty()) return Opening::NoteLine;
    Exp.resize(comment);
  }
  return Opening::Code;
}

std::u16string BlankResult(EvaluatorState& state) {
  ReportError(state.Errors, ERR_EMPTY, HostSite(0, 0));
  return {};
}

std::u16string NoteLineResult(EvaluatorState& state) {
  state.NumericalResult = 0;
  return std::u16string{RESULT_NOTE_LINE};
}

// After an evaluation that reported errors: the code part its reports point into, a
// prepared text's own or a copy of the host's. Where exactly is worked out only when the
// diagnostic is asked for.
void NoteDiagnostic(EvaluatorState& state, const std::u16string& code) {
  if (!state.Errors.ErrorCaptured) return;
  state.DiagnosticCode.assign(code);
  state.DiagnosticSource = &state.DiagnosticCode;
  // Folding keeps positions: the host's code part is as long as the folded one.
  const std::u16string& host = state.UnfoldedExp.empty() ? code : state.UnfoldedExp;
  state.DiagnosticHostCode.assign(host, 0, code.size());
  state.DiagnosticHostText = state.DiagnosticHostCode;
}

// The same for a prepared text, which stays where it is: it is pointed at, not copied.
class PreparedDiagnosticSource {
 public:
  PreparedDiagnosticSource(EvaluatorState& state, const PreparedText& prepared) noexcept
      : state_(state), prepared_(prepared) {}
  ~PreparedDiagnosticSource() {
    if (!state_.Errors.ErrorCaptured) return;
    state_.DiagnosticSource = &prepared_.exp;
    state_.DiagnosticHostText =
        std::u16string_view{prepared_.source}.substr(0, prepared_.exp.size());
  }
  PreparedDiagnosticSource(const PreparedDiagnosticSource&) = delete;
  PreparedDiagnosticSource& operator=(const PreparedDiagnosticSource&) = delete;

 private:
  EvaluatorState& state_;
  const PreparedText& prepared_;
};

std::u16string EvaluateText(EvaluatorState& state, std::u16string& Exp) {
  try {
    // A text the quick rewriting takes is all ASCII code, not blank: there is nothing to
    // fold and no comment to cut, so it goes first.
    if (RewriteQuickly(Exp, state.Host, state.Scan.RestText, state.Scan.Tokens)) {
      state.UnfoldedExp.clear();
      return EvaluateCanonical(state, true);
    }
    switch (OpenText(Exp, &state.UnfoldedExp)) {
      case Opening::Blank:
        return BlankResult(state);
      case Opening::NoteLine:
        return NoteLineResult(state);
      case Opening::Code:
        break;
    }
    RewriteExpression(Exp, state.Errors, state.Scan.RestText, state.Host);
    if (state.Errors.ErrorCaptured) return ErrorResult(state);
    return EvaluateCanonical(state);
  } catch (const ArithmeticFailure& failure) {
    ThrowCallFailed(failure);
  }
}

}  // namespace

PreparedText PrepareText(std::u16string text, const HostWords& words) {
  PreparedText prepared;
  prepared.source = text;
  prepared.words_generation = words.Generation();
  const HostWords* host = words.Empty() ? nullptr : &words;
  const Opening opening = OpenText(text);
  prepared.exp = std::move(text);
  if (opening == Opening::Blank) {
    prepared.kind = PreparedText::Kind::Blank;
    return prepared;
  }
  if (opening == Opening::NoteLine) {
    prepared.kind = PreparedText::Kind::NoteLine;
    return prepared;
  }
  ErrorSink sink;
  sink.Settings.ErrorShowEnabled = false;
  try {
    RewriteExpression(prepared.exp, sink, prepared.canonical, host);
  } catch (const ArithmeticFailure& failure) {
    prepared.rewriting_failed = failure.overflow;
  }
  if (sink.ErrorCaptured) {
    prepared.rewriting_reports = std::move(sink.Reports);
    prepared.canonical.clear();
  } else if (!prepared.rewriting_failed) {
    prepared.program = Program::Compile(prepared.canonical, host);
    if (prepared.program && prepared.program->HasRegisterForm()) {
      prepared.quick_generation = prepared.words_generation;
    }
  }
  return prepared;
}

namespace {

// A prepared text's evaluation after BeginEvaluation, by the steps that make every report.
std::u16string EvaluatePreparedExactly(EvaluatorState& state, PreparedText& prepared,
                                       bool want_text) {
  PreparedBusyGuard busy(state, prepared);
  if (prepared.words_generation != state.Words.Generation()) {
    prepared = PrepareText(prepared.source, state.Words);  // the host's words have changed
  }
  // The diagnostic points into the prepared text, however the evaluation ends.
  const PreparedDiagnosticSource source(state, prepared);
  switch (prepared.kind) {
    case PreparedText::Kind::Blank:
      return BlankResult(state);
    case PreparedText::Kind::NoteLine:
      return NoteLineResult(state);
    case PreparedText::Kind::Code:
      break;
  }
  for (const ReportedError& report : prepared.rewriting_reports) {
    ReportError(state.Errors, report.number, report.site);
  }
  try {
    if (prepared.rewriting_failed) throw ArithmeticFailure{*prepared.rewriting_failed};
    if (state.Errors.ErrorCaptured) return ErrorResult(state);
    if (prepared.program) {
      if (const std::optional<double> v = prepared.program->Run(state)) {
        return FinishEvaluation(state, *v, want_text);
      }
    }
    // The grammar reads the canonical text: it creates the variables the program needs.
    state.Scan.RestText = prepared.canonical;
    return EvaluateCanonical(state);
  } catch (const ArithmeticFailure& failure) {
    ThrowCallFailed(failure);
  }
}

}  // namespace


double EvaluatePreparedNumberExactly(EvaluatorState& state, PreparedText& prepared) {
  BeginEvaluation(state);
  EvaluatePreparedExactly(state, prepared, false);
  return state.NumericalResult;
}

std::u16string EvaluatePrepared(EvaluatorState& state, PreparedText& prepared, bool want_text) {
  BeginEvaluation(state);
  if (prepared.quick_generation == state.Words.Generation()) {
    if (const std::optional<double> v = prepared.program->RunOptimistically(state)) {
      return FinishEvaluation(state, *v, want_text);
    }
  }
  return EvaluatePreparedExactly(state, prepared, want_text);
}

void ThrowIfEveryRunFails(const PreparedText& prepared) {
  if (prepared.rewriting_failed) ThrowCallFailed(ArithmeticFailure{*prepared.rewriting_failed});
}

void SettleDiagnostic(EvaluatorState& state) {
  if (state.DiagnosticSource == nullptr || !state.Errors.ErrorCaptured) return;
  state.LastDiagnostic = ResolveDiagnostic(*state.DiagnosticSource, state.DiagnosticHostText,
                                           state.Errors.Reports, state.Host);
  state.DiagnosticSource = nullptr;
}

Diagnostic LastDiagnostic(EvaluatorState& state) {
  if (!state.Errors.ErrorCaptured) return {};
  SettleDiagnostic(state);
  return state.LastDiagnostic;
}

std::u16string EvaluateCanonical(EvaluatorState& state, bool with_tokens) {
  state.Scan.Start(with_tokens);
  ScanToken(state);
  if (state.Scan.Token.empty()) {
    ReportError(state.Errors, ERR_EMPTY, HostSite(0, 0));
    return ErrorResult(state);
  }
  const double v = EvalExpression(state);
  return FinishEvaluation(state, v, true);
}

std::u16string GetExpressionValue(EvaluatorState& state, std::u16string& Exp) {
  BeginEvaluation(state);
  BusyGuard busy(state);
  try {
    std::u16string result = EvaluateText(state, Exp);
    NoteDiagnostic(state, Exp);
    return result;
  } catch (const CallFailed&) {
    NoteDiagnostic(state, Exp);
    throw;
  }
}

}  // namespace vandrelcalc
