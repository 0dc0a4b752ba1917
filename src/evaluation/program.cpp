// Program: compiling a canonical text along the grammar's own rules, and running it.
#include "evaluation/program.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "base/errors.hpp"
#include "base/failure.hpp"
#include "base/number_text.hpp"
#include "evaluation/grammar.hpp"
#include "evaluation/operators.hpp"
#include "functions/apply.hpp"
#include "functions/host_functions.hpp"

namespace vandrelcalc {

// One token as the scanner reads it, with what the program needs of it.
struct CompiledToken {
  std::int16_t kind = TK_NONE;
  Op op = Op::None;
  FunctionId function = FunctionId::Iif;
  std::uint32_t host_function = 0;  // for FunctionId::Host
  double number = 0;
  std::u16string_view name;
  TextSpan span;  // in the canonical text
};

// Follows the grammar's levels over the tokens and writes their steps; gives up where the
// grammar would report an error while reading.
class ProgramCompiler {
 public:
  explicit ProgramCompiler(Program& program) : program_(program) {}

  bool Tokenize(std::u16string_view canonical, const HostWords* host);
  bool CompileTop();

 private:
  struct GiveUp {};

  const CompiledToken& Current() const { return tokens_[at_]; }
  bool IsSymbol(Op op) const { return Current().kind == TK_DELIMITER && Current().op == op; }
  void Advance() {
    if (at_ + 1 < tokens_.size()) ++at_;
  }
  void Emit(Program::Step step, std::uint32_t operand = 0, Op op = Op::None,
            FunctionId function = FunctionId::Iif, TextSpan site = {}) {
    program_.code_.push_back({step, op, function, operand, 0, site});
  }
  void Push() { program_.stack_size_ = std::max(program_.stack_size_, ++height_); }
  void Pop(std::size_t n) { height_ -= n; }

  // The steps, with the constant parts computed at once and an operand that is a number or
  // a variable taken by the operator itself.
  void EmitNumber(double value);
  void EmitBinary(Op op, TextSpan site);
  void EmitNegate();
  void EmitGroup(std::size_t items);
  void EmitCall(FunctionId function, std::uint32_t host_function, std::size_t items,
                TextSpan site);
  // Whether the last `count` steps each push a number; their values, in order.
  bool EndsInNumbers(std::size_t count) const;
  std::vector<double> TakeNumbers(std::size_t count);
  std::uint32_t NameIndex(std::u16string_view name);

  std::size_t CommaList();
  void Assignment();
  void Level(OperatorLevel level);
  void Unary();
  void Call();
  // A group or an operand; returns the group's item count (0 for an operand, or for a
  // function token, which the call level reads). A function's group leaves its items for
  // the call; any other keeps its last.
  std::size_t Group(bool for_call);
  void Operand();

  Program& program_;
  std::vector<CompiledToken> tokens_;
  std::size_t at_ = 0;
  std::size_t height_ = 0;
  int depth_ = 0;
  std::unordered_map<std::u16string_view, std::uint32_t> name_indices_;
  // The scanner cuts the tokens on parts of its own (the variables it creates there stay
  // there); the names of the tokens are views into its text.
  ScanParts scanning_;
};

bool ProgramCompiler::Tokenize(std::u16string_view canonical, const HostWords* host) {
  ScanParts& scanning = scanning_;
  scanning.Errors.Settings.ErrorShowEnabled = false;
  scanning.Host = host;
  scanning.Scan.RestText.assign(canonical);
  scanning.Scan.Start();
  try {
    for (;;) {
      ScanToken(scanning);
      if (scanning.Errors.ErrorCaptured) return false;  // a character that starts no token
      const Cursor& scan = scanning.Scan;
      CompiledToken token;
      token.kind = scan.TokenKind;
      token.span = {static_cast<std::uint32_t>(scan.RestPos - scan.Token.size()),
                    static_cast<std::uint32_t>(scan.RestPos)};
      switch (scan.TokenKind) {
        case TK_NONE:
          tokens_.push_back(token);
          return true;
        case TK_DELIMITER:
          token.op = scan.TokenOp;
          break;
        case TK_FUNCTION:
          token.function = scan.TokenFunction;
          token.host_function = static_cast<std::uint32_t>(scan.TokenSlot);
          break;
        case TK_NUMBER:
          token.number = scan.TokenNumberRead ? scan.TokenNumber : ReadNumber(scan.Token);
          break;
        case TK_VARIABLE:
          if (scan.TokenSlot == 0) return false;  // a name that needs folding: rare
          token.name = scan.Token;
          break;
        default:
          return false;
      }
      tokens_.push_back(token);
    }
  } catch (const ArithmeticFailure&) {
    return false;  // a number that does not read, or a name past the name-list bound
  }
}

std::uint32_t ProgramCompiler::NameIndex(std::u16string_view name) {
  const auto found = name_indices_.find(name);
  if (found != name_indices_.end()) return found->second;
  const auto index = static_cast<std::uint32_t>(program_.names_.size());
  program_.names_.emplace_back(name);
  name_indices_.emplace(name, index);
  return index;
}

bool ProgramCompiler::CompileTop() {
  if (Current().kind == TK_NONE) return false;  // no first token: ERR_EMPTY
  try {
    program_.top_items_ = CommaList();
  } catch (const GiveUp&) {
    return false;
  }
  return Current().kind == TK_NONE;  // tokens the top-level list cannot read: ERR_SYNTAX
}

// comma-list -> assignment { "," assignment }
std::size_t ProgramCompiler::CommaList() {
  std::size_t items = 1;
  Assignment();
  while (IsSymbol(Op::Comma)) {
    Advance();
    Assignment();
    ++items;
  }
  return items;
}

// assignment -> variable "=" logical | logical
void ProgramCompiler::Assignment() {
  if (Current().kind == TK_VARIABLE && at_ + 1 < tokens_.size() &&
      tokens_[at_ + 1].kind == TK_DELIMITER && tokens_[at_ + 1].op == Op::Assign) {
    const std::uint32_t name = NameIndex(Current().name);
    Advance();
    Advance();
    Level(OperatorLevel::Logical);
    Emit(Program::Step::Store, name);
    return;
  }
  Level(OperatorLevel::Logical);
  if (IsSymbol(Op::Assign)) throw GiveUp{};
}

// The binary levels, from logical to power, each over the next tighter one.
void ProgramCompiler::Level(OperatorLevel level) {
  const auto next = static_cast<OperatorLevel>(static_cast<int>(level) + 1);
  const auto read_next = [&] {
    if (level == OperatorLevel::Power) {
      Unary();
    } else {
      Level(next);
    }
  };
  read_next();
  while (Current().kind == TK_DELIMITER && LevelOf(Current().op) == level) {
    const Op op = Current().op;
    const TextSpan site = Current().span;
    Advance();
    read_next();
    EmitBinary(op, site);
  }
}

// unary -> { "+" | "-" } call
void ProgramCompiler::Unary() {
  bool negate = false;
  while (IsSymbol(Op::Plus) || IsSymbol(Op::Minus)) {
    if (Current().op == Op::Minus) negate = !negate;
    Advance();
  }
  Call();
  if (negate) EmitNegate();
}

// call -> group [ function group ]
void ProgramCompiler::Call() {
  const bool started_on_function = Current().kind == TK_FUNCTION;
  Group(false);
  if (Current().kind != TK_FUNCTION) return;
  if (!started_on_function) throw GiveUp{};  // a function name after a group: ERR_SYNTAX
  const FunctionId function = Current().function;
  const std::uint32_t host_function = Current().host_function;
  const TextSpan site = Current().span;
  Advance();
  const std::size_t items = Group(true);
  // Without a group of its own the function would read the list completed before.
  if (items == 0) throw GiveUp{};
  EmitCall(function, host_function, items, site);
}

// group -> "(" comma-list ")" | operand
std::size_t ProgramCompiler::Group(bool for_call) {
  if (!IsSymbol(Op::LParen)) {
    Operand();
    return 0;
  }
  if (depth_ >= MAX_GROUP_DEPTH) throw GiveUp{};  // the nesting bound
  ++depth_;
  Advance();
  const std::size_t items = CommaList();
  --depth_;
  if (!IsSymbol(Op::RParen)) throw GiveUp{};  // ERR_PARENS
  Advance();
  if (!for_call && items > 1) EmitGroup(items);
  return items;
}

// operand -> number | variable
void ProgramCompiler::Operand() {
  switch (Current().kind) {
    case TK_NUMBER:
      EmitNumber(Current().number);
      Advance();
      return;
    case TK_VARIABLE:
      Emit(Program::Step::Variable, NameIndex(Current().name));
      Push();
      Advance();
      return;
    case TK_FUNCTION:
      return;  // the call level reads it
    default:
      throw GiveUp{};  // ERR_SYNTAX
  }
}

void ProgramCompiler::EmitNumber(double value) {
  Emit(Program::Step::Number, static_cast<std::uint32_t>(program_.numbers_.size()));
  program_.numbers_.push_back(value);
  Push();
}

bool ProgramCompiler::EndsInNumbers(std::size_t count) const {
  const auto& code = program_.code_;
  if (code.size() < count) return false;
  for (std::size_t i = code.size() - count; i < code.size(); ++i) {
    if (code[i].step != Program::Step::Number) return false;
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

void ProgramCompiler::EmitBinary(Op op, TextSpan site) {
  if (EndsInNumbers(2)) {
    ErrorSink errors;
    std::vector<double> operands = TakeNumbers(2);
    double left = operands[0];
    ApplyBinaryOperator(errors, op, left, operands[1], site.end);
    if (!errors.ErrorCaptured) {
      EmitNumber(left);
      return;
    }
    EmitNumber(operands[0]);  // it reports: the run does it
    EmitNumber(operands[1]);
  }
  auto& code = program_.code_;
  const Program::Step last = code.back().step;
  if (last == Program::Step::Number || last == Program::Step::Variable) {
    code.back().step =
        last == Program::Step::Number ? Program::Step::BinaryNumber : Program::Step::BinaryVariable;
    code.back().op = op;
    code.back().site = site;
    Pop(1);
    return;
  }
  Emit(Program::Step::Binary, 0, op, FunctionId::Iif, site);
  Pop(1);
}

void ProgramCompiler::EmitNegate() {
  if (EndsInNumbers(1)) {
    double& value = program_.numbers_[program_.code_.back().operand];
    value = -value;
    return;
  }
  Emit(Program::Step::Negate);
}

void ProgramCompiler::EmitGroup(std::size_t items) {
  if (EndsInNumbers(items)) {
    const double last = TakeNumbers(items).back();
    EmitNumber(last);
    return;
  }
  Emit(Program::Step::Group, static_cast<std::uint32_t>(items));
  Pop(items - 1);
}

void ProgramCompiler::EmitCall(FunctionId function, std::uint32_t host_function,
                               std::size_t items, TextSpan site) {
  // The host's functions are called at every run, as the host may expect.
  if (function == FunctionId::Host) {
    program_.code_.push_back({Program::Step::CallHost, Op::None, function,
                              static_cast<std::uint32_t>(items), host_function, site});
    Pop(items - 1);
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
  Emit(Program::Step::Call, static_cast<std::uint32_t>(items), Op::None, function, site);
  Pop(items - 1);
}

std::optional<Program> Program::Compile(std::u16string_view canonical, const HostWords* host) {
  if constexpr (!FAST_PATHS) return std::nullopt;
  Program program;
  ProgramCompiler compiler(program);
  if (!compiler.Tokenize(canonical, host) || !compiler.CompileTop()) return std::nullopt;
  program.slots_.assign(program.names_.size(), 0);
  program.stack_.resize(program.stack_size_ + 1);
  return program;
}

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
      case Step::Store:
        parts.Vars.Store(slots_[instruction.operand], stack[top - 1]);
        break;
      case Step::Negate:
        stack[top - 1] = -stack[top - 1];
        break;
      case Step::Binary:
        --top;
        ApplyBinaryOperator(errors, instruction.op, stack[top - 1], stack[top],
                            instruction.site.end);
        break;
      case Step::BinaryNumber:
        ApplyBinaryOperator(errors, instruction.op, stack[top - 1], numbers_[instruction.operand],
                            instruction.site.end);
        break;
      case Step::BinaryVariable:
        ApplyBinaryOperator(errors, instruction.op, stack[top - 1],
                            parts.Vars.ValueAt(slots_[instruction.operand]),
                            instruction.site.end);
        break;
      case Step::Group:
        stack[top - instruction.operand] = stack[top - 1];
        top -= instruction.operand - 1;
        break;
      case Step::Call: {
        const std::size_t items = instruction.operand;
        double value = stack[top - 1];
        errors.FunctionSite = instruction.site.start;
        ApplyFunction(instruction.function, std::span<const double>{stack + top - items, items},
                      parts.Random, errors, value);
        top -= items - 1;
        stack[top - 1] = value;
        break;
      }
      case Step::CallHost: {
        const std::size_t items = instruction.operand;
        double value = stack[top - 1];
        errors.FunctionSite = instruction.site.start;
        ApplyHostFunction(parts.Host->FunctionAt(instruction.host),
                          std::span<const double>{stack + top - items, items}, errors, value);
        top -= items - 1;
        stack[top - 1] = value;
        break;
      }
    }
  }
  // The top-level list is the one completed last.
  parts.Args.Values.assign(stack, stack + top);
  parts.Args.Exists = true;
  return stack[top - 1];
}

}  // namespace vandrelcalc
