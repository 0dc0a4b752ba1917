/// @file stop.hpp
/// @brief A stop for long work: a flag another thread may set, and limits on the work.
///
/// A single evaluation (at most 32,767 characters) takes microseconds and needs no stop;
/// a bulk evaluation over many points, its parallel form and the recalculation of a large
/// formula set may take long, and a host may want them ended (a Cancel button, a deadline,
/// a budget per request). Such a call checks the flag between blocks of points, between
/// chunks of the parallel form and between the formulas it recalculates, and ends with
/// EvaluationCancelled (a CallFailed of kind Cancelled) saying how far it got.
#pragma once

#include <atomic>
#include <cstddef>
#include <limits>


namespace vandrelcalc {

/// A request to stop, set by any thread at any time, read by the work it was handed to.
/// The host owns it and keeps it alive while a call that was given it runs. It carries no
/// data: the calls read it with a relaxed load, and set it only through Cancel.
class CancelFlag {
 public:
  CancelFlag() noexcept = default;
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  /// Asks every call that reads this flag to stop at its next check. Safe from a signal
  /// handler (the flag is lock-free).
  void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  /// Clears the request, for the next call; calls already stopped stay stopped.
  void Reset() noexcept { cancelled_.store(false, std::memory_order_relaxed); }
  /// Whether Cancel was called since the last Reset.
  bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "Cancel is called from signal handlers");
};

/// How a bulk evaluation may be stopped: by a flag, and after a number of points.
struct StopOptions {
  /// No limit on the points.
  static constexpr std::size_t NO_LIMIT = std::numeric_limits<std::size_t>::max();
  /// Checked between blocks of points and between chunks; nullptr: never cancelled.
  const CancelFlag* cancel = nullptr;
  /// At most this many points are evaluated; a call with more stops after them.
  std::size_t max_points = NO_LIMIT;
};

}  // namespace vandrelcalc
