// ProgramCompiler: the grammar's actions that write a program's steps instead of computing
// them, with the parts the grammar reads while it compiles.
//
// The grammar reads the canonical text as it does for an evaluation; where it would compute,
// these actions write the step, and where it would report while reading (a syntax error, a
// missing ")", a character that starts no token, a number that does not read, the nesting
// bound), the text does not compile. The scanner reads on parts of the compiler's own: the
// variables it creates there stay there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/errors.hpp"
#include "base/lexicon.hpp"
#include "evaluation/evaluation_parts.hpp"
#include "evaluation/program.hpp"

namespace vandrelcalc {

class ProgramCompiler : public ScanParts {
 public:
  using Parts = ProgramCompiler;

  explicit ProgramCompiler(Program& program) : program_(program) {}

  // Thrown where the text does not compile.
  struct NotCompiled {};

  int GroupDepth = 0;  // groups open at the scanner's position

  // The actions, as the grammar calls them (grammar.cpp says what each stands for). The
  // values the grammar passes along mean nothing here: the steps compute them at each run.
  [[noreturn]] static void Report(Parts& compiler, ErrorCode n);
  static double Number(Parts& compiler, double number);
  static double KnownVariable(Parts& compiler);
  static double Variable(Parts& compiler);
  static double Negate(Parts& compiler, double value);
  static double Binary(Parts& compiler, Op op, std::uint32_t op_end, double value, double right);
  static double GroupValue(Parts& compiler, double value);
  [[noreturn]] static void ArgumentsWithoutGroup(Parts& compiler);
  static double EmptyList(Parts& compiler);
  static double Call(Parts& compiler, FunctionId function, std::uint32_t name_start,
                     std::int32_t host_function, double value);
  static std::int32_t AssignmentTarget(Parts& compiler, std::u16string_view name,
                                       std::int32_t name_slot);
  static void Store(Parts& compiler, std::int32_t target, std::u16string_view name, double value);
  static void OneItemList(Parts& compiler, double value);
  static std::size_t OpenList(Parts& compiler, double first);
  static double AddItem(Parts& compiler, double value, double item);
  static void CloseList(Parts& compiler, std::size_t list);

 private:
  using Step = Program::Step;

  void Emit(Step step, std::uint32_t operand = 0, Op op = Op::None,
            FunctionId function = FunctionId::Iif, std::uint32_t host = 0, std::uint32_t site = 0) {
    program_.code_.push_back({step, op, function, operand, host, site});
  }
  void Push() { program_.stack_size_ = std::max(program_.stack_size_, ++height_); }
  void Pop(std::size_t n) { height_ -= n; }

  // The steps, with the constant parts computed at once and an operand that is a number or
  // a variable taken by the operator itself.
  void EmitNumber(double value);
  void EmitVariable();
  void EmitBinary(Op op, std::uint32_t op_end);
  void EmitNegate();
  void EmitGroup(std::size_t items);
  void EmitCall(FunctionId function, std::uint32_t host_function, std::size_t items,
                std::uint32_t name_start);
  // Whether the last `count` steps each push a number; their values, in order.
  bool EndsInNumbers(std::size_t count) const;
  std::vector<double> TakeNumbers(std::size_t count);
  std::uint32_t NameIndex(std::u16string_view name);

  Program& program_;
  std::size_t height_ = 0;      // values on the run's stack after the steps so far
  std::size_t list_items_ = 0;  // items of the comma list completed last
  std::unordered_map<std::u16string_view, std::uint32_t> name_indices_;
};

// Reads the compiler's text with the grammar, these actions writing its steps; defined
// with the grammar (grammar.cpp). Throws NotCompiled where the text does not
// compile, and what the scanner throws.
void ReadIntoProgram(ProgramCompiler& compiler);

}  // namespace vandrelcalc
