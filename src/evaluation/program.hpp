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

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "base/host_words.hpp"
#include "base/lexicon.hpp"
#include "evaluation/evaluation_parts.hpp"
#include "functions/function_signatures.hpp"

namespace vandrelcalc {

// The register form's operations, listed once so that the enum and the scalar runs' table
// of step addresses cannot disagree (register_program.cpp).
#define VANDRELCALC_REGISTER_OPS(X)                                                       \
  X(Add)          /* r[dst] = r[a] + r[b]: what is not finite stays so up to the end */    \
  X(Subtract)     /* r[dst] = r[a] - r[b] */                                               \
  X(Multiply)     /* r[dst] = r[a] * r[b] */                                               \
  X(Divide)       /* r[dst] = r[a] / r[b], flagged unless both are finite, r[b] not 0 */   \
  X(Negate)       /* r[dst] = -r[a] */                                                     \
  X(Copy)         /* r[dst] = r[a] */                                                      \
  X(Check)        /* flagged unless r[a] is finite: a dropped item */                      \
  X(Store)        /* the same check, then r[dst] = r[a] (committed after the run) */       \
  X(Power)        /* r[dst] = pow(r[a], r[b]), flagged unless finite and in its domain */  \
  X(PowerWhole)   /* the same with r[b] a whole number above 0 from the text */           \
  X(Operator)     /* the operator `aux` through ApplyOperator, finite operands, no report */ \
  X(CallPure)     /* r[dst] = register_functions_[b](r[a]), flagged unless r[a] finite */   \
  X(CallFallible) /* r[dst] = register_fallible_[b](r[a]), flagged also when it fails */    \
  X(CallChecked)  /* r[dst] = register_checked_[b](r[a]), flagged also when it reports */   \
  X(Call)         /* function `aux` on the b items from r[a], finite items, no report */   \
  X(End)          /* the last step: the run's value is r[register_result_] */              \
  /* The plain shapes only, which read a variable where it stands in the table: v is the  \
     table's values, and the operand named so holds the variable's slot. */               \
  X(Load)         /* r[dst] = v[a] */                                                      \
  X(AddVR)        /* r[dst] = v[a] + r[b] */                                               \
  X(AddRV)        /* r[dst] = r[a] + v[b] */                                               \
  X(AddVV)        /* r[dst] = v[a] + v[b] */                                               \
  X(SubtractVR)   /* r[dst] = v[a] - r[b] */                                               \
  X(SubtractRV)   /* r[dst] = r[a] - v[b] */                                               \
  X(SubtractVV)   /* r[dst] = v[a] - v[b] */                                               \
  X(MultiplyVR)   /* r[dst] = v[a] * r[b] */                                               \
  X(MultiplyRV)   /* r[dst] = r[a] * v[b] */                                               \
  X(MultiplyVV)   /* r[dst] = v[a] * v[b] */                                               \
  X(DivideVR)     /* r[dst] = v[a] / r[b], checked as Divide */                            \
  X(DivideRV)     /* r[dst] = r[a] / v[b] */                                               \
  X(DivideVV)     /* r[dst] = v[a] / v[b] */                                               \
  /* The same with the value in the accumulator: a chain of + - x / keeps its value there  \
     from one step to the next, which reads it. The first letter is the left operand's     \
     (A the accumulator; none: two registers), the second the right one's; + and x take  \
     it on the left. */                                                                     \
  X(AccAdd) X(AccAddRV) X(AccAddVR) X(AccAddVV) X(AccAddAR) X(AccAddAV)                   \
  X(AccSubtract) X(AccSubtractRV) X(AccSubtractVR) X(AccSubtractVV)                       \
  X(AccSubtractAR) X(AccSubtractAV) X(AccSubtractRA) X(AccSubtractVA)                       \
  X(AccMultiply) X(AccMultiplyRV) X(AccMultiplyVR) X(AccMultiplyVV)                       \
  X(AccMultiplyAR) X(AccMultiplyAV)                                                         \
  X(AccDivide) X(AccDivideRV) X(AccDivideVR) X(AccDivideVV)                               \
  X(AccDivideAR) X(AccDivideAV) X(AccDivideRA) X(AccDivideVA)                               \
  X(Spill)        /* r[dst] = the accumulator, for a later step */                         \
  /* A whole power and the scalar functions of v[a], and of the accumulator. */            \
  X(PowerWholeV) X(CallPureV) X(CallFallibleV) X(CallCheckedV)                              \
  X(PowerWholeA) X(CallPureA) X(CallFallibleA) X(CallCheckedA)                              \
  X(EndAcc)       /* the last step: the run's value is the accumulator */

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

  // Whether a run changes nothing but what every evaluation sets anew (the error state and
  // ArgList): no store, no "rnd", no host function. Copies of such a program may run on
  // copies of an instance at once, each point's value the same wherever it runs.
  bool ChangesNothingElse() const noexcept;
  // Forgets the slots found: a copy runs on another instance's variables next.
  void ForgetSlots() noexcept {
    slots_valid_ = false;
    slots_generation_ = NO_GENERATION;
    operand_slots_generation_ = NO_GENERATION;
    number_slots_generation_ = NO_GENERATION;
  }

  // The same steps on registers, with the checks placed so that no value that is not
  // finite can be lost before the end (register_program.cpp). Nothing when a check flags,
  // when a variable of the text does not exist yet, or when the text has no register
  // form; then nothing has changed, the generator included, and Run, which makes every
  // report, gives the evaluation. Otherwise the value, the stores and ArgList are Run's.
  // Expects: HasRegisterForm().
  std::optional<double> RunOptimistically(EvaluationParts& parts) {
    const double value = RunQuickly(parts);
    if (std::isnan(value)) return std::nullopt;
    return value;
  }
  // The same with a flagged run as NaN, which no run that is not flagged gives.
  double RunQuickly(EvaluationParts& parts) { return register_run_(*this, parts); }
  // The run of EvaluateNumber: RunQuickly, and a value not flagged left as the instance's
  // result, as the rendering rules make it (RawResult, NumericalResult, the error state
  // clear, the listing's snapshot taken): NumericalResult. A flagged run, and one whose
  // stores named formulas read, end in parts.NumberRunEnd, which must be set.
  double RunForNumber(EvaluationParts& parts) { return number_run_(*this, parts); }
  bool HasRegisterForm() const noexcept { return !register_code_.empty(); }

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
  // The slots of the text's variables hold, or are found again after a clear (or on
  // another instance's table); false when one does not exist yet.
  bool SlotsFound(const VariableTable& vars) {
    return slots_generation_ == vars.Generation() || ResolveSlots(vars);
  }
  static double CallWithoutItems(EvaluationParts& parts, const Instruction& instruction);
  // Translates code_ into register_code_; leaves it empty where there is no register form.
  void BuildRegisterForm();
  std::optional<double> RunRegisterForm(EvaluationParts& parts);
  // The runs of the shapes, one of which a program keeps in register_run_.
  // With FOR_NUMBER, they end as RunForNumber does.
  template <bool FOR_NUMBER, bool COMMON>
  static double RunConstant(Program& program, EvaluationParts& parts);
  template <bool CALLS, bool FOR_NUMBER>
  static double RunScalar(Program& program, EvaluationParts& parts);
  template <bool FOR_NUMBER>
  static double RunGeneral(Program& program, EvaluationParts& parts);
  template <bool FOR_NUMBER, bool SETS_LIST, bool COMMON>
  static double EndRun(EvaluationParts& parts, double value);
  template <bool FOR_NUMBER>
  static double Flagged(EvaluationParts& parts);
  double CallFallibly(std::uint16_t function, double item) const;
  double CallChecking(std::uint16_t function, double item);
  template <class Apply>
  bool ApplyWithoutReport(const Apply& apply);
  static constexpr double FLAGGED = std::numeric_limits<double>::quiet_NaN();
  std::optional<double> RunRegisters(EvaluationParts& parts);
  std::optional<double> Finish(EvaluationParts& parts, const double* r);
  std::optional<double> RunDrawingOptimistically(EvaluationParts& parts);

  std::vector<Instruction> code_;
  std::vector<double> numbers_;
  std::vector<std::u16string> names_;
  std::size_t stack_size_ = 0;

  // The slots of names_, valid while the variable table keeps its generation: a table's
  // generation is never NO_GENERATION, so one compare tells whether they hold.
  static constexpr std::uint64_t NO_GENERATION = ~std::uint64_t{0};
  std::vector<std::int32_t> slots_;
  std::uint64_t slots_generation_ = NO_GENERATION;
  bool slots_valid_ = false;
  std::vector<double> stack_;

  // The register form. One operand space: the numbers, then the variables of names_, then
  // the host's changing constants read, then one temporary per stack position.
  enum class RegisterOp : std::uint8_t {
#define VANDRELCALC_REGISTER_OP_ENUMERATOR(name) name,
    VANDRELCALC_REGISTER_OPS(VANDRELCALC_REGISTER_OP_ENUMERATOR)
#undef VANDRELCALC_REGISTER_OP_ENUMERATOR
  };
  // An operand of register_code_ that holds a variable's slot: `b` when `second`, else `a`.
  struct SlotOperand {
    std::uint32_t step;
    std::uint32_t name;  // index into names_
    bool second;
  };

  struct RegisterStep {
    RegisterOp op;
    std::uint8_t aux = 0;
    std::uint16_t dst = 0;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    // Where the scalar run for EvaluateNumber takes the step, where steps jump to the
    // next: found by its first run after each clear of the table (ResolveStepCode).
    const void* code = nullptr;
  };
  void ResolveStepCode(const void* const* step_code) noexcept;
  struct RegisterStore {
    std::uint32_t name;  // index into names_
    std::uint16_t reg;
  };
  // The plain shapes' variable operands: written with names_ indices, given their slots
  // once per generation of the table.
  void AddressVariablesInPlace(std::vector<RegisterStep>& code);
  // The plain shapes' chains of + - x /: a step whose value the next one reads leaves it in
  // the accumulator. True when the last step leaves the run's value there.
  bool KeepChainsInAccumulator(std::vector<RegisterStep>& code);
  // The scalar runs' first run on a table generation: the slots written into the steps.
  template <bool CALLS, bool FOR_NUMBER>
  static double FindSlotsAndRun(Program& program, EvaluationParts& parts);
  bool OperandSlotsFound(const VariableTable& vars) {
    return operand_slots_generation_ == vars.Generation() || WriteOperandSlots(vars);
  }
  bool WriteOperandSlots(const VariableTable& vars);

  std::vector<RegisterStep> register_code_;
  std::vector<double> registers_;
  std::uint16_t variables_base_ = 0;
  std::vector<std::uint32_t> register_host_slots_;  // from variables_base_ + names_.size()
  std::vector<std::uint16_t> register_results_;     // the top-level list's items
  std::uint16_t register_result_ = 0;               // its last, the value
  std::vector<RegisterStore> register_stores_;      // each stored variable once, in order
  std::vector<SlotOperand> slot_operands_;
  std::uint64_t operand_slots_generation_ = NO_GENERATION;
  // The same for the run for EvaluateNumber, whose steps' code is resolved with them.
  std::uint64_t number_slots_generation_ = NO_GENERATION;
  std::vector<double (*)(double)> register_functions_;  // CallPure's
  std::vector<Checked<double> (*)(double)> register_fallible_;  // CallFallible's
  std::vector<CheckedFunction> register_checked_;               // CallChecked's
  bool draws_random_ = false;
  // The run of the program's shape: its one number; steps of + - x / and the unary minus
  // alone, with one value, no store, no "rnd" and no changing constant (a run that calls
  // nothing); the same with the other operators and the functions; any other.
  double (*register_run_)(Program&, EvaluationParts&) = RunGeneral<false>;
  double (*number_run_)(Program&, EvaluationParts&) = RunGeneral<true>;  // the same, for RunForNumber
  ErrorSink register_errors_;  // the reports the run checks for; never shown
};

}  // namespace vandrelcalc
