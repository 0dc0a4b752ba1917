// Grammar: recursive descent over the token stream, computing while it reads.
//
// Every level takes the value it may leave unchanged and returns the new value: passing
// doubles by value keeps the recursive frames free of address-taken locals, which keeps
// deep nesting cheap on the stack under AddressSanitizer too.
#include "engine/grammar.hpp"

#include <cmath>

#include "engine/errors.hpp"
#include "engine/failure.hpp"
#include "engine/number_text.hpp"
#include "functions/apply.hpp"

namespace vandrelcalc {
namespace {

// The binary levels are inlined into the assignment level, and the function call, group
// and operand into the unary level: an operand costs two calls per group instead of
// eleven, and each merged frame stays small (a few doubles), so nesting still fits a
// small stack. The unary level stays out of line, as each binary level reads its next
// level at two places.
// Unoptimised builds keep every level a function of its own: there, forced inlining gives
// each inlined copy's locals their own stack slots, and deep nesting would need a much
// larger stack.
#if defined(__OPTIMIZE__)
#define VANDRELCALC_LEVEL [[gnu::always_inline]] inline
#else
#define VANDRELCALC_LEVEL inline
#endif

double EvalCommaList(EvaluatorState& state, double value);

bool IsSymbol(const EvaluatorState& state, Op op) noexcept {
  return state.TokenKind == TK_DELIMITER && state.TokenOp == op;
}

// The nesting bound was hit: nothing more is read or computed.
void Abandon(EvaluatorState& state) noexcept {
  state.Abandoned = true;
  state.TokenKind = TK_NONE;
  state.Token = {};
  state.TokenOp = Op::None;
  state.RestPos = state.RestEnd;
}

// operand -> number | variable
VANDRELCALC_LEVEL double EvalOperand(EvaluatorState& state, double value) {
  try {
    switch (state.TokenKind) {
      case TK_NUMBER:
        value = state.TokenNumberRead ? state.TokenNumber : ReadNumber(state.Token);
        ScanToken(state);
        break;
      case TK_FUNCTION:
        break;  // the function-call level handles it
      case TK_VARIABLE:
        value = state.TokenSlot != 0 ? state.Vars.ValueAt(state.TokenSlot)
                                     : state.Vars.Read(state.Token);
        ScanToken(state);
        break;
      default:
        ReportError(state, ERR_SYNTAX);
        break;
    }
  } catch (const ArithmeticFailure& failure) {
    ReportError(state, failure.overflow ? ERR_OVERFLOW : ERR_UNKNOWN);
  }
  return value;
}

// group -> "(" comma-list ")" | operand
VANDRELCALC_LEVEL double EvalGroup(EvaluatorState& state, double value) {
  if (!IsSymbol(state, Op::LParen)) return EvalOperand(state, value);
  if (state.GroupDepth >= MAX_GROUP_DEPTH) {
    ReportError(state, ERR_OVERFLOW);
    Abandon(state);
    return value;
  }
  ++state.GroupDepth;
  ScanToken(state);
  value = EvalCommaList(state, value);
  --state.GroupDepth;
  if (state.Abandoned) return value;
  if (IsSymbol(state, Op::RParen)) {
    ScanToken(state);
  } else {
    ReportError(state, ERR_PARENS);
  }
  return value;
}

// call -> group [ function group ]
VANDRELCALC_LEVEL double EvalFunctionCall(EvaluatorState& state, double value) {
  const bool started_on_function = state.TokenKind == TK_FUNCTION;
  value = EvalGroup(state, value);
  if (state.Abandoned || state.TokenKind != TK_FUNCTION) return value;
  // A group or operand directly followed by a function name: the rewriting refuses that,
  // but a TAB or CR LF join can still bring it here.
  if (!started_on_function) ReportError(state, ERR_SYNTAX);
  const FunctionId function = state.TokenFunction;
  ScanToken(state);
  value = EvalGroup(state, value);
  if (state.Abandoned) return value;
  ApplyFunction(state, function, value);
  return value;
}

// unary -> { "+" | "-" } call
[[gnu::noinline]] double EvalUnary(EvaluatorState& state, double value) {
  bool negate = false;
  while (IsSymbol(state, Op::Plus) || IsSymbol(state, Op::Minus)) {
    if (state.TokenOp == Op::Minus) negate = !negate;
    ScanToken(state);
  }
  value = EvalFunctionCall(state, value);
  return negate ? -value : value;
}

// "," and the four arithmetic operators with a finite result cannot fail: they need neither the
// call nor the failure checks of ApplyOperator, which gets every other case (and computes
// the same result for those it is handed back).
VANDRELCALC_LEVEL void ApplyBinaryOperator(EvaluatorState& state, Op op, double& left,
                                           double right) {
  double result;
  switch (op) {
    case Op::Comma:
      left = right;
      return;
    case Op::Plus: result = left + right; break;
    case Op::Minus: result = left - right; break;
    case Op::Mul: result = left * right; break;
    case Op::Div:
      if (right == 0) {
        ApplyOperator(state, op, left, right);
        return;
      }
      result = left / right;
      break;
    default:
      ApplyOperator(state, op, left, right);
      return;
  }
  if (std::isfinite(result)) {
    left = result;
    return;
  }
  ApplyOperator(state, op, left, right);
}

// One left-to-right binary level. The right operand belongs to the level: 0 on entry,
// and it keeps its last content from one operator to the next.
template <double (*Next)(EvaluatorState&, double), bool (*IsLevelOperator)(Op)>
VANDRELCALC_LEVEL double EvalBinaryLevel(EvaluatorState& state, double value) {
  value = Next(state, value);
  double right = 0;
  while (!state.Abandoned && state.TokenKind == TK_DELIMITER && IsLevelOperator(state.TokenOp)) {
    const Op op = state.TokenOp;
    ScanToken(state);
    right = Next(state, right);
    if (state.Abandoned) break;
    ApplyBinaryOperator(state, op, value, right);
  }
  return value;
}

bool IsPowerOperator(Op op) { return op == Op::Pow; }
bool IsMultiplicativeOperator(Op op) {
  return op == Op::Div || op == Op::Mul || op == Op::IntDiv || op == Op::Mod;
}
bool IsAdditiveOperator(Op op) { return op == Op::Plus || op == Op::Minus; }
bool IsComparisonOperator(Op op) {
  return op == Op::Gt || op == Op::Eq || op == Op::Lt || op == Op::Ge || op == Op::Le ||
         op == Op::Ne;
}
bool IsLogicalOperator(Op op) {
  return op == Op::Or || op == Op::And || op == Op::Xor || op == Op::Eqv;
}

// power -> unary { "^" unary }
VANDRELCALC_LEVEL double EvalPower(EvaluatorState& state, double value) {
  return EvalBinaryLevel<EvalUnary, IsPowerOperator>(state, value);
}
// multiplicative -> power { ("/" | "*" | "\" | "%") power }
VANDRELCALC_LEVEL double EvalMultiplicative(EvaluatorState& state, double value) {
  return EvalBinaryLevel<EvalPower, IsMultiplicativeOperator>(state, value);
}
// additive -> multiplicative { ("+" | "-") multiplicative }
VANDRELCALC_LEVEL double EvalAdditive(EvaluatorState& state, double value) {
  return EvalBinaryLevel<EvalMultiplicative, IsAdditiveOperator>(state, value);
}
// comparison -> additive { (">" | "==" | "<" | ">=" | "<=" | "<>") additive }
VANDRELCALC_LEVEL double EvalComparison(EvaluatorState& state, double value) {
  return EvalBinaryLevel<EvalAdditive, IsComparisonOperator>(state, value);
}
// logical -> comparison { ("|" | "&" | "!" | "~") comparison }
VANDRELCALC_LEVEL double EvalLogical(EvaluatorState& state, double value) {
  return EvalBinaryLevel<EvalComparison, IsLogicalOperator>(state, value);
}

// assignment -> variable "=" logical | logical
double EvalAssignment(EvaluatorState& state, double value) {
  if (state.TokenKind == TK_VARIABLE) {
    const std::u16string_view name = state.Token;
    const std::size_t after_name = state.RestPos;
    const std::int32_t name_slot = state.TokenSlot;
    const std::int32_t slot = name_slot != 0 ? name_slot : state.Vars.Index(name);
    ScanToken(state);
    if (IsSymbol(state, Op::Assign)) {
      ScanToken(state);
      value = EvalLogical(state, value);
      if (state.Abandoned) return value;
      // Stored whatever the right-hand side reported; the token after it is left for
      // the levels above.
      state.Vars.Store(slot, value);
      return value;
    }
    // Not an assignment: put the look-ahead back. Rescanning from just after the name
    // reads the same symbol again, as splicing its text back in front would.
    state.RestPos = after_name;
    state.Token = name;
    state.TokenKind = TK_VARIABLE;
    state.TokenOp = Op::None;
    state.TokenSlot = name_slot;
  }
  value = EvalLogical(state, value);
  if (!state.Abandoned && IsSymbol(state, Op::Assign)) ReportError(state, ERR_SYNTAX);
  return value;
}

// comma-list -> assignment { "," assignment }
// Leaves one value per item in ArgList.
double EvalCommaList(EvaluatorState& state, double value) {
  value = EvalAssignment(state, value);
  if (state.Abandoned) return value;
  if (!IsSymbol(state, Op::Comma)) {
    // One item, as in most groups: it goes to ArgList directly.
    state.ArgValues.clear();
    state.ArgValues.push_back(value);
    state.ArgListExists = true;
    return value;
  }
  const std::size_t first_item = state.ListScratch.size();
  state.ListScratch.push_back(value);
  double right = 0;
  while (IsSymbol(state, Op::Comma)) {
    ScanToken(state);
    right = EvalAssignment(state, right);
    if (state.Abandoned) break;
    ApplyBinaryOperator(state, Op::Comma, value, right);
    state.ListScratch.push_back(value);
  }
  if (!state.Abandoned) {
    state.ArgValues.assign(state.ListScratch.begin() + static_cast<std::ptrdiff_t>(first_item),
                           state.ListScratch.end());
    state.ArgListExists = true;
  }
  state.ListScratch.resize(first_item);
  return value;
}

}  // namespace

double EvalExpression(EvaluatorState& state) {
  const double value = EvalCommaList(state, 0.0);
  // Tokens the top-level list could not read are a syntax error, unless an earlier error
  // already explains them.
  if (!state.Abandoned && state.TokenKind != TK_NONE && !state.ErrorCaptured) {
    ReportError(state, ERR_SYNTAX);
  }
  return value;
}

}  // namespace vandrelcalc
