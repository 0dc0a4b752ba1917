// Program's register form: the steps translated onto one operand space, and the optimistic
// run over it.
//
// A run that reports nothing computes with the same IEEE operations in the same order as
// Run, so only the reports need the checks. + - x report exactly when their result is not
// finite, and such a result stays not finite through + - x and the unary minus up to the
// end, which checks the value: they carry no check of their own. Every other step where a
// value that is not finite could be lost checks it: a dropped item, a store, the operands
// of "/" and of the operators that go through ApplyOperator, a function's items; those
// operators and the functions report to a sink of the program's own, and a report there
// flags the run too. A flagged run leaves the instance as it was (the stores wait for the
// end, the generator is put back), and the caller runs the steps again with Run, which
// makes the reports. "^" checks pow's domain and leaves an overflow to the end; a scalar
// function whose only failures are its own and a result that is not finite is called
// directly. A host function is called at every run, as the host may count its calls: its
// texts have no register form.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "base/failure.hpp"
#include "base/limits.hpp"
#include "evaluation/operators.hpp"
#include "evaluation/program.hpp"
#include "functions/apply.hpp"

namespace vandrelcalc {

// Registers are numbered in 16 bits: a text needing more keeps the stack form alone.
constexpr std::size_t MAX_REGISTERS = std::numeric_limits<std::uint16_t>::max();
// Every double from 2^52 on is whole: a finite exponent below it is tested as it stands.
constexpr double POWER_WHOLE_BOUND = 4503599627370496.0;

void Program::BuildRegisterForm() {
  register_code_.clear();
  std::vector<bool> stored(names_.size(), false);
  std::unordered_set<std::uint32_t> host_constants;
  for (const Instruction& instruction : code_) {
    if (instruction.step == Step::CallHost) return;
    if (instruction.step == Step::Store) stored[instruction.operand] = true;
    if (instruction.step == Step::HostConstant) host_constants.insert(instruction.operand);
  }
  const std::size_t host_count = host_constants.size();
  std::unordered_map<std::uint32_t, std::uint16_t> host_registers;
  const std::size_t count = numbers_.size() + names_.size() + host_count + stack_size_ + 1;
  if (count > MAX_REGISTERS) return;
  variables_base_ = static_cast<std::uint16_t>(numbers_.size());
  const auto host_base = static_cast<std::uint16_t>(variables_base_ + names_.size());
  const auto temporaries = static_cast<std::uint16_t>(host_base + host_count);
  registers_.assign(count, 0.0);
  std::copy(numbers_.begin(), numbers_.end(), registers_.begin());

  std::vector<RegisterStep> code;
  std::vector<std::uint16_t> stack;  // the register holding each stack position's value
  const auto temporary = [&](std::size_t position) {
    return static_cast<std::uint16_t>(temporaries + position);
  };
  // A value stays where it is unless it is a temporary of another position, which a later
  // step of that position would overwrite.
  const auto settle = [&](std::size_t position, std::uint16_t reg) {
    if (reg >= temporaries && reg != temporary(position)) {
      code.push_back({RegisterOp::Copy, 0, temporary(position), reg, 0});
      return temporary(position);
    }
    return reg;
  };
  const auto variable = [&](std::uint32_t name) {
    return static_cast<std::uint16_t>(variables_base_ + name);
  };
  const auto binary = [&](Op op, std::uint16_t left, std::uint16_t right) {
    const std::uint16_t dst = temporary(stack.size());
    switch (op) {
      case Op::Plus:
        code.push_back({RegisterOp::Add, 0, dst, left, right});
        break;
      case Op::Minus:
        code.push_back({RegisterOp::Subtract, 0, dst, left, right});
        break;
      case Op::Mul:
        code.push_back({RegisterOp::Multiply, 0, dst, left, right});
        break;
      case Op::Div:
        code.push_back({RegisterOp::Divide, 0, dst, left, right});
        break;
      case Op::Pow:
        // A whole positive exponent written in the text leaves pow no domain to check.
        if (right < variables_base_ && registers_[right] > 0 &&
            registers_[right] < POWER_WHOLE_BOUND &&
            registers_[right] == std::trunc(registers_[right])) {
          code.push_back({RegisterOp::PowerWhole, 0, dst, left, right});
        } else {
          code.push_back({RegisterOp::Power, 0, dst, left, right});
        }
        break;
      case Op::Comma:
        code.push_back({RegisterOp::Check, 0, 0, left, 0});
        code.push_back({RegisterOp::Copy, 0, dst, right, 0});
        break;
      default:
        code.push_back({RegisterOp::Operator, static_cast<std::uint8_t>(op), dst, left, right});
        break;
    }
    stack.push_back(dst);
  };
  const auto pop = [&] {
    const std::uint16_t reg = stack.back();
    stack.pop_back();
    return reg;
  };

  register_stores_.clear();
  register_host_slots_.clear();
  register_functions_.clear();
  register_fallible_.clear();
  register_checked_.clear();
  draws_random_ = false;
  std::vector<bool> store_listed(names_.size(), false);
  for (const Instruction& instruction : code_) {
    switch (instruction.step) {
      case Step::Number:
        stack.push_back(static_cast<std::uint16_t>(instruction.operand));
        break;
      case Step::Variable:
        // A variable the text stores into is read where the grammar reads it.
        if (stored[instruction.operand]) {
          code.push_back(
              {RegisterOp::Copy, 0, temporary(stack.size()), variable(instruction.operand), 0});
          stack.push_back(temporary(stack.size()));
        } else {
          stack.push_back(variable(instruction.operand));
        }
        break;
      case Step::HostConstant: {
        auto [found, added] = host_registers.try_emplace(
            instruction.operand,
            static_cast<std::uint16_t>(host_base + register_host_slots_.size()));
        if (added) register_host_slots_.push_back(instruction.operand);
        stack.push_back(found->second);
        break;
      }
      case Step::Store:
        code.push_back({RegisterOp::Store, 0, variable(instruction.operand), stack.back(), 0});
        if (!store_listed[instruction.operand]) {
          store_listed[instruction.operand] = true;
          register_stores_.push_back({instruction.operand, variable(instruction.operand)});
        }
        break;
      case Step::Negate: {
        const std::uint16_t value = pop();
        code.push_back({RegisterOp::Negate, 0, temporary(stack.size()), value, 0});
        stack.push_back(temporary(stack.size()));
        break;
      }
      case Step::Binary: {
        const std::uint16_t right = pop();
        binary(instruction.op, pop(), right);
        break;
      }
      case Step::BinaryNumber:
        binary(instruction.op, pop(), static_cast<std::uint16_t>(instruction.operand));
        break;
      case Step::BinaryVariable:
        binary(instruction.op, pop(), variable(instruction.operand));
        break;
      case Step::Group: {
        const std::size_t first = stack.size() - instruction.operand;
        for (std::size_t i = first; i + 1 < stack.size(); ++i) {
          code.push_back({RegisterOp::Check, 0, 0, stack[i], 0});
        }
        const std::uint16_t last = settle(first, stack.back());
        stack.resize(first);
        stack.push_back(last);
        break;
      }
      case Step::Call: {
        const std::size_t items = instruction.operand;
        if (items == 0 || items > stack.size()) return;
        const std::size_t first = stack.size() - items;
        // A list's items are read as one span: each at its own position's temporary.
        if (items > 1) {
          for (std::size_t i = first; i < stack.size(); ++i) {
            if (stack[i] != temporary(i)) {
              code.push_back({RegisterOp::Copy, 0, temporary(i), stack[i], 0});
            }
          }
        }
        const std::uint16_t items_from = items > 1 ? temporary(first) : stack.back();
        if (FunctionOf(instruction.function).purity != FunctionPurity::Pure) draws_random_ = true;
        stack.resize(first);
        if (const PureFunction pure = PureImplementation(instruction.function);
            pure != nullptr && items == 1 && register_functions_.size() < MAX_REGISTERS) {
          code.push_back({RegisterOp::CallPure, 0, temporary(first), items_from,
                          static_cast<std::uint16_t>(register_functions_.size())});
          register_functions_.push_back(pure);
          stack.push_back(temporary(first));
          break;
        }
        if (const FallibleFunction fallible = FallibleImplementation(instruction.function);
            fallible != nullptr && items == 1 && register_fallible_.size() < MAX_REGISTERS) {
          code.push_back({RegisterOp::CallFallible, 0, temporary(first), items_from,
                          static_cast<std::uint16_t>(register_fallible_.size())});
          register_fallible_.push_back(fallible);
          stack.push_back(temporary(first));
          break;
        }
        if (const CheckedFunction checked = CheckedImplementation(instruction.function);
            checked != nullptr && items == 1 && register_checked_.size() < MAX_REGISTERS) {
          code.push_back({RegisterOp::CallChecked, 0, temporary(first), items_from,
                          static_cast<std::uint16_t>(register_checked_.size())});
          register_checked_.push_back(checked);
          stack.push_back(temporary(first));
          break;
        }
        code.push_back({RegisterOp::Call, static_cast<std::uint8_t>(instruction.function),
                        temporary(first), items_from, static_cast<std::uint16_t>(items)});
        stack.push_back(temporary(first));
        break;
      }
      case Step::CallHost:
        return;
    }
  }
  if (stack.empty()) return;
  register_results_ = stack;
  register_result_ = stack.back();
  // A text computed whole when it was compiled: its run is its value.
  const bool constant = code.empty() && stack.size() == 1 && stack.back() < variables_base_ &&
                        std::isfinite(registers_[stack.back()]);
  // A program of no step at all (a number alone) still needs one to say it has this form.
  if (code.empty()) code.push_back({RegisterOp::Check, 0, 0, stack.back(), 0});
  // The ops of the arithmetic shape come first, then what the scalar shape adds.
  static constexpr std::array<RegisterOp, 14> SCALAR_OPS = {
      RegisterOp::Add,      RegisterOp::Subtract,     RegisterOp::Multiply,
      RegisterOp::Divide,   RegisterOp::Negate,       RegisterOp::Copy,
      RegisterOp::Check,    RegisterOp::Power,        RegisterOp::PowerWhole,
      RegisterOp::CallPure, RegisterOp::CallFallible, RegisterOp::CallChecked,
      RegisterOp::Operator, RegisterOp::Call};
  constexpr std::size_t ARITHMETIC_OPS = 7;
  const auto only = [&](std::size_t ops) {
    return std::all_of(code.begin(), code.end(), [&](const RegisterStep& step) {
      return std::find(SCALAR_OPS.begin(), SCALAR_OPS.begin() + ops, step.op) !=
             SCALAR_OPS.begin() + ops;
    });
  };
  const bool plain = stack.size() == 1 && register_stores_.empty() && host_count == 0 &&
                     !draws_random_;
  const bool arithmetic = plain && only(ARITHMETIC_OPS);
  const bool scalar = plain && only(SCALAR_OPS.size());
  register_run_ = constant     ? RunConstant<false, false>
                  : arithmetic ? RunScalar<false, false>
                  : scalar     ? RunScalar<true, false>
                               : RunGeneral<false>;
  const double magnitude = std::fabs(registers_[register_result_]);
  const bool common = magnitude > ZERO_THRESHOLD && magnitude < LARGEST_VALUE;
  number_run_ = constant && common ? RunConstant<true, true>
                : constant   ? RunConstant<true, false>
                : arithmetic ? RunScalar<false, true>
                : scalar     ? RunScalar<true, true>
                             : RunGeneral<true>;
  slot_operands_.clear();
  bool ends_in_accumulator = false;
  if (!constant && scalar) {
    AddressVariablesInPlace(code);
    ends_in_accumulator = KeepChainsInAccumulator(code);
  }
  code.push_back({ends_in_accumulator ? RegisterOp::EndAcc : RegisterOp::End, 0, 0, 0, 0});
  register_code_ = std::move(code);
  register_errors_.Settings.ErrorShowEnabled = false;
}

// In the plain shapes nothing stores, so a variable is read where it stands in the table:
// + - x / take it in place, and a Load at the start puts each one another step reads (or
// the value itself) into its register.
void Program::AddressVariablesInPlace(std::vector<RegisterStep>& code) {
  const auto first = variables_base_;
  const auto end = static_cast<std::uint16_t>(variables_base_ + names_.size());
  const auto is_variable = [&](std::uint16_t reg) { return reg >= first && reg < end; };
  // Each binary op's forms, in place of neither, the first, the second or both operands.
  struct Forms {
    RegisterOp plain;
    RegisterOp first;
    RegisterOp second;
    RegisterOp both;
  };
  static constexpr std::array<Forms, 4> FORMS = {{
      {RegisterOp::Add, RegisterOp::AddVR, RegisterOp::AddRV, RegisterOp::AddVV},
      {RegisterOp::Subtract, RegisterOp::SubtractVR, RegisterOp::SubtractRV,
       RegisterOp::SubtractVV},
      {RegisterOp::Multiply, RegisterOp::MultiplyVR, RegisterOp::MultiplyRV,
       RegisterOp::MultiplyVV},
      {RegisterOp::Divide, RegisterOp::DivideVR, RegisterOp::DivideRV, RegisterOp::DivideVV},
  }};
  static constexpr std::array<std::array<RegisterOp, 2>, 4> IN_PLACE_CALLS = {{
      {RegisterOp::PowerWhole, RegisterOp::PowerWholeV},
      {RegisterOp::CallPure, RegisterOp::CallPureV},
      {RegisterOp::CallFallible, RegisterOp::CallFallibleV},
      {RegisterOp::CallChecked, RegisterOp::CallCheckedV},
  }};
  std::vector<bool> loaded(names_.size(), false);
  const auto load = [&](std::uint16_t reg) {
    if (is_variable(reg)) loaded[reg - first] = true;
  };
  load(register_result_);
  std::vector<RegisterStep> steps;
  std::vector<SlotOperand> operands;
  for (RegisterStep step : code) {
    const auto forms = std::find_if(FORMS.begin(), FORMS.end(),
                                    [&](const Forms& f) { return f.plain == step.op; });
    if (forms == FORMS.end()) {
      // A whole power and the scalar functions read a variable in place too.
      const auto in_place = std::find_if(IN_PLACE_CALLS.begin(), IN_PLACE_CALLS.end(),
                                         [&](const auto& form) { return form[0] == step.op; });
      if (in_place != IN_PLACE_CALLS.end() && is_variable(step.a)) {
        step.op = (*in_place)[1];
        operands.push_back({static_cast<std::uint32_t>(steps.size()),
                            static_cast<std::uint32_t>(step.a - first), false});
        steps.push_back(step);
        continue;
      }
      load(step.a);
      if (step.op == RegisterOp::Power || step.op == RegisterOp::Operator) load(step.b);
      steps.push_back(step);
      continue;
    }
    const bool a = is_variable(step.a);
    const bool b = is_variable(step.b);
    step.op = a && b ? forms->both : a ? forms->first : b ? forms->second : forms->plain;
    const auto index = static_cast<std::uint32_t>(steps.size());
    if (a) operands.push_back({index, static_cast<std::uint32_t>(step.a - first), false});
    if (b) operands.push_back({index, static_cast<std::uint32_t>(step.b - first), true});
    steps.push_back(step);
  }
  code.clear();
  for (std::uint32_t name = 0; name < names_.size(); ++name) {
    if (!loaded[name]) continue;
    slot_operands_.push_back({static_cast<std::uint32_t>(code.size()), name, false});
    code.push_back({RegisterOp::Load, 0, static_cast<std::uint16_t>(first + name), 0, 0});
  }
  const auto loads = static_cast<std::uint32_t>(code.size());
  for (SlotOperand operand : operands) {
    operand.step += loads;
    slot_operands_.push_back(operand);
  }
  code.insert(code.end(), steps.begin(), steps.end());
  operand_slots_generation_ = NO_GENERATION;
  number_slots_generation_ = NO_GENERATION;
}

void Program::ResolveStepCode(const void* const* step_code) noexcept {
  for (RegisterStep& step : register_code_) step.code = step_code[static_cast<std::size_t>(step.op)];
}

// A temporary is read by one step only, the one that takes the stack position it holds;
// when that is the next step, the value goes through the accumulator, which stays in a
// machine register: the step neither stores nor loads it. A step that reads the
// accumulator writes it too; when the step after does not read that value, a Spill puts it
// into the temporary (or the End takes it from the accumulator).
bool Program::KeepChainsInAccumulator(std::vector<RegisterStep>& code) {
  using Op = RegisterOp;
  enum Source : std::uint8_t { R, V, A };
  // Each of + - x /: its forms by left and right source, into a register (R and V only)
  // and into the accumulator; Op::End where there is none.
  struct Family {
    std::array<std::array<Op, 2>, 2> into_register;
    std::array<std::array<Op, 3>, 3> into_accumulator;
    bool commutes;  // + and x take an accumulator on the right on the left
  };
  static constexpr std::array<Family, 4> FAMILIES = {{
      {{{{Op::Add, Op::AddRV}, {Op::AddVR, Op::AddVV}}},
       {{{Op::AccAdd, Op::AccAddRV, Op::End},
         {Op::AccAddVR, Op::AccAddVV, Op::End},
         {Op::AccAddAR, Op::AccAddAV, Op::End}}},
       true},
      {{{{Op::Subtract, Op::SubtractRV}, {Op::SubtractVR, Op::SubtractVV}}},
       {{{Op::AccSubtract, Op::AccSubtractRV, Op::AccSubtractRA},
         {Op::AccSubtractVR, Op::AccSubtractVV, Op::AccSubtractVA},
         {Op::AccSubtractAR, Op::AccSubtractAV, Op::End}}},
       false},
      {{{{Op::Multiply, Op::MultiplyRV}, {Op::MultiplyVR, Op::MultiplyVV}}},
       {{{Op::AccMultiply, Op::AccMultiplyRV, Op::End},
         {Op::AccMultiplyVR, Op::AccMultiplyVV, Op::End},
         {Op::AccMultiplyAR, Op::AccMultiplyAV, Op::End}}},
       true},
      {{{{Op::Divide, Op::DivideRV}, {Op::DivideVR, Op::DivideVV}}},
       {{{Op::AccDivide, Op::AccDivideRV, Op::AccDivideRA},
         {Op::AccDivideVR, Op::AccDivideVV, Op::AccDivideVA},
         {Op::AccDivideAR, Op::AccDivideAV, Op::End}}},
       false},
  }};
  struct Arithmetic {
    const Family* family = nullptr;  // nullptr: not one of + - x /
    Source left = R;
    Source right = R;
  };
  const auto arithmetic = [&](Op op) {
    for (const Family& family : FAMILIES) {
      for (std::uint8_t left = R; left <= V; ++left) {
        for (std::uint8_t right = R; right <= V; ++right) {
          if (family.into_register[left][right] == op) {
            return Arithmetic{&family, static_cast<Source>(left), static_cast<Source>(right)};
          }
        }
      }
    }
    return Arithmetic{};
  };
  // The steps that take their one operand from the accumulator, by their register form.
  static constexpr std::array<std::array<Op, 2>, 4> READERS = {{
      {Op::PowerWhole, Op::PowerWholeA},
      {Op::CallPure, Op::CallPureA},
      {Op::CallFallible, Op::CallFallibleA},
      {Op::CallChecked, Op::CallCheckedA},
  }};
  const auto reader_of = [](Op op) {
    for (const auto& [plain, reader] : READERS) {
      if (plain == op) return reader;
    }
    return Op::End;  // none
  };
  const auto temporaries =
      static_cast<std::uint16_t>(variables_base_ + names_.size() + register_host_slots_.size());
  // Whether `step` reads the temporary `reg` as a register operand.
  const auto reads = [](const RegisterStep& step, const Arithmetic& form, std::uint16_t reg) {
    return (form.left == R && step.a == reg) || (form.right == R && step.b == reg);
  };

  std::vector<RegisterStep> steps;
  std::vector<std::uint32_t> moved(code.size());
  std::vector<bool> swapped(code.size(), false);
  bool in_accumulator = false;  // the value the step reads is there
  std::uint16_t held = 0;       // the temporary whose value is in the accumulator
  bool ends_there = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    RegisterStep step = code[i];
    Arithmetic form = arithmetic(step.op);
    const bool last = i + 1 == code.size();
    // Whether the value of this step goes to the next one, or to the End, through the
    // accumulator.
    bool passes = false;
    if (form.family != nullptr && step.dst >= temporaries) {
      if (last) {
        passes = step.dst == register_result_;
      } else if (const Arithmetic next = arithmetic(code[i + 1].op); next.family != nullptr) {
        passes = reads(code[i + 1], next, step.dst);
      } else {
        passes = code[i + 1].a == step.dst && reader_of(code[i + 1].op) != Op::End;
      }
    }
    if (in_accumulator && form.family == nullptr) {
      // A whole power or a scalar function of the accumulator; its value goes to its
      // register.
      step.op = reader_of(step.op);
    } else if (in_accumulator) {
      // This step reads `held`: a temporary, so one of its register operands.
      if (form.left == R && step.a == held) {
        form.left = A;
      } else {
        form.right = A;
      }
      if (form.right == A && form.family->commutes) {
        std::swap(step.a, step.b);
        std::swap(form.left, form.right);
        swapped[i] = true;
      }
      step.op = form.family->into_accumulator[form.left][form.right];
    } else if (passes) {
      step.op = form.family->into_accumulator[form.left][form.right];
    }
    moved[i] = static_cast<std::uint32_t>(steps.size());
    steps.push_back(step);
    const bool accumulates = (in_accumulator && form.family != nullptr) || passes;
    if (accumulates && !passes) {
      steps.push_back({Op::Spill, 0, step.dst, 0, 0});
    }
    if (accumulates && passes && last) ends_there = true;
    in_accumulator = passes && !last;
    held = step.dst;
  }
  for (SlotOperand& operand : slot_operands_) {
    if (swapped[operand.step]) operand.second = !operand.second;
    operand.step = moved[operand.step];
  }
  code = std::move(steps);
  return ends_there;
}

// Slots are numbered in 16 bits in the steps: the braced name list's bound keeps every
// slot below it, and a text whose slots did not fit would only be flagged at every run.
bool Program::WriteOperandSlots(const VariableTable& vars) {
  if (!SlotsFound(vars)) return false;
  for (const SlotOperand& operand : slot_operands_) {
    const std::int32_t slot = slots_[operand.name];
    if (slot > std::numeric_limits<std::uint16_t>::max()) return false;
    RegisterStep& step = register_code_[operand.step];
    (operand.second ? step.b : step.a) = static_cast<std::uint16_t>(slot);
  }
  operand_slots_generation_ = vars.Generation();
  return true;
}

namespace {

VANDRELCALC_HOT_INLINE bool Finite(double v) noexcept { return std::isfinite(v); }

// "/" reports unless both operands are finite and the divisor is not 0: then the quotient
// is finite too, and a quotient that is not finite (the divisor 0, a dividend that is not,
// an overflow) or a divisor that is not flags the run.
VANDRELCALC_HOT_INLINE bool Divides(double quotient, double right) noexcept {
  return Finite(quotient) && Finite(right);
}

// Operator's Power, whose failures are its domain's and an overflow, which stays.
VANDRELCALC_HOT_INLINE bool PowerStays(double left, double right) noexcept {
  return Finite(left) && Finite(right) && !(left == 0 && right < 0) &&
         !(left < 0 && right != std::trunc(right));
}

}  // namespace

// A scalar function whose failures are its own: FLAGGED when it fails or its item is not
// finite (a value that is not a number flags the run as well). An argument whose text reads back past the double range throws from the
// reading, as inside ApplyFunction, which reports it.
VANDRELCALC_HOT_INLINE double Program::CallFallibly(std::uint16_t function, double item) const {
  if (!Finite(item)) return FLAGGED;
  try {
    const Checked<double> result = register_fallible_[function](item);
    return result.Failed() ? FLAGGED : result.Value();
  } catch (const ArithmeticFailure&) {
    return FLAGGED;
  }
}

// A scalar function that reports its domain's errors, to the program's own sink: FLAGGED
// when it reports or fails or its item is not finite (the sink is clear again then).
VANDRELCALC_HOT_INLINE double Program::CallChecking(std::uint16_t function, double item) {
  if (!Finite(item)) return FLAGGED;
  double value = FLAGGED;
  try {
    const Checked<double> result = register_checked_[function](item, register_errors_);
    if (!result.Failed()) value = result.Value();
  } catch (const ArithmeticFailure&) {
  }
  if (register_errors_.ErrorCaptured) [[unlikely]] {
    register_errors_.ErrorCaptured = false;
    return FLAGGED;
  }
  return value;
}

// A flagged run: for EvaluateNumber, where the instance goes on.
template <bool FOR_NUMBER>
VANDRELCALC_HOT_INLINE double Program::Flagged(EvaluationParts& parts) {
  if constexpr (FOR_NUMBER) {
    return parts.NumberRunEnd(parts, FLAGGED);
  } else {
    return FLAGGED;
  }
}

// The end of a run that was not flagged before its value, which it checks: with
// SETS_LIST the run's list is that value alone, set here (the general run sets its own);
// for EvaluateNumber, with the instance's result as the rendering rules make it. The
// commonest value renders as itself, and one test tells it (a value that is not finite
// fails it too).
template <bool FOR_NUMBER, bool SETS_LIST, bool COMMON>
VANDRELCALC_HOT_INLINE double Program::EndRun(EvaluationParts& parts, double value) {
  if constexpr (FOR_NUMBER) {
    double number = value;
    if (const double magnitude = std::fabs(value);
        !COMMON && !(magnitude > ZERO_THRESHOLD && magnitude < LARGEST_VALUE)) [[unlikely]] {
      if (!Finite(value)) return Flagged<FOR_NUMBER>(parts);
      number = RenderedNumber(value);
    }
    if constexpr (SETS_LIST) parts.Args.SetOne(value);
    parts.RawResult = value;
    parts.NumericalResult = number;
    parts.Errors.ErrorCaptured = false;
    parts.Vars.SnapshotListing();
    if (parts.Vars.ChangesPending()) [[unlikely]] {
      return parts.NumberRunEnd(parts, number);
    }
    return number;
  } else {
    if (!Finite(value)) return FLAGGED;
    if constexpr (SETS_LIST) parts.Args.SetOne(value);
    return value;
  }
}

// COMMON: the value is known to render as itself.
template <bool FOR_NUMBER, bool COMMON>
double Program::RunConstant(Program& program, EvaluationParts& parts) {
  return EndRun<FOR_NUMBER, true, COMMON>(parts, program.registers_[program.register_result_]);
}

template <bool FOR_NUMBER>
double Program::RunGeneral(Program& program, EvaluationParts& parts) {
  const std::optional<double> value = program.RunRegisterForm(parts);
  return value ? EndRun<FOR_NUMBER, false, false>(parts, *value) : Flagged<FOR_NUMBER>(parts);
}

std::optional<double> Program::RunRegisterForm(EvaluationParts& parts) {
  if (!SlotsFound(parts.Vars)) return std::nullopt;
  if (draws_random_) [[unlikely]] {
    return RunDrawingOptimistically(parts);
  }
  return RunRegisters(parts);
}

// "rnd" draws from the instance's generator: a flagged run puts it back as it was.
VANDRELCALC_OUT_OF_LINE std::optional<double> Program::RunDrawingOptimistically(
    EvaluationParts& parts) {
  const RandomState before = parts.Random;
  const std::optional<double> value = RunRegisters(parts);
  if (!value) parts.Random = before;
  return value;
}

// The end of a general run: it checks the value, and the top-level list's other items,
// which it drops.
VANDRELCALC_HOT_INLINE std::optional<double> Program::Finish(EvaluationParts& parts,
                                                             const double* r) {
  const double value = r[register_result_];
  if (!Finite(value)) return std::nullopt;
  if (register_results_.size() > 1) [[unlikely]] {
    for (const std::uint16_t result : register_results_) {
      if (!Finite(r[result])) return std::nullopt;
    }
  }
  // Nothing flagged: the stores and the list the grammar would leave.
  for (const RegisterStore& store : register_stores_) {
    parts.Vars.StoreInto(slots_[store.name], r[store.reg]);  // resolved for this run
  }
  if (register_results_.size() == 1) [[likely]] {
    parts.Args.SetOne(value);
  } else {
    std::vector<double>& items = parts.Args.SetMany();
    items.clear();
    for (const std::uint16_t result : register_results_) items.push_back(r[result]);
  }
  return value;
}

VANDRELCALC_HOT_INLINE std::optional<double> Program::RunRegisters(EvaluationParts& parts) {
  double* const r = registers_.data();
  for (std::size_t i = 0; i < names_.size(); ++i) {
    r[variables_base_ + i] = parts.Vars.ValueAt(slots_[i]);
  }
  const std::size_t host_base = variables_base_ + names_.size();
  for (std::size_t i = 0; i < register_host_slots_.size(); ++i) {
    r[host_base + i] = parts.Host->ChangingValueAt(register_host_slots_[i]);
  }
  ErrorSink& errors = register_errors_;
  errors.ErrorCaptured = false;

  for (const RegisterStep* next = register_code_.data();; ++next) {
    const RegisterStep& step = *next;
    switch (step.op) {
      case RegisterOp::Add:
        r[step.dst] = r[step.a] + r[step.b];
        break;
      case RegisterOp::Subtract:
        r[step.dst] = r[step.a] - r[step.b];
        break;
      case RegisterOp::Multiply:
        r[step.dst] = r[step.a] * r[step.b];
        break;
      case RegisterOp::Divide: {
        const double right = r[step.b];
        const double quotient = r[step.a] / right;
        if (!Divides(quotient, right)) return std::nullopt;
        r[step.dst] = quotient;
        break;
      }
      case RegisterOp::Negate:
        r[step.dst] = -r[step.a];
        break;
      case RegisterOp::Copy:
        r[step.dst] = r[step.a];
        break;
      case RegisterOp::Check:
        if (!Finite(r[step.a])) return std::nullopt;
        break;
      case RegisterOp::Store:
        if (!Finite(r[step.a])) return std::nullopt;
        r[step.dst] = r[step.a];
        break;
      case RegisterOp::Power: {
        const double left = r[step.a];
        const double right = r[step.b];
        if (!PowerStays(left, right)) return std::nullopt;
        r[step.dst] = std::pow(left, right);
        break;
      }
      case RegisterOp::PowerWhole:
        if (!Finite(r[step.a])) return std::nullopt;
        r[step.dst] = std::pow(r[step.a], r[step.b]);
        break;
      case RegisterOp::CallPure: {
        const double item = r[step.a];
        if (!Finite(item)) return std::nullopt;
        r[step.dst] = register_functions_[step.b](item);
        break;
      }
      case RegisterOp::CallFallible: {
        const double value = CallFallibly(step.b, r[step.a]);
        if (std::isnan(value)) return std::nullopt;
        r[step.dst] = value;
        break;
      }
      case RegisterOp::CallChecked: {
        const double value = CallChecking(step.b, r[step.a]);
        if (std::isnan(value)) return std::nullopt;
        r[step.dst] = value;
        break;
      }
      case RegisterOp::Operator: {
        double left = r[step.a];
        const double right = r[step.b];
        if (!(Finite(left) && Finite(right))) return std::nullopt;
        ApplyOperator(errors, static_cast<Op>(step.aux), left, right, 0);
        if (errors.ErrorCaptured) return std::nullopt;
        r[step.dst] = left;
        break;
      }
      case RegisterOp::Call: {
        const std::span<const double> items{r + step.a, step.b};
        for (const double item : items) {
          if (!Finite(item)) return std::nullopt;
        }
        double value = items.back();
        ApplyFunction(static_cast<FunctionId>(step.aux), items, parts.Random, errors, value);
        if (errors.ErrorCaptured) return std::nullopt;
        r[step.dst] = value;
        break;
      }
      case RegisterOp::End:
        return Finish(parts, r);
      default:
        VANDRELCALC_UNREACHABLE();  // the in-place forms are the plain shapes' alone
    }
  }
}

// The commonest shapes, + - x / alone or with the other operators and the functions, with
// one value: the general run without what they do not use (a run without calls keeps to
// the registers of the machine).
// An operator or a function applied to the program's own sink, which is clear between
// runs: false when it reported (and the sink is clear again).
template <class Apply>
VANDRELCALC_HOT_INLINE bool Program::ApplyWithoutReport(const Apply& apply) {
  apply(register_errors_);
  if (!register_errors_.ErrorCaptured) [[likely]] {
    return true;
  }
  register_errors_.ErrorCaptured = false;
  return false;
}

// The first run after the variable table's generation changed writes the slots into the
// steps; kept apart so that the run itself needs no frame of its own.
template <bool CALLS, bool FOR_NUMBER>
VANDRELCALC_OUT_OF_LINE double Program::FindSlotsAndRun(Program& program, EvaluationParts& parts) {
  if (!program.WriteOperandSlots(parts.Vars)) return Flagged<FOR_NUMBER>(parts);
  if constexpr (FOR_NUMBER) program.number_slots_generation_ = parts.Vars.Generation();
  return RunScalar<CALLS, FOR_NUMBER>(program, parts);
}

// Where the compiler takes the address of a label, each step ends in a jump straight to
// the next one's code: one indirect jump per step, each with its own history in the
// branch predictor. Elsewhere, and when built so, a switch in a loop takes the steps.
#if VANDRELCALC_THREADED_STEPS && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define VANDRELCALC_STEP(name) \
  case RegisterOp::name:       \
  step_##name:
// The run for EvaluateNumber jumps to the code its steps hold; the other to its table's.
#define VANDRELCALC_FIRST_STEP()                                \
  do {                                                          \
    if constexpr (FOR_NUMBER) goto* step->code;                 \
    goto* STEP_CODE[static_cast<std::size_t>(step->op)];        \
  } while (false)
#define VANDRELCALC_NEXT_STEP() \
  do {                          \
    ++step;                     \
    VANDRELCALC_FIRST_STEP();   \
  } while (false)
#define VANDRELCALC_STEP_ADDRESS(name) &&step_##name,
#else
#define VANDRELCALC_STEP(name) case RegisterOp::name:
#define VANDRELCALC_FIRST_STEP()
#define VANDRELCALC_NEXT_STEP() continue
#endif

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"  // labels as values
#endif
template <bool CALLS, bool FOR_NUMBER>
double Program::RunScalar(Program& program, EvaluationParts& parts) {
#ifdef VANDRELCALC_STEP_ADDRESS
  static const void* const STEP_CODE[] = {VANDRELCALC_REGISTER_OPS(VANDRELCALC_STEP_ADDRESS)};
#endif
  if ((FOR_NUMBER ? program.number_slots_generation_ : program.operand_slots_generation_) !=
      parts.Vars.Generation()) [[unlikely]] {
#ifdef VANDRELCALC_STEP_ADDRESS
    if constexpr (FOR_NUMBER) program.ResolveStepCode(STEP_CODE);
#endif
    return FindSlotsAndRun<CALLS, FOR_NUMBER>(program, parts);
  }
  double* const r = program.registers_.data();
  const double* const v = parts.Vars.Values();
  double acc = 0;  // the accumulator
  const RegisterStep* step = program.register_code_.data();
  VANDRELCALC_FIRST_STEP();
  for (;; ++step) {
    switch (step->op) {
      VANDRELCALC_STEP(Load) {
        r[step->dst] = v[step->a];
        VANDRELCALC_NEXT_STEP();
      }
      // + - x / into a register, then into the accumulator; + - x carry no check.
#define VANDRELCALC_ARITHMETIC(name, operation, left, right)          \
  VANDRELCALC_STEP(name) {                                            \
    r[step->dst] = left operation right;                              \
    VANDRELCALC_NEXT_STEP();                                          \
  }                                                                   \
  VANDRELCALC_STEP(Acc##name) {                                       \
    acc = left operation right;                                       \
    VANDRELCALC_NEXT_STEP();                                          \
  }
#define VANDRELCALC_DIVISION(name, left, right)                      \
  VANDRELCALC_STEP(name) {                                            \
    const double divisor = right;                                     \
    const double quotient = left / divisor;                           \
    if (!Divides(quotient, divisor)) return Flagged<FOR_NUMBER>(parts);                  \
    r[step->dst] = quotient;                                          \
    VANDRELCALC_NEXT_STEP();                                          \
  }                                                                   \
  VANDRELCALC_STEP(Acc##name) {                                       \
    const double divisor = right;                                     \
    acc = left / divisor;                                             \
    if (!Divides(acc, divisor)) return Flagged<FOR_NUMBER>(parts);                       \
    VANDRELCALC_NEXT_STEP();                                          \
  }
#define VANDRELCALC_ACCUMULATING(name, operation, left, right)       \
  VANDRELCALC_STEP(name) {                                            \
    acc = left operation right;                                       \
    VANDRELCALC_NEXT_STEP();                                          \
  }
#define VANDRELCALC_ACCUMULATING_DIVISION(name, left, right)         \
  VANDRELCALC_STEP(name) {                                            \
    const double divisor = right;                                     \
    acc = left / divisor;                                             \
    if (!Divides(acc, divisor)) return Flagged<FOR_NUMBER>(parts);                       \
    VANDRELCALC_NEXT_STEP();                                          \
  }
      VANDRELCALC_ARITHMETIC(Add, +, r[step->a], r[step->b])
      VANDRELCALC_ARITHMETIC(AddVR, +, v[step->a], r[step->b])
      VANDRELCALC_ARITHMETIC(AddRV, +, r[step->a], v[step->b])
      VANDRELCALC_ARITHMETIC(AddVV, +, v[step->a], v[step->b])
      VANDRELCALC_ARITHMETIC(Subtract, -, r[step->a], r[step->b])
      VANDRELCALC_ARITHMETIC(SubtractVR, -, v[step->a], r[step->b])
      VANDRELCALC_ARITHMETIC(SubtractRV, -, r[step->a], v[step->b])
      VANDRELCALC_ARITHMETIC(SubtractVV, -, v[step->a], v[step->b])
      VANDRELCALC_ARITHMETIC(Multiply, *, r[step->a], r[step->b])
      VANDRELCALC_ARITHMETIC(MultiplyVR, *, v[step->a], r[step->b])
      VANDRELCALC_ARITHMETIC(MultiplyRV, *, r[step->a], v[step->b])
      VANDRELCALC_ARITHMETIC(MultiplyVV, *, v[step->a], v[step->b])
      VANDRELCALC_DIVISION(Divide, r[step->a], r[step->b])
      VANDRELCALC_DIVISION(DivideVR, v[step->a], r[step->b])
      VANDRELCALC_DIVISION(DivideRV, r[step->a], v[step->b])
      VANDRELCALC_DIVISION(DivideVV, v[step->a], v[step->b])
      // The register-to-accumulator forms have the names of their register forms; these
      // read the accumulator.
      VANDRELCALC_ACCUMULATING(AccAddAR, +, acc, r[step->b])
      VANDRELCALC_ACCUMULATING(AccAddAV, +, acc, v[step->b])
      VANDRELCALC_ACCUMULATING(AccSubtractAR, -, acc, r[step->b])
      VANDRELCALC_ACCUMULATING(AccSubtractAV, -, acc, v[step->b])
      VANDRELCALC_ACCUMULATING(AccSubtractRA, -, r[step->a], acc)
      VANDRELCALC_ACCUMULATING(AccSubtractVA, -, v[step->a], acc)
      VANDRELCALC_ACCUMULATING(AccMultiplyAR, *, acc, r[step->b])
      VANDRELCALC_ACCUMULATING(AccMultiplyAV, *, acc, v[step->b])
      VANDRELCALC_ACCUMULATING_DIVISION(AccDivideAR, acc, r[step->b])
      VANDRELCALC_ACCUMULATING_DIVISION(AccDivideAV, acc, v[step->b])
      VANDRELCALC_ACCUMULATING_DIVISION(AccDivideRA, r[step->a], acc)
      VANDRELCALC_ACCUMULATING_DIVISION(AccDivideVA, v[step->a], acc)
#undef VANDRELCALC_ARITHMETIC
#undef VANDRELCALC_DIVISION
#undef VANDRELCALC_ACCUMULATING
#undef VANDRELCALC_ACCUMULATING_DIVISION
      VANDRELCALC_STEP(Spill) {
        r[step->dst] = acc;
        VANDRELCALC_NEXT_STEP();
      }
      VANDRELCALC_STEP(Negate) {
        r[step->dst] = -r[step->a];
        VANDRELCALC_NEXT_STEP();
      }
      VANDRELCALC_STEP(Copy) {
        r[step->dst] = r[step->a];
        VANDRELCALC_NEXT_STEP();
      }
      VANDRELCALC_STEP(Check) {
        if (!Finite(r[step->a])) return Flagged<FOR_NUMBER>(parts);
        VANDRELCALC_NEXT_STEP();
      }
      VANDRELCALC_STEP(Power) {
        if constexpr (CALLS) {
          const double left = r[step->a];
          const double right = r[step->b];
          if (!PowerStays(left, right)) return Flagged<FOR_NUMBER>(parts);
          r[step->dst] = std::pow(left, right);
          VANDRELCALC_NEXT_STEP();
        }
        VANDRELCALC_UNREACHABLE();
      }
      // A whole power and the scalar functions, of a register or of a variable in place.
#define VANDRELCALC_CALLS(suffix, operand)                                   \
  VANDRELCALC_STEP(PowerWhole##suffix) {                                     \
    if constexpr (CALLS) {                                                   \
      const double left = operand;                                           \
      if (!Finite(left)) return Flagged<FOR_NUMBER>(parts);                  \
      r[step->dst] = std::pow(left, r[step->b]);                             \
      VANDRELCALC_NEXT_STEP();                                               \
    }                                                                        \
    VANDRELCALC_UNREACHABLE();                                               \
  }                                                                          \
  VANDRELCALC_STEP(CallPure##suffix) {                                       \
    if constexpr (CALLS) {                                                   \
      const double item = operand;                                           \
      if (!Finite(item)) return Flagged<FOR_NUMBER>(parts);                  \
      r[step->dst] = program.register_functions_[step->b](item);             \
      VANDRELCALC_NEXT_STEP();                                               \
    }                                                                        \
    VANDRELCALC_UNREACHABLE();                                               \
  }                                                                          \
  VANDRELCALC_STEP(CallFallible##suffix) {                                   \
    if constexpr (CALLS) {                                                   \
      const double value = program.CallFallibly(step->b, operand);           \
      if (std::isnan(value)) return Flagged<FOR_NUMBER>(parts);              \
      r[step->dst] = value;                                                  \
      VANDRELCALC_NEXT_STEP();                                               \
    }                                                                        \
    VANDRELCALC_UNREACHABLE();                                               \
  }                                                                          \
  VANDRELCALC_STEP(CallChecked##suffix) {                                    \
    if constexpr (CALLS) {                                                   \
      const double value = program.CallChecking(step->b, operand);           \
      if (std::isnan(value)) return Flagged<FOR_NUMBER>(parts);              \
      r[step->dst] = value;                                                  \
      VANDRELCALC_NEXT_STEP();                                               \
    }                                                                        \
    VANDRELCALC_UNREACHABLE();                                               \
  }
      VANDRELCALC_CALLS(, r[step->a])
      VANDRELCALC_CALLS(V, v[step->a])
      VANDRELCALC_CALLS(A, acc)
#undef VANDRELCALC_CALLS
      VANDRELCALC_STEP(Operator) {
        if constexpr (CALLS) {
          double left = r[step->a];
          const double right = r[step->b];
          if (!(Finite(left) && Finite(right))) return Flagged<FOR_NUMBER>(parts);
          const Op op = static_cast<Op>(step->aux);
          if (!program.ApplyWithoutReport(
                  [&](ErrorSink& errors) { ApplyOperator(errors, op, left, right, 0); })) {
            return Flagged<FOR_NUMBER>(parts);
          }
          r[step->dst] = left;
          VANDRELCALC_NEXT_STEP();
        }
        VANDRELCALC_UNREACHABLE();
      }
      VANDRELCALC_STEP(Call) {
        if constexpr (CALLS) {
          const std::span<const double> items{r + step->a, step->b};
          for (const double item : items) {
            if (!Finite(item)) return Flagged<FOR_NUMBER>(parts);
          }
          double value = items.back();
          const auto function = static_cast<FunctionId>(step->aux);
          if (!program.ApplyWithoutReport([&](ErrorSink& errors) {
                ApplyFunction(function, items, parts.Random, errors, value);
              })) {
            return Flagged<FOR_NUMBER>(parts);
          }
          r[step->dst] = value;
          VANDRELCALC_NEXT_STEP();
        }
        VANDRELCALC_UNREACHABLE();
      }
      VANDRELCALC_STEP(End) {
        acc = r[program.register_result_];
        goto end;
      }
      VANDRELCALC_STEP(EndAcc) {
        goto end;
      }
      // BuildRegisterForm gives these shapes no other step.
      VANDRELCALC_STEP(Store) { VANDRELCALC_UNREACHABLE(); }
    }
  }
end:
  return EndRun<FOR_NUMBER, true, false>(parts, acc);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#undef VANDRELCALC_STEP
#undef VANDRELCALC_NEXT_STEP
#undef VANDRELCALC_STEP_ADDRESS

}  // namespace vandrelcalc
