// BitCast: std::bit_cast, or the compiler's builtin where the C++ library lacks it (the
// WebAssembly toolchain's library does); both are constexpr, so the constants built from
// bit patterns stay compile-time constants.
#pragma once

#include <bit>

namespace vandrelcalc {

#if defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  return std::bit_cast<To>(from);
}
#else
template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}
#endif

}  // namespace vandrelcalc
