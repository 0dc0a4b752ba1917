// Stopped calls: what they leave in the results, and what they throw.
#include "api/stop.hpp"

#include <limits>
#include <string>

#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {

// Ends a bulk evaluation early while keeping the finished part usable: StopCancelled leaves the
// first `done` results as they are, overwrites the rest, and only then throws, so a host that
// catches the exception finds the spans already consistent with the counts it carries.
EvaluationCancelled::EvaluationCancelled(std::size_t done, std::size_t total, bool limit_reached,
                                         const std::string& what)
    : BulkEvaluationStopped(done, total, FailureKind::Cancelled, what),
      limit_reached_(limit_reached) {}

void StopCancelled(std::size_t done, std::span<double> results, std::span<bool> errors,
                   bool limit_reached) {
  // `done` must not exceed results.size(); when the two are equal, nothing is overwritten.
  std::fill(results.begin() + static_cast<std::ptrdiff_t>(done), results.end(),
            std::numeric_limits<double>::quiet_NaN());
  // An empty span means no error flags were asked for.
  if (!errors.empty()) {
    std::fill(errors.begin() + static_cast<std::ptrdiff_t>(done), errors.end(), true);
  }
  const std::string points = std::to_string(results.size());
  throw EvaluationCancelled(
      done, results.size(), limit_reached,
      limit_reached ? "the bulk evaluation reached its limit of " + std::to_string(done) +
                          " points (of " + points + ")"
                    : "the bulk evaluation was cancelled after " + std::to_string(done) +
                          " of " + points + " points");
}

}  // namespace vandrelcalc
