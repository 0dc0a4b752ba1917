// The argument list of the functions: the state part that keeps the items of the comma
// list completed last, and the view through which the list functions read them.
#pragma once

#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "base/failure.hpp"
#include "functions/checked_arithmetic.hpp"

namespace vandrelcalc {

// ArgList: one value per item of the comma list completed last. The values are kept as
// computed; a function reads each through its 15-digit text form.
struct ArgList {
  // The items of a list of several (or none); a list of one item, the commonest, is kept
  // in One until it is read, which only a function without a group of its own does.
  std::vector<double> Values;
  double One = 0;
  bool OnePending = false;  // the list is One alone, whatever Values holds
  bool Exists = false;      // no list has been completed on this instance yet

  void SetOne(double value) noexcept {
    One = value;
    OnePending = true;
    Exists = true;
  }
  // Values becomes the list, to be filled by the caller.
  std::vector<double>& SetMany() noexcept {
    OnePending = false;
    Exists = true;
    return Values;
  }
  std::span<const double> Items() const noexcept {
    return OnePending ? std::span<const double>{&One, 1} : std::span<const double>{Values};
  }
};

// The items as the functions read them: reading one rounds it the way its text would read
// back, so no text is built for an argument nobody reads.
class Arguments {
 public:
  // Expects: list.Exists (reading ArgList before any list was completed is a failure of
  // its own, which the caller tells apart).
  explicit Arguments(const ArgList& list) noexcept : values_(list.Items()) { assert(list.Exists); }
  // The items of a list just completed.
  explicit Arguments(std::span<const double> items) noexcept : values_(items) {}

  std::size_t Count() const noexcept { return values_.size(); }

  // Element i read back from its text (ReadBackFromText).
  Checked<double> Value(std::size_t i) const {
    assert(i < values_.size());
    return ReadBackFromText(values_[i]);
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
