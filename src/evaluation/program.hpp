// Program: a canonical text compiled once into the steps its evaluation computes, for an
// expression that is evaluated many times.
//
// The grammar computes while it reads; the order of its computations (operands, then the
// operator; a group's items, then the function; the right-hand side, then the store) is
// the order of a postfix program over the same tokens. The grammar itself compiles the
// program, over actions that write those steps where it would compute them
// (program_compiler.hpp); a program runs them on a value stack and reports what they
// report, in that order, through the same operators and functions (program.cpp).
// Everything that depends on more than the values is left to the grammar:
//   - a text the grammar reports an error for while reading it does not compile; nor does
//     a function without a group of its own (it reads the list completed before), or a
//     name that must be folded before it is looked up;
//   - a run needs every variable of the text to exist already (the grammar creates them as
//     it reads, and the name-list bound can stop it there); otherwise the caller evaluates
//     the text with the grammar, which creates them, and the next run can go ahead.
// A part that holds no variable, no "rnd" and no changing constant of the host, and
// reports nothing, has the same value at every run: it is computed once, when the program
// is compiled (in the floating-point environment of that moment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "base/host_words.hpp"
#include "base/lexicon.hpp"
#include "evaluation/evaluation_parts.hpp"

namespace vandrelcalc {

class Program {
 public:
  // The program of a canonical text, or nothing when the grammar must read it; with the
  // host's words as they stand (a later change of them makes the program stale).
  static std::optional<Program> Compile(std::u16string_view canonical,
                                        const HostWords* host = nullptr);

  // Runs the program on the parts of an instance; nothing when a variable of the text does
  // not exist yet (and then nothing has changed). Leaves ArgList as the top-level list, as
  // the grammar does, and returns the value of the text.
  std::optional<double> Run(EvaluationParts& parts);

 private:
  enum class Step : std::uint8_t {
    Number,          // push numbers[operand]
    Variable,        // push the value of names[operand]
    HostConstant,    // push the value of the host's changing constant in slot `operand`
    Store,           // store the top into names[operand], keep it
    Negate,          // the unary minus
    Binary,          // the operator `op` on the two top values
    BinaryNumber,    // the operator `op` on the top and numbers[operand]
    BinaryVariable,  // the operator `op` on the top and the value of names[operand]
    Group,           // a group of `operand` items: keep the last
    Call,            // function `function` on the `operand` items of its group
    CallHost,        // the host's function `host` on the `operand` items of its group
  };
  struct Instruction {
    Step step;
    Op op = Op::None;
    FunctionId function = FunctionId::Iif;
    std::uint32_t operand = 0;
    std::uint32_t host = 0;
    // Where its errors point, in the canonical text: the end of the operator, the start of
    // the function's name.
    std::uint32_t site = 0;
  };
  friend class ProgramCompiler;
  friend class BlockRunner;

  bool ResolveSlots(const VariableTable& vars);
  static double CallWithoutItems(EvaluationParts& parts, const Instruction& instruction);

  std::vector<Instruction> code_;
  std::vector<double> numbers_;
  std::vector<std::u16string> names_;
  std::size_t stack_size_ = 0;

  // The slots of names_, valid while the variable table keeps its generation.
  std::vector<std::int32_t> slots_;
  std::uint64_t slots_generation_ = 0;
  bool slots_valid_ = false;
  std::vector<double> stack_;
};

}  // namespace vandrelcalc
