// Program: running the steps of a compiled text on the parts of an instance.
#include "evaluation/program.hpp"

#include <span>

#include "base/attributes.hpp"
#include "base/errors.hpp"
#include "evaluation/operators.hpp"
#include "functions/apply.hpp"
#include "functions/host_functions.hpp"

namespace vandrelcalc {

// Looks each name up again only when the table's generation differs from the one the slots were
// found under. Slot 0 means the table holds no such variable. The generation is written after the
// loop, so a lookup that fails halfway leaves the slots marked as not found for this table, and
// the next run starts over.
bool Program::ResolveSlots(const VariableTable& vars) {
  if (slots_valid_ && slots_generation_ == vars.Generation()) return true;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::int32_t slot = vars.Find(names_[i]);
    if (slot == 0) return false;
    slots_[i] = slot;
  }
  slots_generation_ = vars.Generation();
  slots_valid_ = true;
  return true;
}

// A host's function called with "()": its value goes where no item stood; a failed call
// leaves 0, as the grammar's does. Out of line, to keep the run's loop as it was.
VANDRELCALC_OUT_OF_LINE double Program::CallWithoutItems(EvaluationParts& parts,
                                                         const Instruction& instruction) {
  double value = 0;
  parts.Errors.FunctionSite = instruction.site;
  ApplyHostFunction(parts.Host->FunctionAt(instruction.host), std::span<const double>{},
                    parts.Errors, value);
  return value;
}

bool Program::ChangesNothingElse() const noexcept {
  for (const Instruction& instruction : code_) {
    // A changing host constant is only read by its step, so it does not count here.
    if (instruction.step == Step::Store || instruction.step == Step::CallHost ||
        (instruction.step == Step::Call &&
         FunctionOf(instruction.function).purity == FunctionPurity::Drawn)) {
      return false;
    }
  }
  return true;
}

// Slots are resolved before the first step, so a missing variable ends the run with nothing stored
// or reported. A report does not stop the loop: in 1 + 7 / 0 the division reports and leaves 7,
// and the sum goes on to 8.
std::optional<double> Program::Run(EvaluationParts& parts) {
  if (!ResolveSlots(parts.Vars)) return std::nullopt;
  double* const stack = stack_.data();
  std::size_t top = 0;  // values on the stack
  ErrorSink& errors = parts.Errors;
  for (const Instruction& instruction : code_) {
    switch (instruction.step) {
      case Step::Number:
        stack[top++] = numbers_[instruction.operand];
        break;
      case Step::Variable:
        stack[top++] = parts.Vars.ValueAt(slots_[instruction.operand]);
        break;
      case Step::HostConstant:
        stack[top++] = parts.Host->ChangingValueAt(instruction.operand);
        break;
      case Step::Store:
        parts.Vars.Store(slots_[instruction.operand], stack[top - 1]);
        break;
      case Step::Negate:
        stack[top - 1] = -stack[top - 1];
        break;
      case Step::Binary:
        // After the decrement the right operand is still readable at stack[top], and the result
        // overwrites the left one: for 5 - 3, top goes from 2 to 1, with 5 at index 0 and 3 at
        // index 1.
        --top;
        ApplyBinaryOperator(errors, instruction.op, stack[top - 1], stack[top], instruction.site);
        break;
      case Step::BinaryNumber:
        ApplyBinaryOperator(errors, instruction.op, stack[top - 1], numbers_[instruction.operand],
                            instruction.site);
        break;
      case Step::BinaryVariable:
        ApplyBinaryOperator(errors, instruction.op, stack[top - 1],
                            parts.Vars.ValueAt(slots_[instruction.operand]), instruction.site);
        break;
      case Step::Group:
        // With 9 below a group of 1, 2, 3, top is 4: the 3 moves to index 1 and top becomes 2.
        stack[top - instruction.operand] = stack[top - 1];
        top -= instruction.operand - 1;
        break;
      case Step::Call: {
        const std::size_t items = instruction.operand;
        // A local copy, so the function can write its result while the span still reads the items
        // on the stack.
        double value = stack[top - 1];
        errors.FunctionSite = instruction.site;
        ApplyFunction(instruction.function, std::span<const double>{stack + top - items, items},
                      parts.Random, errors, value);
        top -= items - 1;
        stack[top - 1] = value;
        break;
      }
      case Step::CallHost: {
        const std::size_t items = instruction.operand;
        // Without items, stack[top - 1] belongs to an earlier step or lies before the stack, so
        // the result is pushed instead.
        if (items == 0) [[unlikely]] {
          stack[top++] = CallWithoutItems(parts, instruction);
          break;
        }
        double value = stack[top - 1];
        errors.FunctionSite = instruction.site;
        ApplyHostFunction(parts.Host->FunctionAt(instruction.host),
                          std::span<const double>{stack + top - items, items}, errors, value);
        top -= items - 1;
        stack[top - 1] = value;
        break;
      }
    }
  }
  // The top-level list is the one completed last.
  if (top == 1) {
    // Each top-level item leaves one value: 1,2,3 ends with top at 3, and the run returns the
    // last, 3.
    parts.Args.SetOne(stack[0]);
  } else {
    parts.Args.SetMany().assign(stack, stack + top);
  }
  return stack[top - 1];
}

}  // namespace vandrelcalc
