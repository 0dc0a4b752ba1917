// BlockRunner: the steps of a program as loops over the lanes of a block.
#include "evaluation/block_run.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "base/errors.hpp"
#include "evaluation/operators.hpp"
#include "functions/apply.hpp"

namespace vandrelcalc {
namespace {

// The most items a list function's lane gathers on the machine stack; longer lists take
// a vector.
constexpr std::size_t GATHERED_ITEMS = 16;

// A value the point's checks let through unreported: finite (NaN fails the test too).
inline std::uint64_t NotFinite(double r) noexcept {
  return static_cast<std::uint64_t>(!(std::fabs(r) <= DBL_MAX));
}

// A right operand: a row of lanes, or one value for every lane.
struct Broadcast {
  double value;
  double operator[](std::size_t) const noexcept { return value; }
};

// The operator on the lanes of `left` and `right`, into `left`. + - * / flag a result
// that is not finite (the point's check of it may report; a zero divisor gives one); "^"
// flags pow's domain, whose edges all give a result that is not finite; the comparisons
// and "," never report. Any other operator goes lane by lane through the point's own
// ApplyOperator, flagged where it reports.
template <typename Right>
void ApplyLanes(Op op, std::uint32_t site, double* __restrict left, Right right,
                std::size_t count, std::uint64_t* __restrict flags) {
  switch (op) {
    case Op::Comma:
      for (std::size_t i = 0; i < count; ++i) left[i] = right[i];
      return;
    case Op::Plus:
      for (std::size_t i = 0; i < count; ++i) {
        left[i] = left[i] + right[i];
        flags[i] |= NotFinite(left[i]);
      }
      return;
    case Op::Minus:
      for (std::size_t i = 0; i < count; ++i) {
        left[i] = left[i] - right[i];
        flags[i] |= NotFinite(left[i]);
      }
      return;
    case Op::Mul:
      for (std::size_t i = 0; i < count; ++i) {
        left[i] = left[i] * right[i];
        flags[i] |= NotFinite(left[i]);
      }
      return;
    case Op::Div:
      for (std::size_t i = 0; i < count; ++i) {
        left[i] = left[i] / right[i];
        flags[i] |= NotFinite(left[i]);
      }
      return;
    case Op::Pow:
      // No value where the base is 0 and the exponent negative (pow gives an infinity), no
      // real value for a negative finite base and a finite fraction (NaN): both flagged
      // with the overflows. Any finite result is the point's, unreported.
      for (std::size_t i = 0; i < count; ++i) {
        left[i] = std::pow(left[i], right[i]);
        flags[i] |= NotFinite(left[i]);
      }
      return;
    case Op::Eq:
      for (std::size_t i = 0; i < count; ++i) left[i] = left[i] == right[i] ? -1.0 : 0.0;
      return;
    case Op::Ne:
      for (std::size_t i = 0; i < count; ++i) left[i] = left[i] != right[i] ? -1.0 : 0.0;
      return;
    case Op::Gt:
      for (std::size_t i = 0; i < count; ++i) left[i] = left[i] > right[i] ? -1.0 : 0.0;
      return;
    case Op::Lt:
      for (std::size_t i = 0; i < count; ++i) left[i] = left[i] < right[i] ? -1.0 : 0.0;
      return;
    case Op::Ge:
      for (std::size_t i = 0; i < count; ++i) left[i] = left[i] >= right[i] ? -1.0 : 0.0;
      return;
    case Op::Le:
      for (std::size_t i = 0; i < count; ++i) left[i] = left[i] <= right[i] ? -1.0 : 0.0;
      return;
    default:
      break;
  }
  ErrorSink scratch;
  scratch.Settings.ErrorShowEnabled = false;
  for (std::size_t i = 0; i < count; ++i) {
    scratch.ErrorCaptured = false;
    ApplyOperator(scratch, op, left[i], right[i], site);
    flags[i] |= static_cast<std::uint64_t>(scratch.ErrorCaptured);
  }
}

// A function of several items (or a scalar function given a list), lane by lane through
// the point's own ApplyFunction: items[k] is the row of item k; the value goes to items[0].
void CallLanes(FunctionId function, std::uint32_t site, double* items, std::size_t item_count,
               std::size_t count, std::uint64_t* flags) {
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
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < item_count; ++k) lane_items[k] = items[k * BLOCK_POINTS + i];
    double value = lane_items[item_count - 1];
    scratch.ErrorCaptured = false;
    ApplyFunction(function, std::span<const double>{lane_items, item_count}, unused, scratch,
                  value);
    items[i] = value;
    flags[i] |= static_cast<std::uint64_t>(scratch.ErrorCaptured);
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
  return true;
}

void BlockRunner::Run(std::size_t first, std::size_t count, double* values,
                      std::uint64_t* flags) {
  using Step = Program::Step;
  const Program& program = *program_;
  std::fill(flags, flags + count, 0);
  double* const rows = rows_.data();
  const auto row = [rows](std::size_t k) { return rows + k * BLOCK_POINTS; };
  std::size_t top = 0;  // rows on the stack
  for (const Program::Instruction& instruction : program.code_) {
    switch (instruction.step) {
      case Step::Number:
        std::fill(row(top), row(top) + count, program.numbers_[instruction.operand]);
        ++top;
        break;
      case Step::Variable: {
        const Source& source = sources_[instruction.operand];
        if (source.column != nullptr) {
          std::copy(source.column + first, source.column + first + count, row(top));
        } else {
          std::fill(row(top), row(top) + count, source.value);
        }
        ++top;
        break;
      }
      case Step::Negate: {
        double* const lanes = row(top - 1);
        for (std::size_t i = 0; i < count; ++i) lanes[i] = -lanes[i];
        break;
      }
      case Step::Binary:
        --top;
        ApplyLanes<const double*>(instruction.op, instruction.site, row(top - 1), row(top), count,
                                  flags);
        break;
      case Step::BinaryNumber:
        ApplyLanes(instruction.op, instruction.site, row(top - 1),
                   Broadcast{program.numbers_[instruction.operand]}, count, flags);
        break;
      case Step::BinaryVariable: {
        const Source& source = sources_[instruction.operand];
        if (source.column != nullptr) {
          ApplyLanes<const double*>(instruction.op, instruction.site, row(top - 1),
                                    source.column + first, count, flags);
        } else {
          ApplyLanes(instruction.op, instruction.site, row(top - 1), Broadcast{source.value},
                     count, flags);
        }
        break;
      }
      case Step::Group:
        std::copy(row(top - 1), row(top - 1) + count, row(top - instruction.operand));
        top -= instruction.operand - 1;
        break;
      case Step::Call: {
        const std::size_t items = instruction.operand;
        if (items != 1 ||
            !ApplyFunctionLanes(instruction.function, row(top - 1), count, flags)) {
          CallLanes(instruction.function, instruction.site, row(top - items), items, count,
                    flags);
        }
        top -= items - 1;
        break;
      }
      case Step::HostConstant:
      case Step::Store:
      case Step::CallHost:
        break;  // not run over blocks (RunsOverBlocks)
    }
  }
  // The end renders the value: one that is not finite is left to the exact path too.
  const double* const result = row(top - 1);
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = result[i];
    flags[i] |= NotFinite(result[i]);
  }
}

}  // namespace vandrelcalc
