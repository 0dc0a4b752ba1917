// Parallel bulk: the points of a bulk evaluation spread over threads, each on its own copy
// of the instance, with every result and every effect on the instance as when the points
// run one after another on it.
#pragma once

#include <cstddef>
#include <span>

#include "api/evaluator_state.hpp"
#include "api/prepared_binding.hpp"
#include "api/stop.hpp"

namespace vandrelcalc {

// A thread starts in tens of microseconds, and a thousand points take about a hundred:
// fewer points than this per thread are not worth a thread.
inline constexpr std::size_t MIN_POINTS_PER_THREAD = 1024;

// How the values of one point reach the variables: `store(context, vars, point)` stores
// them, on the instance or on a copy of it (the same slots in either).
struct BulkInputs {
  void (*store)(const void* context, VariableTable& vars, std::size_t point);
  const void* context;
  // Read between chunks and between the points the instance evaluates in order.
  const StopCheck* stop = &NEVER_STOPS;
};

// Evaluates points [0, results.size()) of the binding's text on its instance: each point
// stored, evaluated, its NumericalResult and (when `errors` is not empty) its
// ErrorCaptured written. On more than one thread (`threads` 0: one per processor), and for
// a formula whose program changes nothing but its result, the points between the first and
// the last run in chunks on copies of the instance, one per thread; everything else (the
// first and the last point, the points whose error box is shown, a point a copy could not
// evaluate as the instance would, and all that follow it) runs on the instance, on the
// caller's thread, in point order.
// Returns the number of points evaluated: all of them, unless the instance or the binding
// was released during one (the instance's EndPending), which ends the run after it, or the
// inputs' stop was seen: the threads take no further chunk, and the instance stops after
// a point of its own, so that it is left as after the points returned.
// Expects: a PreparedRun is open on the binding and the inputs' slots exist.
std::size_t EvaluatePoints(EvaluatorState& state, PreparedBinding& binding, BulkInputs inputs,
                           std::span<double> results, std::span<bool> errors, unsigned threads);

}  // namespace vandrelcalc
