// 32-bit conversion shared by the bit-wise and integer operators and the functions.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/failure.hpp"

namespace vandrelcalc {

// Rounds to the nearest, halves to the even neighbour; outside the 32-bit range (NaN
// included) an overflow failure.
inline Checked<std::int32_t> ToInt32(double x) noexcept {
  const double rounded = std::nearbyint(x);  // the default rounding mode: halves to even
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return Failure::Overflow;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace vandrelcalc
