// Grammar: recursive descent over the token stream, written once over its actions.
//
// The levels read; what a level does with what it read is an action of the policy it is
// instantiated with. InPlace computes while the grammar reads, for the evaluations;
// ProgramCompiler writes the steps of a program instead (program_compiler.hpp), and
// NameCollector notes the names the text uses (name_collector.hpp). All read
// the same text the same way, and the compiler refuses at every report made while reading:
// a text the grammar would report for while reading never compiles.
//
// Every level takes the value it may leave unchanged and returns the new value: passing
// doubles by value keeps the recursive frames free of address-taken locals, which keeps
// deep nesting cheap on the stack under AddressSanitizer too.
#include "evaluation/grammar.hpp"

#include <cmath>
#include <cstddef>

#include "base/ascii.hpp"
#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "base/failure.hpp"
#include "base/number_text.hpp"
#include "evaluation/name_collector.hpp"
#include "evaluation/operators.hpp"
#include "evaluation/program_compiler.hpp"
#include "functions/apply.hpp"
#include "functions/host_functions.hpp"

namespace vandrelcalc {
namespace {

// The binary levels are inlined into the assignment level, and the function call, group
// and operand into the unary level: an operand costs two calls per group instead of
// eleven, and each merged frame stays small (a few doubles), so nesting still fits a
// small stack. The unary level stays out of line, as each binary level reads its next
// level at two places. InPlace's actions are inlined where the levels call them, so the
// computing grammar is what it would be with them written out in the levels.

template <class A>
double EvalCommaList(typename A::Parts& state, double value);

VANDRELCALC_HOT_INLINE void Next(ScanParts& state) { NextToken(state); }

bool IsSymbol(const ScanParts& state, Op op) noexcept {
  // TokenOp is Op::None for every token that is no symbol.
  return state.Scan.TokenOp == op;
}

// Reports n at the current token. Out of line and cold: the levels that report are inlined
// into one another, and their frames stay as small as they were without the site.
VANDRELCALC_COLD void ReportAtToken(ScanParts& state, ErrorCode n) {
  ReportError(state.Errors, n, state.Scan.TokenSite());
}

// A variable token without a slot: one that needs folding, read by its text, or under
// strict names one that is no variable, which is ERR_UNDEFINED and stays uncreated.
VANDRELCALC_COLD double ReadUnslotted(EvaluationParts& state) {
  const std::u16string_view name = state.Scan.Token;
  if (state.StrictNames && !state.Vars.Exists(name)) {
    ReportAtToken(state, ERR_UNDEFINED);
    return 0;
  }
  return state.Vars.Read(name);
}

// The target of an assignment to a token without a slot; 0 under strict names for a name
// that is no variable yet, which the store creates.
VANDRELCALC_COLD std::int32_t UnslottedTarget(EvaluationParts& state, std::u16string_view name) {
  if (state.StrictNames && !state.Vars.Exists(name)) return 0;
  return state.Vars.Index(name);
}

// Under strict names, the store that creates its variable. An evaluation that has reported
// an error creates none: "x = x + 1" leaves an undefined x undefined.
VANDRELCALC_COLD void StoreIntoNew(EvaluationParts& state, std::u16string_view name,
                                   double value) {
  if (state.Errors.ErrorCaptured) return;
  state.Vars.Store(state.Vars.Add(name), value);
}

// An assignment target the host keeps read-only, found where the rewriting could not see
// the name whole (a TAB inside it or before the "="): the store reports at the name
// instead. Encoded as a negative target, -1 - the name's canonical position.
// 0 for a name that is not read-only.
VANDRELCALC_COLD std::int32_t ReadOnlyTarget(ScanParts& state, std::u16string_view name) {
  if (!state.Host->IsReadOnly(FoldedName(name))) return 0;
  return -1 - static_cast<std::int32_t>(name.data() - state.Scan.RestText.data());
}

VANDRELCALC_COLD void ReportReadOnlyStore(ScanParts& state, std::int32_t target) {
  const auto at = static_cast<std::uint32_t>(-1 - target);
  ReportError(state.Errors, ERR_CONST_ASSIGN, {ErrorSite::Kind::CanonicalName, {at, at}});
}

// The actions that compute in place: the evaluation's own.
struct InPlace {
  using Parts = EvaluationParts;

  // A report made while reading: at the token, which stays.
  static void Report(Parts& state, ErrorCode n) { ReportAtToken(state, n); }

  // Operands: a number, a variable with its slot, and one that may have none (a name
  // that needs folding is read by its text).
  VANDRELCALC_HOT_INLINE static double Number(Parts&, double number) { return number; }
  VANDRELCALC_HOT_INLINE static double KnownVariable(Parts& state) {
    return state.Vars.ValueAt(state.Scan.TokenSlot);
  }
  VANDRELCALC_HOT_INLINE static double Variable(Parts& state) {
    const Cursor& scan = state.Scan;
    return scan.TokenSlot != 0 ? state.Vars.ValueAt(scan.TokenSlot) : ReadUnslotted(state);
  }

  VANDRELCALC_HOT_INLINE static double Negate(Parts&, double value) { return -value; }
  VANDRELCALC_HOT_INLINE static double Binary(Parts& state, Op op, std::uint32_t op_end,
                                              double value, double right) {
    ApplyBinaryOperator(state.Errors, op, value, right, op_end);
    return value;
  }

  // A group's value is its last item.
  VANDRELCALC_HOT_INLINE static double GroupValue(Parts&, double value) { return value; }
  // A function read without a group of its own reads the list completed before.
  VANDRELCALC_HOT_INLINE static void ArgumentsWithoutGroup(Parts&) {}
  // "()" after a host's function that takes no arguments: a list of no items.
  static double EmptyList(Parts& state) {
    state.Args.SetMany().clear();
    return 0;
  }
  VANDRELCALC_HOT_INLINE static double Call(Parts& state, FunctionId function,
                                            std::uint32_t name_start, std::int32_t host_function,
                                            double value) {
    state.Errors.FunctionSite = name_start;
    if (function == FunctionId::Host) {
      ApplyHostFunction(state.Host->FunctionAt(static_cast<std::uint32_t>(host_function)),
                        state.Args, state.Errors, value);
    } else {
      ApplyFunction(function, state.Args, state.Random, state.Errors, value);
    }
    return value;
  }

  // The variable an assignment stores into, found before the "=" is read.
  VANDRELCALC_HOT_INLINE static std::int32_t AssignmentTarget(Parts& state,
                                                              std::u16string_view name,
                                                              std::int32_t name_slot) {
    if (state.Host != nullptr && state.Host->HasReadOnly()) [[unlikely]] {
      if (const std::int32_t refused = ReadOnlyTarget(state, name); refused < 0) return refused;
    }
    return name_slot != 0 ? name_slot : UnslottedTarget(state, name);
  }
  VANDRELCALC_HOT_INLINE static void Store(Parts& state, std::int32_t target,
                                           std::u16string_view name, double value) {
    if (target <= 0) [[unlikely]] {
      if (target < 0) {
        ReportReadOnlyStore(state, target);
      } else {
        StoreIntoNew(state, name, value);
      }
      return;
    }
    state.Vars.Store(target, value);
  }

  // The comma list leaves its items in ArgList: one item directly, as in most groups;
  // several through ListScratch, where the items of the lists still open wait.
  VANDRELCALC_HOT_INLINE static void OneItemList(Parts& state, double value) {
    state.Args.SetOne(value);
  }
  VANDRELCALC_HOT_INLINE static std::size_t OpenList(Parts& state, double first) {
    const std::size_t first_item = state.ListScratch.size();
    state.ListScratch.push_back(first);
    return first_item;
  }
  VANDRELCALC_HOT_INLINE static double AddItem(Parts& state, double value, double item) {
    ApplyBinaryOperator(state.Errors, Op::Comma, value, item, 0);
    state.ListScratch.push_back(value);
    return value;
  }
  VANDRELCALC_HOT_INLINE static void CloseList(Parts& state, std::size_t first_item) {
    state.Args.SetMany().assign(
        state.ListScratch.begin() + static_cast<std::ptrdiff_t>(first_item),
        state.ListScratch.end());
    state.ListScratch.resize(first_item);
  }
};

// Thrown when the nesting bound is hit, after its error was reported, and caught once by
// EvalTop: nothing more of the evaluation is read or computed.
struct NestingAbandoned {};

// Counts one open group for as long as it lives; the group past the bound reports the
// overflow and abandons the evaluation.
template <class A>
class GroupDepthGuard {
 public:
  explicit GroupDepthGuard(typename A::Parts& state) : depth_(state.GroupDepth) {
    if (depth_ >= MAX_GROUP_DEPTH) {
      A::Report(state, ERR_OVERFLOW);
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
VANDRELCALC_OUT_OF_LINE Checked<double> ReadNumberToken(std::u16string_view token) {
  if (!ReadsAsNumber(token)) return Failure::Other;
  return ReadNumber(token);
}

// operand -> number | variable
// A failure of its steps is reported at the token, which stays. The scanner's and the
// variable table's failures are thrown (they end the call anywhere else): caught here too.
template <class A>
VANDRELCALC_HOT_INLINE double EvalOperand(typename A::Parts& state, double value) {
  const Cursor& scan = state.Scan;
  try {
    switch (scan.TokenKind) {
      case TK_NUMBER: {
        const Checked<double> number =
            scan.TokenNumberRead ? Checked<double>{scan.TokenNumber} : ReadNumberToken(scan.Token);
        if (number.Failed()) {
          A::Report(state, ErrorNumberOf(number.Why()));
          break;
        }
        value = A::Number(state, number.Value());
        Next(state);
        break;
      }
      case TK_FUNCTION:
        break;  // the function-call level handles it
      case TK_VARIABLE:
        value = A::Variable(state);
        Next(state);
        break;
      default:
        A::Report(state, ERR_SYNTAX);
        break;
    }
  } catch (const ArithmeticFailure& failure) {
    A::Report(state, ErrorNumberOf(failure.Kind()));
  }
  return value;
}

// group -> "(" comma-list ")" | operand
// arguments -> "(" ")" | group      ("()" only where `takes_none`)
// A function's group (ARGUMENTS) leaves its items for the function; any other keeps its
// last. An empty group elsewhere stays the syntax error at ")" it always was.
template <class A, bool ARGUMENTS = false>
VANDRELCALC_HOT_INLINE double EvalGroup(typename A::Parts& state, double value,
                                        bool takes_none = false) {
  if (!IsSymbol(state, Op::LParen)) {
    if constexpr (ARGUMENTS) A::ArgumentsWithoutGroup(state);
    return EvalOperand<A>(state, value);
  }
  {
    const GroupDepthGuard<A> open(state);
    Next(state);
    if constexpr (ARGUMENTS) {
      if (takes_none && IsSymbol(state, Op::RParen)) {
        Next(state);
        return A::EmptyList(state);
      }
    }
    value = EvalCommaList<A>(state, value);
  }
  if (IsSymbol(state, Op::RParen)) {
    Next(state);
  } else {
    A::Report(state, ERR_PARENS);
  }
  if constexpr (!ARGUMENTS) value = A::GroupValue(state, value);
  return value;
}

// Whether the function may be called with "()": a host's function whose minimum is no
// argument. The built-ins all take one at least.
template <class Parts>
bool TakesNoArguments(const Parts& state, FunctionId function, std::int32_t host_function) {
  return function == FunctionId::Host &&
         state.Host->FunctionAt(static_cast<std::uint32_t>(host_function)).min_arguments == 0;
}

// call -> group [ function arguments ]
template <class A>
VANDRELCALC_HOT_INLINE double EvalFunctionCall(typename A::Parts& state, double value) {
  const bool started_on_function = state.Scan.TokenKind == TK_FUNCTION;
  value = EvalGroup<A>(state, value);
  if (state.Scan.TokenKind != TK_FUNCTION) return value;
  // A group or operand directly followed by a function name: the rewriting refuses that,
  // but a TAB or CR LF join can still bring it here.
  if (!started_on_function) A::Report(state, ERR_SYNTAX);
  // The function and where its name starts (its reports point there), in one word.
  const std::uint64_t function_and_start =
      static_cast<std::uint64_t>(state.Scan.TokenFunction) |
      static_cast<std::uint64_t>(state.Scan.RestPos - state.Scan.Token.size()) << 8;
  const std::int32_t host_function = state.Scan.TokenSlot;
  const bool takes_none = TakesNoArguments(state, state.Scan.TokenFunction, host_function);
  Next(state);
  value = EvalGroup<A, true>(state, value, takes_none);
  return A::Call(state, static_cast<FunctionId>(function_and_start & 0xFF),
                 static_cast<std::uint32_t>(function_and_start >> 8), host_function, value);
}

// unary -> { "+" | "-" } call
template <class A>
VANDRELCALC_OUT_OF_LINE double EvalSignedCall(typename A::Parts& state, double value) {
  bool negate = false;
  while (IsSymbol(state, Op::Plus) || IsSymbol(state, Op::Minus)) {
    if (state.Scan.TokenOp == Op::Minus) negate = !negate;
    Next(state);
  }
  value = EvalFunctionCall<A>(state, value);
  return negate ? A::Negate(state, value) : value;
}

// The unary level, with its commonest operand taken without the call: a number read on
// the way or a known variable, after which no function name can follow (a name or number
// always ends at a symbol or the end of the text).
template <class A>
VANDRELCALC_HOT_INLINE double EvalUnary(typename A::Parts& state, double value) {
  const Cursor& scan = state.Scan;
  if (scan.TokenKind == TK_NUMBER && scan.TokenNumberRead) {
    value = A::Number(state, scan.TokenNumber);
  } else if (scan.TokenKind == TK_VARIABLE && scan.TokenSlot != 0) {
    value = A::KnownVariable(state);
  } else {
    return EvalSignedCall<A>(state, value);
  }
  Next(state);
  return value;
}

// One left-to-right binary level. The right operand belongs to the level: 0 on entry,
// and it keeps its last content from one operator to the next.
template <class A, double (*NextLevel)(typename A::Parts&, double), OperatorLevel LEVEL>
VANDRELCALC_HOT_INLINE double EvalBinaryLevel(typename A::Parts& state, double value) {
  value = NextLevel(state, value);
  double right = 0;
  while (LevelOf(state.Scan.TokenOp) == LEVEL) {  // Op::None has no level
    // The operator and where it ends (for its errors) in one word: each inlined level keeps
    // one register for them, and the frames stay small.
    const std::uint64_t op_and_end = static_cast<std::uint64_t>(state.Scan.TokenOp) |
                                     static_cast<std::uint64_t>(state.Scan.RestPos) << 8;
    Next(state);
    right = NextLevel(state, right);
    value = A::Binary(state, static_cast<Op>(op_and_end & 0xFF),
                      static_cast<std::uint32_t>(op_and_end >> 8), value, right);
  }
  return value;
}

// power -> unary { "^" unary }
template <class A>
VANDRELCALC_HOT_INLINE double EvalPower(typename A::Parts& state, double value) {
  return EvalBinaryLevel<A, EvalUnary<A>, OperatorLevel::Power>(state, value);
}
// multiplicative -> power { ("/" | "*" | "\" | "%") power }
template <class A>
VANDRELCALC_HOT_INLINE double EvalMultiplicative(typename A::Parts& state, double value) {
  return EvalBinaryLevel<A, EvalPower<A>, OperatorLevel::Multiplicative>(state, value);
}
// additive -> multiplicative { ("+" | "-") multiplicative }
template <class A>
VANDRELCALC_HOT_INLINE double EvalAdditive(typename A::Parts& state, double value) {
  return EvalBinaryLevel<A, EvalMultiplicative<A>, OperatorLevel::Additive>(state, value);
}
// comparison -> additive { (">" | "==" | "<" | ">=" | "<=" | "<>") additive }
template <class A>
VANDRELCALC_HOT_INLINE double EvalComparison(typename A::Parts& state, double value) {
  return EvalBinaryLevel<A, EvalAdditive<A>, OperatorLevel::Comparison>(state, value);
}
// logical -> comparison { ("|" | "&" | "!" | "~") comparison }
template <class A>
VANDRELCALC_HOT_INLINE double EvalLogical(typename A::Parts& state, double value) {
  return EvalBinaryLevel<A, EvalComparison<A>, OperatorLevel::Logical>(state, value);
}

// assignment -> variable "=" logical | logical
template <class A>
double EvalAssignment(typename A::Parts& state, double value) {
  Cursor& scan = state.Scan;
  if (scan.TokenKind == TK_VARIABLE) {
    const std::u16string_view name = scan.Token;
    const Cursor::Mark after_name = scan.Here();
    const std::int32_t name_slot = scan.TokenSlot;
    const std::int32_t target = A::AssignmentTarget(state, name, name_slot);
    Next(state);
    if (IsSymbol(state, Op::Assign)) {
      Next(state);
      value = EvalLogical<A>(state, value);
      // Stored whatever the right-hand side reported; the token after it is left for
      // the levels above.
      A::Store(state, target, name, value);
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
  value = EvalLogical<A>(state, value);
  if (IsSymbol(state, Op::Assign)) A::Report(state, ERR_SYNTAX);
  return value;
}

// comma-list -> assignment { "," assignment }
// Leaves one value per item in ArgList.
template <class A>
double EvalCommaList(typename A::Parts& state, double value) {
  value = EvalAssignment<A>(state, value);
  if (!IsSymbol(state, Op::Comma)) {
    A::OneItemList(state, value);
    return value;
  }
  const std::size_t list = A::OpenList(state, value);
  double right = 0;
  while (IsSymbol(state, Op::Comma)) {
    Next(state);
    right = EvalAssignment<A>(state, right);
    value = A::AddItem(state, value, right);
  }
  A::CloseList(state, list);
  return value;
}

// The whole text, from its first token on.
template <class A>
double EvalTop(typename A::Parts& state) {
  state.GroupDepth = 0;
  try {
    const double value = EvalCommaList<A>(state, 0.0);
    // Tokens the top-level list could not read are a syntax error, unless an earlier
    // error already explains them.
    if (state.Scan.TokenKind != TK_NONE && !state.Errors.ErrorCaptured) {
      A::Report(state, ERR_SYNTAX);
    }
    return value;
  } catch (const NestingAbandoned&) {
    return 0.0;
  }
}

}  // namespace

double EvalExpression(EvaluationParts& state) {
  state.ListScratch.clear();
  return EvalTop<InPlace>(state);
}

void ReadIntoProgram(ProgramCompiler& compiler) { EvalTop<ProgramCompiler>(compiler); }

void ReadNames(NameCollector& collector) { EvalTop<NameCollector>(collector); }

}  // namespace vandrelcalc
