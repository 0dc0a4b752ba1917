// The calculator's own account of an evaluation's first error, for a person: its number,
// the English message with the component's Chinese one, the text and a caret line under
// the error's span, lined up in terminal columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vandrelcalc/diagnostic.hpp"

namespace vandrelcalc::cli {

// Terminal columns of a character: 2 for East Asian wide and fullwidth ones, else 1.
int ColumnsOf(char32_t c) noexcept;

// For the first error of `diagnostic`, found in `text` (UTF-8, the text evaluated):
//   error 1: parentheses do not balance (括号不配对!)
//     2*(3+4
//       ^
// with, when the error has a hint, a line "hint: ..." after the first one;
// without a "\n" after the last line. TABs show as spaces and other control characters as
// their control pictures, so that the caret line keeps its columns. When columns is not 0
// and the text line is wider, it shows a window of the text around the error, with "…"
// at each end that is cut, so that the caret stays under the error on the terminal.
std::string FormatErrorGloss(const Diagnostic& diagnostic, std::string_view text,
                             std::size_t columns = 0);

}  // namespace vandrelcalc::cli
