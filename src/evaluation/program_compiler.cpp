// ProgramCompiler: the steps the grammar's actions write, with the constant parts computed
// as they are written; and Program::Compile, which has the grammar read the text with them.
#include "evaluation/program_compiler.hpp"

#include <span>

#include "base/errors.hpp"
#include "base/failure.hpp"
#include "base/fast_paths.hpp"
#include "evaluation/grammar.hpp"
#include "evaluation/operators.hpp"
#include "functions/apply.hpp"

namespace vandrelcalc {

void ProgramCompiler::Report(Parts&, ErrorCode) { throw NotCompiled{}; }

double ProgramCompiler::Number(Parts& compiler, double number) {
  // A host's changing constant is read at every run, and so is never computed ahead.
  if (compiler.Scan.TokenSlot != 0) {
    compiler.Emit(Step::HostConstant, static_cast<std::uint32_t>(compiler.Scan.TokenSlot - 1));
    compiler.Push();
    return 0;
  }
  compiler.EmitNumber(number);
  return 0;
}

double ProgramCompiler::KnownVariable(Parts& compiler) {
  compiler.EmitVariable();
  return 0;
}

double ProgramCompiler::Variable(Parts& compiler) {
  compiler.EmitVariable();
  return 0;
}

double ProgramCompiler::Negate(Parts& compiler, double) {
  compiler.EmitNegate();
  return 0;
}

double ProgramCompiler::Binary(Parts& compiler, Op op, std::uint32_t op_end, double, double) {
  compiler.EmitBinary(op, op_end);
  return 0;
}

double ProgramCompiler::GroupValue(Parts& compiler, double) {
  if (compiler.list_items_ > 1) compiler.EmitGroup(compiler.list_items_);
  return 0;
}

// Its arguments would be whatever list was completed last, perhaps at an earlier run.
void ProgramCompiler::ArgumentsWithoutGroup(Parts&) { throw NotCompiled{}; }

double ProgramCompiler::EmptyList(Parts& compiler) {
  compiler.list_items_ = 0;
  return 0;
}

double ProgramCompiler::Call(Parts& compiler, FunctionId function, std::uint32_t name_start,
                             std::int32_t host_function, double) {
  // The function's group was the list completed last.
  compiler.EmitCall(function, static_cast<std::uint32_t>(host_function), compiler.list_items_,
                    name_start);
  return 0;
}

std::int32_t ProgramCompiler::AssignmentTarget(Parts& compiler, std::u16string_view name,
                                               std::int32_t name_slot) {
  // A name that needs folding: rare, and its variable is not the text's own name.
  if (name_slot == 0) throw NotCompiled{};
  return static_cast<std::int32_t>(compiler.NameIndex(name));
}

void ProgramCompiler::Store(Parts& compiler, std::int32_t target, std::u16string_view, double) {
  // A variable the host keeps read-only: the grammar refuses the store where it happens.
  if (compiler.Host != nullptr &&
      compiler.Host->IsReadOnly(compiler.program_.names_[static_cast<std::size_t>(target)])) {
    throw NotCompiled{};
  }
  compiler.Emit(Step::Store, static_cast<std::uint32_t>(target));
}

// Every item leaves one value on the stack: a list's items are the values above the height
// before its first.
void ProgramCompiler::OneItemList(Parts& compiler, double) { compiler.list_items_ = 1; }

std::size_t ProgramCompiler::OpenList(Parts& compiler, double) { return compiler.height_ - 1; }

double ProgramCompiler::AddItem(Parts&, double, double) { return 0; }

void ProgramCompiler::CloseList(Parts& compiler, std::size_t list) {
  compiler.list_items_ = compiler.height_ - list;
}

std::uint32_t ProgramCompiler::NameIndex(std::u16string_view name) {
  const auto found = name_indices_.find(name);
  if (found != name_indices_.end()) return found->second;
  const auto index = static_cast<std::uint32_t>(program_.names_.size());
  program_.names_.emplace_back(name);
  name_indices_.emplace(name, index);
  return index;
}

void ProgramCompiler::EmitNumber(double value) {
  Emit(Step::Number, static_cast<std::uint32_t>(program_.numbers_.size()));
  program_.numbers_.push_back(value);
  Push();
}

void ProgramCompiler::EmitVariable() {
  if (Scan.TokenSlot == 0) throw NotCompiled{};  // a name that needs folding, as above
  Emit(Step::Variable, NameIndex(Scan.Token));
  Push();
}

bool ProgramCompiler::EndsInNumbers(std::size_t count) const {
  const auto& code = program_.code_;
  if (code.size() < count) return false;
  for (std::size_t i = code.size() - count; i < code.size(); ++i) {
    if (code[i].step != Step::Number) return false;
  }
  return true;
}

std::vector<double> ProgramCompiler::TakeNumbers(std::size_t count) {
  auto& code = program_.code_;
  std::vector<double> values;
  for (std::size_t i = code.size() - count; i < code.size(); ++i) {
    values.push_back(program_.numbers_[code[i].operand]);
  }
  code.resize(code.size() - count);
  program_.numbers_.resize(program_.numbers_.size() - count);  // pushed last, in order
  Pop(count);
  return values;
}

void ProgramCompiler::EmitBinary(Op op, std::uint32_t op_end) {
  if (EndsInNumbers(2)) {
    ErrorSink errors;
    std::vector<double> operands = TakeNumbers(2);
    double left = operands[0];
    ApplyBinaryOperator(errors, op, left, operands[1], op_end);
    if (!errors.ErrorCaptured) {
      EmitNumber(left);
      return;
    }
    EmitNumber(operands[0]);  // it reports: the run does it
    EmitNumber(operands[1]);
  }
  auto& code = program_.code_;
  const Step last = code.back().step;
  if (last == Step::Number || last == Step::Variable) {
    code.back().step = last == Step::Number ? Step::BinaryNumber : Step::BinaryVariable;
    code.back().op = op;
    code.back().site = op_end;
    Pop(1);
    return;
  }
  Emit(Step::Binary, 0, op, FunctionId::Iif, 0, op_end);
  Pop(1);
}

void ProgramCompiler::EmitNegate() {
  if (EndsInNumbers(1)) {
    double& value = program_.numbers_[program_.code_.back().operand];
    value = -value;
    return;
  }
  Emit(Step::Negate);
}

void ProgramCompiler::EmitGroup(std::size_t items) {
  if (EndsInNumbers(items)) {
    const double last = TakeNumbers(items).back();
    EmitNumber(last);
    return;
  }
  Emit(Step::Group, static_cast<std::uint32_t>(items));
  Pop(items - 1);
}

void ProgramCompiler::EmitCall(FunctionId function, std::uint32_t host_function, std::size_t items,
                               std::uint32_t name_start) {
  // The host's functions are called at every run, as the host may expect.
  if (function == FunctionId::Host) {
    Emit(Step::CallHost, static_cast<std::uint32_t>(items), Op::None, function, host_function,
         name_start);
    if (items == 0) {
      Push();  // its value, where no item stood
    } else {
      Pop(items - 1);
    }
    return;
  }
  // A function that draws from the instance's generator is never computed ahead.
  if (FunctionOf(function).purity == FunctionPurity::Pure && EndsInNumbers(items)) {
    const std::vector<double> arguments = TakeNumbers(items);
    ErrorSink errors;
    RandomState unused;
    double value = arguments.back();
    ApplyFunction(function, std::span<const double>{arguments}, unused, errors, value);
    if (!errors.ErrorCaptured) {
      EmitNumber(value);
      return;
    }
    for (const double argument : arguments) EmitNumber(argument);
  }
  Emit(Step::Call, static_cast<std::uint32_t>(items), Op::None, function, 0, name_start);
  Pop(items - 1);
}

std::optional<Program> Program::Compile(std::u16string_view canonical, const HostWords* host) {
  if constexpr (!FAST_PATHS) return std::nullopt;  // the grammar reads every evaluation
  Program program;
  ProgramCompiler compiler(program);
  compiler.Errors.Settings.ErrorShowEnabled = false;
  compiler.Host = host;
  compiler.Scan.RestText.assign(canonical);
  compiler.Scan.Start();
  try {
    ScanToken(compiler);
    if (compiler.Scan.Token.empty()) return std::nullopt;  // no first token: ERR_EMPTY
    ReadIntoProgram(compiler);
  } catch (const ProgramCompiler::NotCompiled&) {
    return std::nullopt;
  } catch (const ArithmeticFailure&) {
    return std::nullopt;  // the scanner's: a name past the name-list bound
  }
  // A character that starts no token: the scanner reports it and reads no further.
  if (compiler.Errors.ErrorCaptured) return std::nullopt;
  program.slots_.assign(program.names_.size(), 0);
  program.stack_.resize(program.stack_size_ + 1);
  program.BuildRegisterForm();
  return program;
}

}  // namespace vandrelcalc
