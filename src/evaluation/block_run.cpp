// BlockRunner: the steps of a program as loops over the lanes of a block.
#include "evaluation/block_run.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "evaluation/operators.hpp"
#include "functions/apply.hpp"

namespace vandrelcalc {
namespace {

// The most items a list function's lane gathers on the machine stack; longer lists take
// a vector.
constexpr std::size_t GATHERED_ITEMS = 16;

// Adds 0 to a lane's flag for a finite value, NaN for any other: a flag that is 0 stays
// 0 while its values are finite (NaN and infinities fail), and once nonzero stays so. A
// subtraction and an addition, which vectorise where a comparison into a flag does not.
inline double NotFinite(double r) noexcept { return r - r; }

// A right operand: a row of lanes, or one value for every lane.
struct Broadcast {
  double value;
  double operator[](std::size_t) const noexcept { return value; }
};

// Flags the lanes where an operand is not finite.
void CheckOperand(const double* __restrict lanes, std::size_t count, double* __restrict flags) {
  for (std::size_t i = 0; i < count; ++i) flags[i] += NotFinite(lanes[i]);
}
void CheckOperand(Broadcast operand, std::size_t count, double* flags) {
  if (!(std::fabs(operand.value) <= DBL_MAX)) std::fill(flags, flags + count, 1.0);
}

// One operator over the lanes. Its own loop where the result replaces the left operand: a
// loop whose operands may overlap its result is not vectorised.
template <typename Right, typename Operator>
VANDRELCALC_HOT_INLINE void OperatorLanes(const double* left, Right right, double* out,
                                          std::size_t count, Operator apply) {
  if (left == out) {
    double* __restrict const in_out = out;
    for (std::size_t i = 0; i < count; ++i) in_out[i] = apply(in_out[i], right[i]);
    return;
  }
  const double* __restrict const in = left;
  double* __restrict const result = out;
  for (std::size_t i = 0; i < count; ++i) result[i] = apply(in[i], right[i]);
}

// The operator on the lanes of `left` and `right`, into `out` (which may be `left`).
//
// A lane is flagged wherever a value that is not finite could vanish before the end, and
// the end checks what is left: a lane that ends unflagged had finite values throughout,
// for which + - * / report nothing and the exact path computes the same. So + - * check
// nothing (a value that is not finite stays so through them); "/" checks its divisor (a
// zero one gives an infinity or NaN, which stays); "^" both operands (pow's domain and
// overflow give values that stay, but 1^NaN is 1); the comparisons and "," what they
// drop. Any other operator goes lane by lane through the point's own ApplyOperator, its
// operands checked and the lane flagged where it reports.
template <typename Right>
void ApplyLanes(Op op, std::uint32_t site, const double* left, Right right, double* out,
                std::size_t count, double* flags) {
  const auto compare = [&](auto holds) {
    CheckOperand(left, count, flags);
    CheckOperand(right, count, flags);
    OperatorLanes(left, right, out, count,
                  [holds](double l, double r) { return holds(l, r) ? -1.0 : 0.0; });
  };
  switch (op) {
    case Op::Comma:
      CheckOperand(left, count, flags);
      for (std::size_t i = 0; i < count; ++i) out[i] = right[i];
      return;
    case Op::Plus:
      OperatorLanes(left, right, out, count, [](double l, double r) { return l + r; });
      return;
    case Op::Minus:
      OperatorLanes(left, right, out, count, [](double l, double r) { return l - r; });
      return;
    case Op::Mul:
      OperatorLanes(left, right, out, count, [](double l, double r) { return l * r; });
      return;
    case Op::Div:
      CheckOperand(right, count, flags);
      OperatorLanes(left, right, out, count, [](double l, double r) { return l / r; });
      return;
    case Op::Pow:
      CheckOperand(left, count, flags);
      CheckOperand(right, count, flags);
      OperatorLanes(left, right, out, count, [](double l, double r) { return std::pow(l, r); });
      return;
    case Op::Eq:
      return compare([](double l, double r) { return l == r; });
    case Op::Ne:
      return compare([](double l, double r) { return l != r; });
    case Op::Gt:
      return compare([](double l, double r) { return l > r; });
    case Op::Lt:
      return compare([](double l, double r) { return l < r; });
    case Op::Ge:
      return compare([](double l, double r) { return l >= r; });
    case Op::Le:
      return compare([](double l, double r) { return l <= r; });
    default:
      break;
  }
  CheckOperand(left, count, flags);
  CheckOperand(right, count, flags);
  ErrorSink scratch;
  scratch.Settings.ErrorShowEnabled = false;
  for (std::size_t i = 0; i < count; ++i) {
    scratch.ErrorCaptured = false;
    double value = left[i];
    ApplyOperator(scratch, op, value, right[i], site);
    out[i] = value;
    if (scratch.ErrorCaptured) flags[i] = 1;
  }
}

// A function of several items (or a scalar function given a list), lane by lane through
// the point's own ApplyFunction: items[k] are the lanes of item k; the value goes to out.
void CallLanes(FunctionId function, std::uint32_t site, const double* const* items,
               std::size_t item_count, double* out, std::size_t count, double* flags) {
  ErrorSink scratch;
  scratch.Settings.ErrorShowEnabled = false;
  scratch.FunctionSite = site;
  RandomState unused;  // only "rnd" draws, and it never runs over blocks
  double gathered[GATHERED_ITEMS];
  std::vector<double> long_list;
  double* lane_items = gathered;
  if (item_count > GATHERED_ITEMS) {
    long_list.resize(item_count);
    lane_items = long_list.data();
  }
  for (std::size_t k = 0; k < item_count; ++k) CheckOperand(items[k], count, flags);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < item_count; ++k) lane_items[k] = items[k][i];
    double value = lane_items[item_count - 1];
    scratch.ErrorCaptured = false;
    ApplyFunction(function, std::span<const double>{lane_items, item_count}, unused, scratch,
                  value);
    out[i] = value;
    if (scratch.ErrorCaptured) flags[i] = 1;
  }
}

}  // namespace

bool BlockRunner::RunsOverBlocks(const Program& program) {
  using Step = Program::Step;
  for (const Program::Instruction& instruction : program.code_) {
    switch (instruction.step) {
      case Step::HostConstant:
      case Step::Store:
      case Step::CallHost:
        return false;
      case Step::Call:
        if (FunctionOf(instruction.function).purity != FunctionPurity::Pure) return false;
        break;
      default:
        break;
    }
  }
  return !program.code_.empty();
}

bool BlockRunner::Bind(Program& program, const VariableTable& vars,
                       std::span<const BlockColumn> columns) {
  if (!program.ResolveSlots(vars)) return false;
  program_ = &program;
  sources_.clear();
  for (const std::int32_t slot : program.slots_) {
    const auto column = std::find_if(columns.begin(), columns.end(),
                                     [&](const BlockColumn& c) { return c.slot == slot; });
    sources_.push_back(column != columns.end() ? Source{column->values, 0}
                                               : Source{nullptr, vars.ValueAt(slot)});
  }
  rows_.assign(program.stack_size_ * BLOCK_POINTS, 0);
  lanes_.assign(program.stack_size_, nullptr);
  return true;
}

void BlockRunner::Run(std::size_t first, std::size_t count, double* values, double* flags) {
  using Step = Program::Step;
  const Program& program = *program_;
  std::fill(flags, flags + count, 0.0);
  double* const rows = rows_.data();
  const double** const lanes = lanes_.data();
  // The row of stack position k, which a step at k writes.
  const auto row = [rows](std::size_t k) { return rows + k * BLOCK_POINTS; };
  const auto fill = [&](std::size_t k, double value) {
    std::fill(row(k), row(k) + count, value);
    lanes[k] = row(k);
  };
  std::size_t top = 0;  // values on the stack
  for (const Program::Instruction& instruction : program.code_) {
    switch (instruction.step) {
      case Step::Number:
        fill(top++, program.numbers_[instruction.operand]);
        break;
      case Step::Variable: {
        const Source& source = sources_[instruction.operand];
        if (source.column != nullptr) {
          lanes[top++] = source.column + first;
        } else {
          fill(top++, source.value);
        }
        break;
      }
      case Step::Negate: {
        const double* const in = lanes[top - 1];
        double* const out = row(top - 1);
        for (std::size_t i = 0; i < count; ++i) out[i] = -in[i];
        lanes[top - 1] = out;
        break;
      }
      case Step::Binary:
        --top;
        ApplyLanes(instruction.op, instruction.site, lanes[top - 1], lanes[top], row(top - 1),
                   count, flags);
        lanes[top - 1] = row(top - 1);
        break;
      case Step::BinaryNumber:
        ApplyLanes(instruction.op, instruction.site, lanes[top - 1],
                   Broadcast{program.numbers_[instruction.operand]}, row(top - 1), count, flags);
        lanes[top - 1] = row(top - 1);
        break;
      case Step::BinaryVariable: {
        const Source& source = sources_[instruction.operand];
        if (source.column != nullptr) {
          ApplyLanes(instruction.op, instruction.site, lanes[top - 1], source.column + first,
                     row(top - 1), count, flags);
        } else {
          ApplyLanes(instruction.op, instruction.site, lanes[top - 1], Broadcast{source.value},
                     row(top - 1), count, flags);
        }
        lanes[top - 1] = row(top - 1);
        break;
      }
      case Step::Group: {
        // The last item moves down to the group's position: a column stays where it is, a
        // row is copied into that position's row (its own is written again by later steps).
        const std::size_t at = top - instruction.operand;
        for (std::size_t k = at; k + 1 < top; ++k) CheckOperand(lanes[k], count, flags);
        if (lanes[top - 1] == row(top - 1)) {
          std::copy(row(top - 1), row(top - 1) + count, row(at));
          lanes[at] = row(at);
        } else {
          lanes[at] = lanes[top - 1];
        }
        top = at + 1;
        break;
      }
      case Step::Call: {
        const std::size_t items = instruction.operand;
        const std::size_t at = top - items;
        if (items != 1 || !ApplyFunctionLanes(instruction.function, lanes[at], row(at), count,
                                              flags)) {
          CallLanes(instruction.function, instruction.site, lanes + at, items, row(at), count,
                    flags);
        }
        lanes[at] = row(at);
        top = at + 1;
        break;
      }
      case Step::HostConstant:
      case Step::Store:
      case Step::CallHost:
        break;  // not run over blocks (RunsOverBlocks)
    }
  }
  // The end checks what is left: the top-level list's items, the last its value.
  for (std::size_t k = 0; k < top; ++k) CheckOperand(lanes[k], count, flags);
  std::copy(lanes[top - 1], lanes[top - 1] + count, values);
}

}  // namespace vandrelcalc
