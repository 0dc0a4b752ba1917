/// @file diagnostic.hpp
/// @brief Where the errors of an evaluation are, and their messages in two languages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vandrelcalc/export.hpp"

namespace vandrelcalc {

/// The language of an error message.
enum class MessageLanguage : std::uint8_t {
  Chinese,  ///< The component's fixed text, as the error box shows it.
  English,  ///< An English text of the same meaning.
};

/// The message of error @p number (0 to 9) in @p language; the empty text for any other
/// number. The Chinese texts are those of the error box, trailing space included.
VANDRELCALC_API std::u16string_view ErrorMessage(int number, MessageLanguage language) noexcept;

/// What a hint calls the opt-in common functions (floor, round, atan2, ...) when they would
/// provide the name it is about; a host that offers them under a name of its own (a
/// command-line option, say) may put that name in its place.
inline constexpr std::u16string_view EXTRAS_IN_HINTS = u"the opt-in extras";

/// One error an evaluation reported: its number and the piece of the host's text it is
/// about.
struct DiagnosticError {
  std::int16_t number = 0;
  /// [start, end) in UTF-16 code units of the Exp the host passed; end == start is a point.
  std::size_t start = 0;
  std::size_t end = 0;
  /// The first error of the evaluation: the one the error box shows.
  bool shown = false;
  /// What is wrong at the span, in English and in the words of the text, where the number's
  /// message leaves a person guessing ("round is not a function; ...", "division by zero");
  /// empty otherwise.
  std::u16string hint;

  friend bool operator==(const DiagnosticError&, const DiagnosticError&) = default;
};

/// Every error of one evaluation, in the order they were reported. The last one's number is
/// what ErrorNumber reads; the first is the one shown.
struct Diagnostic {
  std::vector<DiagnosticError> errors;
  /// The code part of the text the host passed (before folding, which keeps positions; up
  /// to its comment), that the spans point into.
  std::u16string text;

  /// No error was reported.
  bool empty() const noexcept { return errors.empty(); }
  /// The first error (the one shown); only when not empty().
  const DiagnosticError& first() const noexcept { return errors.front(); }
  /// The host's text of an error's span: the token a person should look at.
  std::u16string Token(const DiagnosticError& error) const {
    return text.substr(error.start, error.end - error.start);
  }

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

}  // namespace vandrelcalc
