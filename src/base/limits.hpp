// The bounds and the special values that more than one stage shares, each with its reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bit_cast.hpp"

namespace vandrelcalc {

// Character counts are 16-bit: the text the rewriting measures (without spaces, TABs and
// CR LF pairs, before the signs' zeros) and the braced list of variable names may hold at
// most this many characters; past it the call fails with an overflow.
inline constexpr std::size_t MAX_TEXT_LENGTH = 32767;

// Slightly below the largest double: the value at the poles of some functions, and the
// magnitude at or beyond which a result renders as "Inf" / "-Inf".
inline constexpr double LARGEST_VALUE = BitCast<double>(std::uint64_t{0x7FEFFFFFFFFFFFE2});

// Magnitudes at or below this render as "0".
inline constexpr double ZERO_THRESHOLD = BitCast<double>(std::uint64_t{0x3D3BD03C81406979});

// The number a finite result renders as: 0 for a magnitude at or below ZERO_THRESHOLD,
// the bound for one at or past LARGEST_VALUE, else the value itself. Selections, not
// branches: a block of values goes through it as vector code.
inline double RenderedNumber(double v) noexcept {
  const double bounded = v < -LARGEST_VALUE ? -LARGEST_VALUE : v > LARGEST_VALUE ? LARGEST_VALUE : v;
  return (v < 0 ? -v : v) > ZERO_THRESHOLD ? bounded : 0.0;
}

}  // namespace vandrelcalc
