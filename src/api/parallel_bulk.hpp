// Parallel bulk: the points of a bulk evaluation spread over threads, each on its own copy
// of the instance, with every result and every effect on the instance as when the points
// run one after another on it.
#pragma once

#include <cstddef>
#include <span>

#include "api/bulk.hpp"
#include "api/evaluator_state.hpp"
#include "api/prepared_binding.hpp"

namespace vandrelcalc {

// A thread starts in tens of microseconds, about what a thousand points take over blocks:
// fewer points than this per thread are not worth a thread.
inline constexpr std::size_t MIN_POINTS_PER_THREAD = 1024;

// Evaluates points [0, results.size()) of the binding's text on its instance: each point's
// columns stored, the text evaluated, its NumericalResult and (when `errors` is not empty)
// its ErrorCaptured written. On more than one thread (`threads` 0: one per processor), and
// for a formula whose program changes nothing but its result, the points between the first
// and the last run in chunks on copies of the instance, one per thread, each chunk over
// blocks where the text allows it (BlockPoints); everything else (the first and the last
// point, the points whose error box is shown, a point a copy could not evaluate as the
// instance would, and all that follow it) runs on the instance, on the caller's thread, in
// point order (EvaluateInOrder, which is also the whole run on one thread).
// Returns the number of points evaluated: all of them, unless the instance or the binding
// was released during one (the instance's EndPending), which ends the run after it, or
// `stop`'s flag was seen: the threads take no further chunk, and the instance stops after
// a point of its own, so that it is left as after the points returned.
// Expects: a PreparedRun is open on the binding, the columns' slots differ, each column
// has results.size() values or one, and errors is empty or as long as results.
std::size_t EvaluatePoints(EvaluatorState& state, PreparedBinding& binding,
                           std::span<const PointColumn> columns, std::span<double> results,
                           std::span<bool> errors, unsigned threads,
                           const StopCheck& stop = NEVER_STOPS);

}  // namespace vandrelcalc
