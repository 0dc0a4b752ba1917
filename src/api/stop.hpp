// The host's stop inside the long calls: its flag read between blocks, chunks and points
// (a relaxed load), and its limit on the points.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "vandrelcalc/stop.hpp"

namespace vandrelcalc {

class StopCheck {
 public:
  constexpr StopCheck() noexcept = default;  // never stops
  explicit constexpr StopCheck(const StopOptions& options) noexcept
      : flag_(options.cancel), limit_(options.max_points) {}

  // Whether the host asked to stop.
  bool Cancelled() const noexcept { return flag_ != nullptr && flag_->Cancelled(); }
  // The points of `points` that the limit lets run.
  std::size_t PointsAllowed(std::size_t points) const noexcept { return std::min(points, limit_); }

 private:
  const CancelFlag* flag_ = nullptr;
  std::size_t limit_ = StopOptions::NO_LIMIT;
};

inline constexpr StopCheck NEVER_STOPS{};

// Marks the points after the first `done` as not evaluated (NaN, and an error where errors
// are asked for), and throws EvaluationCancelled.
[[noreturn]] void StopCancelled(std::size_t done, std::span<double> results,
                                std::span<bool> errors, bool limit_reached);

}  // namespace vandrelcalc
