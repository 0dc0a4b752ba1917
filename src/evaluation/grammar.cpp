// Grammar: recursive descent over the token stream, computing while it reads.
//
// Every level takes the value it may leave unchanged and returns the new value: passing
// doubles by value keeps the recursive frames free of address-taken locals, which keeps
// deep nesting cheap on the stack under AddressSanitizer too.
#include "evaluation/grammar.hpp"

#include <cmath>
#include <cstddef>

#include "base/errors.hpp"
#include "base/failure.hpp"
#include "base/number_text.hpp"
#include "evaluation/operators.hpp"
#include "functions/apply.hpp"
#include "functions/host_functions.hpp"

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

double EvalCommaList(EvaluationParts& state, double value);

#if defined(__OPTIMIZE__)
[[gnu::always_inline]]
#endif
inline void Next(EvaluationParts& state) {
  NextToken(state);
}

bool IsSymbol(const EvaluationParts& state, Op op) noexcept {
  // TokenOp is Op::None for every token that is no symbol.
  return state.Scan.TokenOp == op;
}

// Reports n at the current token. Out of line and cold: the levels that report are inlined
// into one another, and their frames stay as small as they were without the site.
[[gnu::noinline, gnu::cold]] void ReportAtToken(EvaluationParts& state, ErrorCode n) {
  ReportError(state.Errors, n, state.Scan.TokenSite());
}

// Thrown when the nesting bound is hit, after its error was reported, and caught once by
// EvalExpression: nothing more of the evaluation is read or computed.
struct NestingAbandoned {};

// Counts one open group for as long as it lives; the group past the bound reports the
// overflow and abandons the evaluation.
class GroupDepthGuard {
 public:
  explicit GroupDepthGuard(EvaluationParts& state) : depth_(state.GroupDepth) {
    if (depth_ >= MAX_GROUP_DEPTH) {
      ReportAtToken(state, ERR_OVERFLOW);
      throw NestingAbandoned{};
    }
    ++depth_;
  }
  ~GroupDepthGuard() { --depth_; }
  GroupDepthGuard(const GroupDepthGuard&) = delete;
  GroupDepthGuard& operator=(const GroupDepthGuard&) = delete;

 private:
  int& depth_;
};

// A number token the scanner did not read on the way. One that does not read as a number
// fails here without unwinding; the reading still throws a number beyond the double range.
[[gnu::noinline]] Checked<double> ReadNumberToken(std::u16string_view token) {
  if (!ReadsAsNumber(token)) return Failure::Other;
  return ReadNumber(token);
}

// operand -> number | variable
// A failure of its steps is reported at the token, which stays. The scanner's and the
// variable table's failures are thrown (they end the call anywhere else): caught here too.
VANDRELCALC_LEVEL double EvalOperand(EvaluationParts& state, double value) {
  const Cursor& scan = state.Scan;
  try {
    switch (scan.TokenKind) {
      case TK_NUMBER: {
        const Checked<double> number =
            scan.TokenNumberRead ? Checked<double>{scan.TokenNumber} : ReadNumberToken(scan.Token);
        if (number.Failed()) {
          ReportAtToken(state, ErrorNumberOf(number.Why()));
          break;
        }
        value = number.Value();
        Next(state);
        break;
      }
      case TK_FUNCTION:
        break;  // the function-call level handles it
      case TK_VARIABLE:
        value = scan.TokenSlot != 0 ? state.Vars.ValueAt(scan.TokenSlot)
                                    : state.Vars.Read(scan.Token);
        Next(state);
        break;
      default:
        ReportAtToken(state, ERR_SYNTAX);
        break;
    }
  } catch (const ArithmeticFailure& failure) {
    ReportAtToken(state, ErrorNumberOf(failure.Kind()));
  }
  return value;
}

// group -> "(" comma-list ")" | operand
VANDRELCALC_LEVEL double EvalGroup(EvaluationParts& state, double value) {
  if (!IsSymbol(state, Op::LParen)) return EvalOperand(state, value);
  {
    const GroupDepthGuard open(state);
    Next(state);
    value = EvalCommaList(state, value);
  }
  if (IsSymbol(state, Op::RParen)) {
    Next(state);
  } else {
    ReportAtToken(state, ERR_PARENS);
  }
  return value;
}

// call -> group [ function group ]
VANDRELCALC_LEVEL double EvalFunctionCall(EvaluationParts& state, double value) {
  const bool started_on_function = state.Scan.TokenKind == TK_FUNCTION;
  value = EvalGroup(state, value);
  if (state.Scan.TokenKind != TK_FUNCTION) return value;
  // A group or operand directly followed by a function name: the rewriting refuses that,
  // but a TAB or CR LF join can still bring it here.
  if (!started_on_function) ReportAtToken(state, ERR_SYNTAX);
  // The function and where its name starts (its reports point there), in one word.
  const std::uint64_t function_and_start =
      static_cast<std::uint64_t>(state.Scan.TokenFunction) |
      static_cast<std::uint64_t>(state.Scan.RestPos - state.Scan.Token.size()) << 8;
  const std::int32_t host_function = state.Scan.TokenSlot;
  Next(state);
  value = EvalGroup(state, value);
  const auto function = static_cast<FunctionId>(function_and_start & 0xFF);
  state.Errors.FunctionSite = static_cast<std::uint32_t>(function_and_start >> 8);
  if (function == FunctionId::Host) {
    ApplyHostFunction(state.Host->FunctionAt(static_cast<std::uint32_t>(host_function)),
                      state.Args, state.Errors, value);
  } else {
    ApplyFunction(function, state.Args, state.Random, state.Errors, value);
  }
  return value;
}

// unary -> { "+" | "-" } call
[[gnu::noinline]] double EvalSignedCall(EvaluationParts& state, double value) {
  bool negate = false;
  while (IsSymbol(state, Op::Plus) || IsSymbol(state, Op::Minus)) {
    if (state.Scan.TokenOp == Op::Minus) negate = !negate;
    Next(state);
  }
  value = EvalFunctionCall(state, value);
  return negate ? -value : value;
}

// The unary level, with its commonest operand taken without the call: a number read on
// the way or a known variable, after which no function name can follow (a name or number
// always ends at a symbol or the end of the text).
VANDRELCALC_LEVEL double EvalUnary(EvaluationParts& state, double value) {
  const Cursor& scan = state.Scan;
  if (scan.TokenKind == TK_NUMBER && scan.TokenNumberRead) {
    value = scan.TokenNumber;
  } else if (scan.TokenKind == TK_VARIABLE && scan.TokenSlot != 0) {
    value = state.Vars.ValueAt(scan.TokenSlot);
  } else {
    return EvalSignedCall(state, value);
  }
  Next(state);
  return value;
}

// One left-to-right binary level. The right operand belongs to the level: 0 on entry,
// and it keeps its last content from one operator to the next.
template <double (*NextLevel)(EvaluationParts&, double), OperatorLevel LEVEL>
VANDRELCALC_LEVEL double EvalBinaryLevel(EvaluationParts& state, double value) {
  value = NextLevel(state, value);
  double right = 0;
  while (LevelOf(state.Scan.TokenOp) == LEVEL) {  // Op::None has no level
    // The operator and where it ends (for its errors) in one word: each inlined level keeps
    // one register for them, and the frames stay small.
    const std::uint64_t op_and_end = static_cast<std::uint64_t>(state.Scan.TokenOp) |
                                     static_cast<std::uint64_t>(state.Scan.RestPos) << 8;
    Next(state);
    right = NextLevel(state, right);
    ApplyBinaryOperator(state.Errors, static_cast<Op>(op_and_end & 0xFF), value, right,
                        static_cast<std::uint32_t>(op_and_end >> 8));
  }
  return value;
}

// power -> unary { "^" unary }
VANDRELCALC_LEVEL double EvalPower(EvaluationParts& state, double value) {
  return EvalBinaryLevel<EvalUnary, OperatorLevel::Power>(state, value);
}
// multiplicative -> power { ("/" | "*" | "\" | "%") power }
VANDRELCALC_LEVEL double EvalMultiplicative(EvaluationParts& state, double value) {
  return EvalBinaryLevel<EvalPower, OperatorLevel::Multiplicative>(state, value);
}
// additive -> multiplicative { ("+" | "-") multiplicative }
VANDRELCALC_LEVEL double EvalAdditive(EvaluationParts& state, double value) {
  return EvalBinaryLevel<EvalMultiplicative, OperatorLevel::Additive>(state, value);
}
// comparison -> additive { (">" | "==" | "<" | ">=" | "<=" | "<>") additive }
VANDRELCALC_LEVEL double EvalComparison(EvaluationParts& state, double value) {
  return EvalBinaryLevel<EvalAdditive, OperatorLevel::Comparison>(state, value);
}
// logical -> comparison { ("|" | "&" | "!" | "~") comparison }
VANDRELCALC_LEVEL double EvalLogical(EvaluationParts& state, double value) {
  return EvalBinaryLevel<EvalComparison, OperatorLevel::Logical>(state, value);
}

// assignment -> variable "=" logical | logical
double EvalAssignment(EvaluationParts& state, double value) {
  Cursor& scan = state.Scan;
  if (scan.TokenKind == TK_VARIABLE) {
    const std::u16string_view name = scan.Token;
    const Cursor::Mark after_name = scan.Here();
    const std::int32_t name_slot = scan.TokenSlot;
    const std::int32_t slot = name_slot != 0 ? name_slot : state.Vars.Index(name);
    Next(state);
    if (IsSymbol(state, Op::Assign)) {
      Next(state);
      value = EvalLogical(state, value);
      // Stored whatever the right-hand side reported; the token after it is left for
      // the levels above.
      state.Vars.Store(slot, value);
      return value;
    }
    // Not an assignment: put the look-ahead back. Rescanning from just after the name
    // reads the same symbol again, as splicing its text back in front would.
    scan.GoBack(after_name);
    scan.Token = name;
    scan.TokenKind = TK_VARIABLE;
    scan.TokenOp = Op::None;
    scan.TokenSlot = name_slot;
  }
  value = EvalLogical(state, value);
  if (IsSymbol(state, Op::Assign)) ReportAtToken(state, ERR_SYNTAX);
  return value;
}

// comma-list -> assignment { "," assignment }
// Leaves one value per item in ArgList.
double EvalCommaList(EvaluationParts& state, double value) {
  value = EvalAssignment(state, value);
  if (!IsSymbol(state, Op::Comma)) {
    // One item, as in most groups: it goes to ArgList directly.
    state.Args.Values.clear();
    state.Args.Values.push_back(value);
    state.Args.Exists = true;
    return value;
  }
  const std::size_t first_item = state.ListScratch.size();
  state.ListScratch.push_back(value);
  double right = 0;
  while (IsSymbol(state, Op::Comma)) {
    Next(state);
    right = EvalAssignment(state, right);
    ApplyBinaryOperator(state.Errors, Op::Comma, value, right, 0);
    state.ListScratch.push_back(value);
  }
  state.Args.Values.assign(state.ListScratch.begin() + static_cast<std::ptrdiff_t>(first_item),
                           state.ListScratch.end());
  state.Args.Exists = true;
  state.ListScratch.resize(first_item);
  return value;
}

}  // namespace

double EvalExpression(EvaluationParts& state) {
  state.GroupDepth = 0;
  state.ListScratch.clear();
  try {
    const double value = EvalCommaList(state, 0.0);
    // Tokens the top-level list could not read are a syntax error, unless an earlier
    // error already explains them.
    if (state.Scan.TokenKind != TK_NONE && !state.Errors.ErrorCaptured) {
      ReportAtToken(state, ERR_SYNTAX);
    }
    return value;
  } catch (const NestingAbandoned&) {
    return 0.0;
  }
}

}  // namespace vandrelcalc
