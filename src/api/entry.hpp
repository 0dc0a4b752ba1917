// GetExpressionValue: the one evaluation entry, and its result rendering.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/evaluator_state.hpp"
#include "api/prepared_text.hpp"
#include "base/attributes.hpp"
#include "base/bit_cast.hpp"
#include "base/limits.hpp"

namespace vandrelcalc {

inline constexpr std::u16string_view RESULT_ERROR = u"Error";
inline constexpr std::u16string_view RESULT_INF = u"Inf";
inline constexpr std::u16string_view RESULT_MINUS_INF = u"-Inf";
inline constexpr std::u16string_view RESULT_NOTE_LINE = u"VandrelCalc Note Line";
inline constexpr char16_t COMMENT_MARKER = u'\'';

// Evaluates Exp (folded and cut in place) and returns the result text. A failure that no
// stage catches is thrown as CallFailed.
std::u16string GetExpressionValue(EvaluatorState& state, std::u16string& Exp);

// Evaluates a prepared text as GetExpressionValue evaluates that text, with every effect
// the same; the result text is built only when `want_text` is set (NumericalResult is set
// either way).
std::u16string EvaluatePrepared(EvaluatorState& state, PreparedText& prepared, bool want_text);

// The same with the number alone (EvaluatePrepared's NumericalResult), by the steps that
// make every report, for a run EvaluatePreparedQuickly did not take.
double EvaluatePreparedNumberExactly(EvaluatorState& state, PreparedText& prepared);


// The commonest run of a prepared text, settled at Prepare: the register program, whose
// run calls no host code, so nothing can see the instance busy. False when it was not
// taken or flagged (then nothing has changed and the text is evaluated the exact way);
// otherwise the instance stands as after EvaluatePreparedNumberExactly.
VANDRELCALC_HOT_INLINE bool EvaluatePreparedQuickly(EvaluatorState& state,
                                                    PreparedText& prepared) {
  if (state.Busy || prepared.quick_generation != state.Words.Generation()) {
    return false;
  }
  // The run ends here: flagged as NaN, the stores' recalculation left to the caller.
  state.NumberRunEnd = [](EvaluationParts&, double value) { return value; };
  return !std::isnan(prepared.program->RunForNumber(state));
}

// Throws the CallFailed that every evaluation of the prepared text throws, if there is one:
// one the rewriting ended in (the text's code part beyond the 32,767-character bound).
void ThrowIfEveryRunFails(const PreparedText& prepared);

// The diagnostic of the last evaluation; empty when it reported no error.
Diagnostic LastDiagnostic(EvaluatorState& state);

// Works out the last evaluation's diagnostic now, while the host's words it was evaluated
// with still stand: called before they change.
void SettleDiagnostic(EvaluatorState& state);

// Steps after the rewriting: scan, evaluate RestText (already canonical), render, list.
// Failures propagate as ArithmeticFailure. `with_tokens`: the rewriting cut the names and
// numbers of RestText into the cursor's Tokens.
std::u16string EvaluateCanonical(EvaluatorState& state, bool with_tokens = false);

}  // namespace vandrelcalc
