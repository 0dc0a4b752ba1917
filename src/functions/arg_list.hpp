// ArgList as the functions read it: the items of the comma list completed last, each
// seen through its 15-digit text form.
#pragma once

#include <cassert>
#include <cstddef>
#include <span>

#include "engine/evaluator_state.hpp"
#include "engine/failure.hpp"
#include "engine/number_text.hpp"

namespace vandrelcalc {

// The values stay as the comma list computed them; reading one rounds it the way its
// text would read back, so no text is built for an argument nobody reads.
class ArgList {
 public:
  // Reading ArgList before the instance has completed any comma list is a failure.
  explicit ArgList(const EvaluatorState& state) : values_(state.ArgValues) {
    if (!state.ArgListExists) FailOther();
  }

  std::size_t Count() const noexcept { return values_.size(); }

  // Element i read back from its text. The texts of infinities and NaN do not read: a
  // failure (not an overflow).
  double Value(std::size_t i) const {
    assert(i < values_.size());
    return RoundTo15Digits(values_[i]);
  }

  // The value that element i's text is written from, for "short", which cuts the text.
  double TextSource(std::size_t i) const noexcept {
    assert(i < values_.size());
    return values_[i];
  }

 private:
  std::span<const double> values_;
};

}  // namespace vandrelcalc
