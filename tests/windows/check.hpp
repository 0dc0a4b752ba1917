// A small tally of checks for the Windows clients, which run under Wine where no test
// framework is installed: each failed check prints where and what, and the run ends with
// the line "N passed, M failed".
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace client {

// The check macros evaluate an expression, turn it into a verdict and a text, and pass both with
// the call site to Report, which counts them in the one Tally that CurrentTally hands out. A
// client's main reads that tally at the end for its last line and exit code. A failed check does
// not stop the caller, so code that goes on to use a pointer must test it separately. The counters
// are plain ints without locking, so checks belong on one thread.
struct Tally {
  int passed = 0;
  int failed = 0;
};

inline Tally& CurrentTally() {
  // A static local of an inline function is one object for the whole program, whichever source
  // file runs the check.
  static Tally tally;
  return tally;
}

inline std::string Utf8(std::wstring_view text) {
  // WideCharToMultiByte fails on a length of 0, so empty text never reaches it.
  if (text.empty()) return {};
  // The first call only measures. The length is explicit, so no terminator is counted: L"é" gives
  // 2.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

inline std::string Printable(std::wstring_view text) { return '"' + Utf8(text) + '"'; }
inline std::string Printable(const std::wstring& text) {
  return Printable(std::wstring_view{text});
}
// A wide literal converts equally well to the view and the string, so without this exact match the
// call would be ambiguous.
inline std::string Printable(const wchar_t* text) { return Printable(std::wstring_view{text}); }
// VARIANT_BOOL is a short and lands here: VARIANT_TRUE prints as -1.
template <typename Number>
requires std::is_arithmetic_v<Number> std::string Printable(Number value) {
  return std::to_string(value);
}
template <typename Enumeration>
requires std::is_enum_v<Enumeration> std::string Printable(Enumeration value) {
  return std::to_string(static_cast<long long>(value));
}

inline void Report(bool ok, const std::string& what, const char* file, int line) {
  if (ok) {
    ++CurrentTally().passed;
    return;
  }
  ++CurrentTally().failed;
  std::printf("FAIL %s:%d: %s\n", file, line, what.c_str());
  // Flushed at once, so the line survives a later crash.
  std::fflush(stdout);
}

inline std::string HResultText(HRESULT result) {
  // Ten characters and the terminator fit: E_FAIL gives 0x80004005.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

}  // namespace client

#define CHECK(condition) ::client::Report((condition), #condition, __FILE__, __LINE__)

// Compares texts (wide) or numbers, taken by value; prints both sides on failure.
#define CHECK_EQ(actual, expected)                                                 \
  do {                                                                             \
    const auto check_actual_ = (actual);                                           \
    const auto check_expected_ = (expected);                                       \
    const bool check_ok_ = check_actual_ == check_expected_;                       \
    ::client::Report(check_ok_,                                                    \
                     check_ok_ ? std::string{}                                     \
                               : std::string{#actual " == " #expected ": "} +      \
                                     ::client::Printable(check_actual_) + " vs " + \
                                     ::client::Printable(check_expected_),         \
                     __FILE__, __LINE__);                                          \
  } while (false)

// The call runs once, but expected is expanded twice and must have no side effects.
#define CHECK_HR(call, expected)                                                        \
  do {                                                                                  \
    const HRESULT check_result_ = (call);                                               \
    ::client::Report(check_result_ == (expected),                                       \
                     std::string{#call " -> "} + ::client::HResultText(check_result_) + \
                         ", expected " + ::client::HResultText(expected),               \
                     __FILE__, __LINE__);                                               \
  } while (false)

// Exact, unlike SUCCEEDED: S_FALSE counts as a failure.
#define CHECK_OK(call) CHECK_HR(call, S_OK)
