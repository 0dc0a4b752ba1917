// Bulk evaluation: the points over blocks, the flagged ones and the last one exactly.
#include "api/bulk.hpp"

#include <cmath>
#include <limits>

#include "api/entry.hpp"
#include "base/attributes.hpp"
#include "base/bit_cast.hpp"
#include "base/fast_paths.hpp"
#include "base/limits.hpp"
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

void StorePoint(std::span<const PointColumn> columns, VariableTable& vars, std::size_t point) {
  for (const PointColumn& column : columns) {
    vars.Store(column.slot, column.values[column.values.size() == 1 ? 0 : point]);
  }
}

bool BoxesShow(const EvaluatorState& state) noexcept {
  const ErrorSettings& settings = state.Errors.Settings;
  return settings.ErrorShowEnabled && settings.Display != nullptr;
}

bool EvaluatePoint(EvaluatorState& state, PreparedText& text, std::span<const PointColumn> columns,
                   std::size_t point, std::span<double> results, std::span<bool> errors) {
  StorePoint(columns, state.Vars, point);
  EvaluatePrepared(state, text, false);
  results[point] = state.NumericalResult;
  if (!errors.empty()) errors[point] = state.Errors.ErrorCaptured;
  return state.EndPending;
}

bool BlockPoints::Bind(const EvaluatorState& state, PreparedText& text,
                       std::span<const PointColumn> columns) {
  if (!(FAST_PATHS && text.kind == PreparedText::Kind::Code && text.rewriting_reports.empty() &&
        !text.rewriting_failed && text.program &&
        text.words_generation == state.Words.Generation() &&
        BlockRunner::RunsOverBlocks(*text.program))) {
    return false;
  }
  changing_.clear();
  for (const PointColumn& column : columns) {
    if (column.values.size() != 1) changing_.push_back({column.slot, column.values.data()});
  }
  return runner_.Bind(*text.program, state.Vars, changing_);
}

// The rendering rules for a finite value that reported nothing, as vector code.
void BlockPoints::Render(double* values, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) values[i] = RenderedNumber(values[i]);
}

// The flags' bits ORed, as vector code (a flag is +0 or not).
bool BlockPoints::AnyFlagged(std::size_t count) const noexcept {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < count; ++i) bits |= BitCast<std::uint64_t>(flags_[i]);
  return bits != 0;
}

std::size_t EvaluateInOrder(EvaluatorState& state, PreparedText& text,
                            std::span<const PointColumn> columns, std::size_t begin,
                            std::span<double> results, std::span<bool> errors,
                            const StopCheck& stop) {
  const std::size_t points = results.size();
  if (begin >= points) return points;
  // The first point goes the exact way: it works the text out again after a change of the
  // host's words and creates the variables the text reads.
  if (EvaluatePoint(state, text, columns, begin, results, errors)) return begin + 1;
  std::size_t next = begin + 1;
  if (next < points && stop.Cancelled()) [[unlikely]]
    return next;
  // The last point goes the exact way too: it leaves the instance as the points one by one.
  const std::size_t end = points - 1;
  BlockPoints blocks;
  if (next < end && blocks.Bind(state, text, columns)) {
    std::size_t last = begin;  // the point the instance evaluated last
    bool ended = false;
    bool cancelled = false;
    const auto exact = [&](std::size_t point) {
      // A box sees the instance as the point before leaves it, which the blocks did not.
      if (last + 1 != point && BoxesShow(state) &&
          EvaluatePoint(state, text, columns, point - 1, results, errors)) {
        ended = true;
        return false;
      }
      last = point;
      ended = EvaluatePoint(state, text, columns, point, results, errors);
      cancelled = !ended && stop.Cancelled();
      return !ended && !cancelled;
    };
    const std::size_t ended_at = blocks.Run(next, end, results, errors, exact, stop);
    if (ended) return ended_at + (last == ended_at ? 1 : 0);
    if (cancelled) [[unlikely]]
      return ended_at + 1;
    if (ended_at != end) [[unlikely]] {
      // Stopped before a block: the instance as the points before it leave it.
      if (last + 1 != ended_at) EvaluatePoint(state, text, columns, ended_at - 1, results, errors);
      return ended_at;
    }
    // The last point's box, too, sees the instance as the point before leaves it.
    if (last + 1 != end && BoxesShow(state) &&
        EvaluatePoint(state, text, columns, end - 1, results, errors)) {
      return end;
    }
    next = end;
  }
  for (std::size_t i = next; i < points; ++i) {
    if (EvaluatePoint(state, text, columns, i, results, errors)) return i + 1;
    if (i + 1 < points && stop.Cancelled()) [[unlikely]]
      return i + 1;
  }
  return points;
}

}  // namespace vandrelcalc
