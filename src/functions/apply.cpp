// ApplyFunction: dispatch between scalar and list functions, and the catching of
// failures inside a function.
#include "functions/apply.hpp"

#include <array>
#include <cstddef>

#include "engine/errors.hpp"
#include "engine/evaluator_state.hpp"
#include "engine/failure.hpp"
#include "functions/arg_list.hpp"
#include "functions/checked_arithmetic.hpp"
#include "functions/combinatorics.hpp"
#include "functions/list_functions.hpp"
#include "functions/random.hpp"
#include "functions/scalar_functions.hpp"

namespace vandrelcalc {
namespace {

// Exactly one of scalar and list is set (Scalar and List below build the entries).
struct FunctionEntry {
  FunctionId id;
  ScalarFunction scalar;
  ListFunction list;
};

constexpr FunctionEntry Scalar(FunctionId id, ScalarFunction function) {
  return {id, function, nullptr};
}
constexpr FunctionEntry List(FunctionId id, ListFunction function) {
  return {id, nullptr, function};
}

// The canonical functions in the order of FunctionId.
constexpr std::array<FunctionEntry, CANONICAL_FUNCTION_COUNT> FUNCTION_TABLE = {{
    List(FunctionId::Iif, ListIif),
    List(FunctionId::Perm, ListPermutations),
    List(FunctionId::Comb, ListCombinations),
    Scalar(FunctionId::Fac, Factorial),
    List(FunctionId::Short, ListShort),
    List(FunctionId::Mean, ListMean),
    List(FunctionId::Cov, ListCov),
    List(FunctionId::Std, ListStd),
    List(FunctionId::Prod, ListProduct),
    List(FunctionId::Max, ListMax),
    List(FunctionId::Min, ListMin),
    List(FunctionId::Sum, ListSum),
    Scalar(FunctionId::Not, scalar::Not),
    Scalar(FunctionId::AngToRad, scalar::AngToRad),
    Scalar(FunctionId::RadToAng, scalar::RadToAng),
    Scalar(FunctionId::Sh, scalar::Sh),
    Scalar(FunctionId::Ch, scalar::Ch),
    Scalar(FunctionId::Th, scalar::Th),
    Scalar(FunctionId::Arsh, scalar::Arsh),
    Scalar(FunctionId::Arch, scalar::Arch),
    Scalar(FunctionId::Arth, scalar::Arth),
    Scalar(FunctionId::Arcsin, scalar::Arcsin),
    Scalar(FunctionId::Arccos, scalar::Arccos),
    Scalar(FunctionId::Arctan, scalar::Arctan),
    Scalar(FunctionId::Arccot, scalar::Arccot),
    Scalar(FunctionId::Sin, scalar::Sin),
    Scalar(FunctionId::Cos, scalar::Cos),
    Scalar(FunctionId::Tan, scalar::Tan),
    Scalar(FunctionId::Cot, scalar::Cot),
    Scalar(FunctionId::Abs, scalar::Abs),
    Scalar(FunctionId::Exp, scalar::Exp),
    Scalar(FunctionId::Sgn, scalar::Sgn),
    Scalar(FunctionId::Sqr, scalar::Sqr),
    Scalar(FunctionId::Int, scalar::Int),
    Scalar(FunctionId::Fix, scalar::Fix),
    Scalar(FunctionId::Lg, scalar::Lg),
    Scalar(FunctionId::Ln, scalar::Ln),
    Scalar(FunctionId::Arcsec, scalar::Arcsec),
    Scalar(FunctionId::Arccsc, scalar::Arccsc),
    Scalar(FunctionId::Sec, scalar::Sec),
    Scalar(FunctionId::Csc, scalar::Csc),
    Scalar(FunctionId::Rnd, NextRandom),
}};

constexpr bool IsInFunctionIdOrder(const std::array<FunctionEntry, CANONICAL_FUNCTION_COUNT>& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (static_cast<std::size_t>(table[i].id) != i) return false;
  }
  return true;
}
static_assert(IsInFunctionIdOrder(FUNCTION_TABLE), "FUNCTION_TABLE must follow FunctionId");

// The function's result; throws ArithmeticFailure.
double Evaluate(EvaluatorState& state, const FunctionEntry& entry, double value) {
  const ArgList args(state);
  if (entry.list != nullptr) return entry.list(state, args, value);
  if (args.Count() != 1) {
    ReportError(state, ERR_BAD_ARGUMENT);
    return value;
  }
  return CheckResult(entry.scalar(state, value), value);
}

}  // namespace

void ApplyFunction(EvaluatorState& state, FunctionId id, double& value) {
  const auto index = static_cast<std::size_t>(id);
  if (index >= FUNCTION_TABLE.size()) return;  // an alias
  try {
    value = Evaluate(state, FUNCTION_TABLE[index], value);
  } catch (const ArithmeticFailure& failure) {
    ReportError(state, failure.overflow ? ERR_OVERFLOW : ERR_UNKNOWN);
  }
}

}  // namespace vandrelcalc
