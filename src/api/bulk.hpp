// Bulk evaluation: a prepared text evaluated at many points, each point's variables set
// from columns, with every effect of evaluating the points one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "api/evaluator_state.hpp"
#include "api/prepared_text.hpp"
#include "api/stop.hpp"

namespace vandrelcalc {

// A variable set at every point: its slot and its values, one per point, or a single
// value for every point.
struct PointColumn {
  std::int32_t slot;
  std::span<const double> values;
};

// Marks the points after the first `done` as not evaluated (NaN, and an error where errors
// are asked for), and throws BulkEvaluationStopped.
[[noreturn]] void StopBulk(std::size_t done, std::span<double> results, std::span<bool> errors);

// For each point i < results.size(): stores each column's value of point i into its
// variable and evaluates the text as EvaluatePrepared does (without the result text),
// writing NumericalResult to results[i] and ErrorCaptured to errors[i] (when errors is not
// empty). The points go over blocks where the text allows it (block_run.hpp): a point the
// blocks flag is evaluated through EvaluatePrepared in its turn, and so is the last one,
// so every report, box and the instance's state afterwards are those of the points one by
// one. Throws BulkEvaluationStopped when the instance or the running text is released
// during a point; EvaluationCancelled after the points `stop` allows, or when its flag is
// seen after a block or a point, with the instance as after the last point evaluated.
// Expects: the columns' slots differ, each column has results.size() values or one, and
// errors is empty or as long as results.
void EvaluatePoints(EvaluatorState& state, PreparedText& text, std::span<const PointColumn> columns,
                    std::span<double> results, std::span<bool> errors,
                    const StopCheck& stop = NEVER_STOPS);

}  // namespace vandrelcalc
