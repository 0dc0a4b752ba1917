// ApplyFunction: dispatch between scalar and list functions, and the catching of
// failures inside a function.
#include "functions/apply.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/errors.hpp"
#include "base/failure.hpp"
#include "functions/arguments.hpp"
#include "functions/checked_arithmetic.hpp"
#include "functions/combinatorics.hpp"
#include "functions/list_functions.hpp"
#include "functions/random.hpp"
#include "functions/scalar_functions.hpp"

namespace vandrelcalc {
namespace {

// One implementation per canonical function: the pointer of its kind ("rnd" draws from
// the instance's generator and needs none).
enum class Implementation : std::uint8_t { Pure, Fallible, Checked, List, Random };

// Only the pointer that matches kind is set and the others stay null; a Random entry has none.
// Evaluate calls the pointer of the entry's kind without a null test, so build entries through the
// helpers below, which keep the two in step.
struct FunctionEntry {
  FunctionId id;
  Implementation kind;
  PureFunction pure = nullptr;
  FallibleFunction fallible = nullptr;
  CheckedFunction checked = nullptr;
  ListFunction list = nullptr;

  // Every kind but List counts as scalar, Random included, so "rnd" takes exactly one argument
  // like the other scalar functions.
  constexpr FunctionShape Shape() const noexcept {
    return kind == Implementation::List ? FunctionShape::List : FunctionShape::Scalar;
  }
};

constexpr FunctionEntry Scalar(FunctionId id, PureFunction function) {
  return {id, Implementation::Pure, function};
}
constexpr FunctionEntry Scalar(FunctionId id, FallibleFunction function) {
  return {id, Implementation::Fallible, nullptr, function};
}
constexpr FunctionEntry Scalar(FunctionId id, CheckedFunction function) {
  return {id, Implementation::Checked, nullptr, nullptr, function};
}
constexpr FunctionEntry List(FunctionId id, ListFunction function) {
  return {id, Implementation::List, nullptr, nullptr, nullptr, function};
}
// The implementation of "rnd": the instance's generator.
struct DrawsFromGenerator {};
constexpr DrawsFromGenerator DRAWS_FROM_GENERATOR;
constexpr FunctionEntry Scalar(FunctionId id, DrawsFromGenerator) {
  return {id, Implementation::Random};
}

// The canonical functions in the order of FunctionId, from their rows.
constexpr FunctionEntry FUNCTION_TABLE[] = {
#define VANDRELCALC_FUNCTION(spelling, id, shape, purity, implementation) \
  shape(FunctionId::id, implementation),
#define VANDRELCALC_ALIAS(spelling, id, canonical)
#include "base/function_rows.inc"
#undef VANDRELCALC_FUNCTION
#undef VANDRELCALC_ALIAS
};
static_assert(std::size(FUNCTION_TABLE) == CANONICAL_FUNCTION_COUNT);

// Each entry implements the function of its row in the lexicon, with the row's shape.
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(FUNCTION_TABLE); ++i) {
        const FunctionEntry& entry = FUNCTION_TABLE[i];
        if (static_cast<std::size_t>(entry.id) != i || entry.Shape() != FUNCTIONS[i].shape) {
          return false;
        }
      }
      return true;
    }(),
    "FUNCTION_TABLE must follow the lexicon's FUNCTIONS");

// The function's result, or the failure that ended it.
Checked<double> Evaluate(const FunctionEntry& entry, const Arguments& args, RandomState& random,
                         ErrorSink& errors, double value) {
  if (entry.kind == Implementation::List) return entry.list(args, errors, value);
  if (args.Count() != 1) {
    ReportError(errors, ERR_BAD_ARGUMENT);
    return value;
  }
  if (entry.kind == Implementation::Pure) return CheckResult(entry.pure(value), value);
  Checked<double> result = 0.0;
  switch (entry.kind) {
    case Implementation::Fallible:
      result = entry.fallible(value);
      break;
    case Implementation::Checked:
      result = entry.checked(value, errors);
      break;
    default:
      result = NextRandom(random, value);
      break;
  }
  if (result.Failed()) [[unlikely]]
    return result;
  return CheckResult(result.Value(), value);
}

// Evaluates the function into value, or reports its failure and leaves value as it came in.
// The reading of number texts (base/number_text) throws its rare failures: caught here too.
void EvaluateInto(FunctionId id, const Arguments& args, RandomState& random, ErrorSink& errors,
                  double& value) {
  // Failures arrive by two routes, returned in the Checked result or thrown while a number text is
  // read. Both end in one report, and value is assigned only after Evaluate has returned, so
  // neither route can leave it half changed.
  try {
    // The array index is not checked at run time; both callers turn aliases away first.
    const Checked<double> result =
        Evaluate(FUNCTION_TABLE[static_cast<std::size_t>(id)], args, random, errors, value);
    // A refused argument can still count as success here: Factorial(-1) reports its domain error
    // and returns 0, so value becomes 0.
    if (!result.Failed()) [[likely]] {
      value = result.Value();
      return;
    }
    ReportError(errors, ErrorNumberOf(result.Why()));
  } catch (const ArithmeticFailure& failure) {
    ReportError(errors, ErrorNumberOf(failure.Kind()));
  }
}

}  // namespace

void ApplyFunction(FunctionId id, const ArgList& args, RandomState& random, ErrorSink& errors,
                   double& value) {
  // Tested before the list, so an alias stays silent even when no list exists.
  if (IsAlias(id)) return;
  // Must come before Arguments is built, because its constructor asserts that the list exists.
  if (!args.Exists) {
    ReportError(errors, ErrorNumberOf(Failure::Other));  // no list was completed yet
    return;
  }
  EvaluateInto(id, Arguments{args}, random, errors, value);
}

void ApplyFunction(FunctionId id, std::span<const double> items, RandomState& random,
                   ErrorSink& errors, double& value) {
  // No test for an existing list is needed, as the caller passes the items directly. They must
  // outlive the call, since Arguments only views them, and there must be at least one: several
  // list functions read item 0 without looking at the count.
  if (IsAlias(id)) return;
  EvaluateInto(id, Arguments{items}, random, errors, value);
}

namespace {

// Adds 0 to a lane's flag for a finite argument, NaN for any other: a flag that is 0 stays
// 0 while its values are finite, and once nonzero stays so.
inline double NotFinite(double r) noexcept { return r - r; }

// The lanes of one kind of scalar function: `lane` computes one lane's result, or the
// failure that the point would report, and says through `reported` whether it reported.
template <typename Lane>
void RunLanes(const double* in, double* out, std::size_t count, double* flags, Lane lane) {
  for (std::size_t i = 0; i < count; ++i) {
    try {
      bool reported = false;
      flags[i] += NotFinite(in[i]);
      const Checked<double> result = lane(in[i], reported);
      if (result.Failed() || reported) {
        flags[i] = 1;
        continue;
      }
      out[i] = result.Value();
    } catch (const ArithmeticFailure&) {
      flags[i] = 1;  // the point catches and reports it
    }
  }
}

}  // namespace

bool ApplyFunctionLanes(FunctionId id, const double* in, double* out, std::size_t count,
                        double* flags) {
  if (IsAlias(id)) {  // does nothing, reports nothing
    std::copy(in, in + count, out);
    return true;
  }
  const FunctionEntry& entry = FUNCTION_TABLE[static_cast<std::size_t>(id)];
  switch (entry.kind) {
    case Implementation::Pure:
      for (std::size_t i = 0; i < count; ++i) {
        flags[i] += NotFinite(in[i]);
        out[i] = entry.pure(in[i]);
      }
      return true;
    case Implementation::Fallible:
      RunLanes(in, out, count, flags, [&](double x, bool&) { return entry.fallible(x); });
      return true;
    case Implementation::Checked: {
      ErrorSink scratch;
      scratch.Settings.ErrorShowEnabled = false;
      RunLanes(in, out, count, flags, [&](double x, bool& reported) {
        scratch.ErrorCaptured = false;
        const Checked<double> result = entry.checked(x, scratch);
        reported = scratch.ErrorCaptured;
        return result;
      });
      return true;
    }
    default:
      return false;
  }
}

PureFunction PureImplementation(FunctionId id) noexcept {
  const auto index = static_cast<std::size_t>(id);
  if (IsAlias(id) || index >= std::size(FUNCTION_TABLE)) return nullptr;
  const FunctionEntry& entry = FUNCTION_TABLE[index];
  return entry.kind == Implementation::Pure ? entry.pure : nullptr;
}

FallibleFunction FallibleImplementation(FunctionId id) noexcept {
  const auto index = static_cast<std::size_t>(id);
  if (IsAlias(id) || index >= std::size(FUNCTION_TABLE)) return nullptr;
  const FunctionEntry& entry = FUNCTION_TABLE[index];
  return entry.kind == Implementation::Fallible ? entry.fallible : nullptr;
}

CheckedFunction CheckedImplementation(FunctionId id) noexcept {
  const auto index = static_cast<std::size_t>(id);
  if (IsAlias(id) || index >= std::size(FUNCTION_TABLE)) return nullptr;
  const FunctionEntry& entry = FUNCTION_TABLE[index];
  return entry.kind == Implementation::Checked ? entry.checked : nullptr;
}

}  // namespace vandrelcalc
