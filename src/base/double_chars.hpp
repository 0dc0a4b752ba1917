// The two conversions of doubles that number text rests on: std::to_chars with 15 digits
// in the general format, and std::from_chars. Where the C++ library lacks them for doubles
// (the WebAssembly toolchain's does), portable replacements of the same results take their
// place; a feature test picks, and the standard functions stay wherever they exist.
#pragma once

#include <charconv>
#include <system_error>

namespace vandrelcalc {

// Room for any text WriteGeneral15 writes ("-1.23456789012345e-308").
inline constexpr int GENERAL15_CAPACITY = 24;

// The replacements, built everywhere so that the tests check them against the standard
// functions. Locale-proof, as those are: the C library's decimal point never leaks in or out.
//
// Expects: v finite. Writes what std::to_chars(first, ..., v, general, 15) writes (lower-case
// "e", "-0" for negative zero) into room for GENERAL15_CAPACITY characters; returns its end.
char* PortableWriteGeneral15(char* first, double v) noexcept;
// Expects: [first, last) is a decimal text: an optional "-", digits with at most one ".", an
// optional "e" or "E" with a sign and digits. Reads as std::from_chars does: the nearest
// double, or result_out_of_range (value untouched) when that overflows or a nonzero text
// underflows to zero.
std::from_chars_result PortableReadDouble(const char* first, const char* last, double& value);

#if defined(__cpp_lib_to_chars)
inline constexpr bool PORTABLE_DOUBLE_CHARS = false;
inline char* WriteGeneral15(char* first, double v) noexcept {
  return std::to_chars(first, first + GENERAL15_CAPACITY, v, std::chars_format::general, 15).ptr;
}
inline std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
#else
inline constexpr bool PORTABLE_DOUBLE_CHARS = true;
inline char* WriteGeneral15(char* first, double v) noexcept {
  return PortableWriteGeneral15(first, v);
}
inline std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
  return PortableReadDouble(first, last, value);
}
#endif

}  // namespace vandrelcalc
