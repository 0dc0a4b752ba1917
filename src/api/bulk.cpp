// Bulk evaluation: the points over blocks, the flagged ones and the last one exactly.
#include "api/bulk.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "api/entry.hpp"
#include "base/attributes.hpp"
#include "base/bit_cast.hpp"
#include "base/fast_paths.hpp"
#include "base/limits.hpp"
#include "evaluation/block_run.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {

VANDRELCALC_OUT_OF_LINE void StopBulk(std::size_t done, std::span<double> results,
                                                   std::span<bool> errors) {
  std::fill(results.begin() + static_cast<std::ptrdiff_t>(done), results.end(),
            std::numeric_limits<double>::quiet_NaN());
  if (!errors.empty()) {
    std::fill(errors.begin() + static_cast<std::ptrdiff_t>(done), errors.end(), true);
  }
  throw BulkEvaluationStopped(done, results.size());
}

namespace {

double ValueAt(const PointColumn& column, std::size_t point) noexcept {
  return column.values[column.values.size() == 1 ? 0 : point];
}

// NumericalResult of a finite value that reported nothing, by the rendering rules of
// RenderValue (entry.cpp): tiny magnitudes are 0, the largest ones the bound. Selections,
// not branches: a block's values go through it as vector code.
double NumericalResultOf(double v) noexcept {
  const double bounded = std::min(std::max(v, -LARGEST_VALUE), LARGEST_VALUE);
  return std::fabs(v) > ZERO_THRESHOLD ? bounded : 0.0;
}

// Whether any lane is flagged: the flags' bits ORed, as vector code (a flag is +0 or not).
bool AnyFlagged(const double* flags, std::size_t count) noexcept {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < count; ++i) bits |= BitCast<std::uint64_t>(flags[i]);
  return bits != 0;
}

// Whether the text's evaluations all go through its program, and it runs over blocks.
// Not while error boxes show: a box sees the instance as the point before left it (its
// result, the listing), which the points of a block do not leave behind.
bool GoesOverBlocks(const EvaluatorState& state, const PreparedText& text) {
  const ErrorSettings& settings = state.Errors.Settings;
  if (settings.ErrorShowEnabled && settings.Display != nullptr) return false;
  return FAST_PATHS && text.kind == PreparedText::Kind::Code && text.rewriting_reports.empty() &&
         !text.rewriting_failed && text.program &&
         text.words_generation == state.Words.Generation() &&
         BlockRunner::RunsOverBlocks(*text.program);
}

}  // namespace

void EvaluatePoints(EvaluatorState& state, PreparedText& text, std::span<const PointColumn> columns,
                    std::span<double> results, std::span<bool> errors, const StopCheck& stop) {
  const std::size_t points = stop.PointsAllowed(results.size());
  // One point as the host's own loop evaluates it: the variables set, then the text.
  const auto exact_point = [&](std::size_t i) {
    for (const PointColumn& column : columns) state.Vars.Store(column.slot, ValueAt(column, i));
    EvaluatePrepared(state, text, false);
    results[i] = state.NumericalResult;
    if (!errors.empty()) errors[i] = state.Errors.ErrorCaptured;
    // Released during the point (from the error box or a host function): no further one.
    if (state.EndPending) [[unlikely]] {
      StopBulk(i + 1, results, errors);
    }
  };
  if (points == 0) return;
  // The first point goes the exact way: it works the text out again after a change of the
  // host's words and creates the variables the text reads.
  exact_point(0);
  std::size_t next = 1;
  if (points > 2 && GoesOverBlocks(state, text)) {
    std::vector<BlockColumn> changing;
    for (const PointColumn& column : columns) {
      if (column.values.size() != 1) changing.push_back({column.slot, column.values.data()});
    }
    BlockRunner runner;
    if (runner.Bind(*text.program, state.Vars, changing)) {
      std::array<double, BLOCK_POINTS> flags;
      // The last point goes the exact way: it leaves the instance as the points one by one.
      const std::size_t end = points - 1;
      for (std::size_t first = 1; first < end; first += BLOCK_POINTS) {
        if (first > 1 && stop.Cancelled()) [[unlikely]] {
          exact_point(first - 1);  // the instance as after the points before this block
          StopCancelled(first, results, errors, false);
        }
        const std::size_t count = std::min(BLOCK_POINTS, end - first);
        double* const block = results.data() + first;
        runner.Run(first, count, block, flags.data());
        for (std::size_t lane = 0; lane < count; ++lane) block[lane] = NumericalResultOf(block[lane]);
        if (!errors.empty()) std::fill_n(errors.begin() + first, count, false);
        // The flagged points, in their turn, through the exact path.
        if (!AnyFlagged(flags.data(), count)) continue;
        for (std::size_t lane = 0; lane < count; ++lane) {
          if (flags[lane] != 0) exact_point(first + lane);
        }
      }
      next = end;
    }
  }
  for (std::size_t i = next; i < points; ++i) {
    exact_point(i);
    if (i + 1 < points && stop.Cancelled()) [[unlikely]] {
      StopCancelled(i + 1, results, errors, false);
    }
  }
  if (points < results.size()) StopCancelled(points, results, errors, true);
}

}  // namespace vandrelcalc
