// Bulk evaluation: a prepared text evaluated at many points, each point's variables set
// from columns, with every effect of evaluating the points one by one.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "api/evaluator_state.hpp"
#include "api/prepared_text.hpp"
#include "api/stop.hpp"
#include "evaluation/block_run.hpp"

namespace vandrelcalc {

// A variable set at every point: its slot and its values, one per point, or a single
// value for every point.
struct PointColumn {
  std::int32_t slot;
  std::span<const double> values;
};

// Stores each column's value of `point` into its variable.
void StorePoint(std::span<const PointColumn> columns, VariableTable& vars, std::size_t point);

// Whether the instance shows an error box for a failing point.
bool BoxesShow(const EvaluatorState& state) noexcept;

// One point as the host's own loop evaluates it on `state`: the columns stored, the text
// evaluated as EvaluatePrepared does (without the result text), its NumericalResult into
// results[point] and its ErrorCaptured into errors[point] (when errors is not empty).
// True when the run must end after it: the instance or the running text was released
// during the point (EndPending).
bool EvaluatePoint(EvaluatorState& state, PreparedText& text, std::span<const PointColumn> columns,
                   std::size_t point, std::span<double> results, std::span<bool> errors);

// The points of a bulk run over blocks (block_run.hpp): the text's program bound to the
// columns and to the other variables as they stand, which no point changes.
class BlockPoints {
 public:
  // Whether the points of `text` on `state` go over blocks: every evaluation goes through
  // its program, a program whose runs change nothing but the result. False also when a
  // variable the text reads does not exist yet.
  bool Bind(const EvaluatorState& state, PreparedText& text, std::span<const PointColumn> columns);

  // Points [begin, end) over blocks: results[i] the NumericalResult of each point the
  // blocks compute, errors[i] (when errors is not empty) false; each flagged point, in its
  // turn, through `exact(i)`, which evaluates it the exact way and returns false to end
  // the run there. `stop` is read before each block but the first, and ends the run before
  // it. Returns the point the run ended at (the flagged one, or the block's first), or `end`.
  template <typename Exact>
  std::size_t Run(std::size_t begin, std::size_t end, std::span<double> results,
                  std::span<bool> errors, Exact&& exact, const StopCheck& stop = NEVER_STOPS) {
    for (std::size_t first = begin; first < end; first += BLOCK_POINTS) {
      if (first != begin && stop.Cancelled()) [[unlikely]]
        return first;
      const std::size_t count = std::min(BLOCK_POINTS, end - first);
      double* const block = results.data() + first;
      runner_.Run(first, count, block, flags_.data());
      Render(block, count);
      if (!errors.empty()) std::fill_n(errors.begin() + first, count, false);
      if (!AnyFlagged(count)) continue;
      for (std::size_t lane = 0; lane < count; ++lane) {
        if (flags_[lane] != 0 && !exact(first + lane)) return first + lane;
      }
    }
    return end;
  }

 private:
  // The NumericalResult of each lane's value (that the point reported nothing for).
  static void Render(double* values, std::size_t count) noexcept;
  bool AnyFlagged(std::size_t count) const noexcept;

  BlockRunner runner_;
  std::vector<BlockColumn> changing_;
  std::array<double, BLOCK_POINTS> flags_;
};

// Points [begin, results.size()) on the instance, in point order, with every effect of
// evaluating them one by one, as the points before left it: `begin` and the last point
// the exact way, those between over blocks where the text allows it (while error boxes
// show, the point before a flagged one is evaluated again the exact way first, so that a
// box sees the instance as that point leaves it). Returns the points evaluated: all, or up
// to the one during which the instance or the text was released (EndPending), or up to the
// one after which `stop`'s flag was seen: it is read after each point evaluated the exact
// way but the last and between blocks, and the instance is left as after the points
// returned.
std::size_t EvaluateInOrder(EvaluatorState& state, PreparedText& text,
                            std::span<const PointColumn> columns, std::size_t begin,
                            std::span<double> results, std::span<bool> errors,
                            const StopCheck& stop = NEVER_STOPS);

// Marks the points after the first `done` as not evaluated (NaN, and an error where errors
// are asked for), and throws BulkEvaluationStopped.
[[noreturn]] void StopBulk(std::size_t done, std::span<double> results, std::span<bool> errors);

}  // namespace vandrelcalc
