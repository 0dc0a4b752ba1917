// FormatErrorGloss: the message lines, the text and its caret line.
#include "cli/error_gloss.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

constexpr std::string_view INDENT = "  ";
// Where the text line is cut to fit the terminal, one column wide.
constexpr std::u16string_view ELLIPSIS = u"\u2026";
constexpr std::size_t ELLIPSIS_COLUMNS = 1;
// Narrower terminals get the line whole: a window there would show too little to place
// the error.
constexpr std::size_t MIN_WINDOW_COLUMNS = 12;

// A character of the text line as shown, and the columns it takes from which on.
struct Cell {
  char32_t picture;
  std::size_t column;
  std::size_t columns;
};

// What a character shows as on the text line: TAB a space, another control character its
// control picture (U+2400 on), anything else itself.
char32_t Shown(char32_t c) noexcept {
  if (c == U'\t') return U' ';
  if (c < 0x20) return 0x2400 + c;
  if (c == 0x7F) return 0x2421;
  return c;
}

void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
    return;
  }
  c -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (c >> 10));
  out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

int ColumnsOf(char32_t c) noexcept {
  // The East Asian Wide and Fullwidth blocks.
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                    (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                    (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

std::string FormatErrorGloss(const Diagnostic& diagnostic, std::string_view text,
                             std::size_t columns) {
  const DiagnosticError& first = diagnostic.first();
  std::string gloss = "error " + std::to_string(first.number) + ": ";
  gloss += Utf16ToUtf8(ErrorMessage(first.number, MessageLanguage::English));
  gloss += " (";
  gloss += WithoutTrailingSpaces(Utf16ToUtf8(ErrorMessage(first.number, MessageLanguage::Chinese)));
  gloss += ")\n";
  if (!first.hint.empty()) gloss += "hint: " + Utf16ToUtf8(first.hint) + '\n';

  // The text line as cells, and the columns before and under the span.
  const std::u16string units = Utf8ToUtf16(text);
  std::vector<Cell> cells;
  std::size_t before = 0;
  std::size_t under = 0;
  std::size_t width = 0;
  for (std::size_t i = 0; i < units.size();) {
    char32_t c = units[i];
    std::size_t length = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      length = 2;
    }
    const char32_t picture = Shown(c);
    const auto cell_columns = static_cast<std::size_t>(ColumnsOf(picture));
    if (i < first.start) {
      before += cell_columns;
    } else if (i < first.end) {
      under += cell_columns;
    }
    cells.push_back({picture, width, cell_columns});
    width += cell_columns;
    i += length;
  }
  if (under == 0) under = 1;  // a point gets one caret

  // The window [from, to) of the line's columns; the whole line when it fits.
  const std::size_t line_columns = std::max(width, before + under);  // a caret may stand past the end
  std::size_t from = 0;
  std::size_t to = line_columns;
  const std::size_t room = columns > INDENT.size() ? columns - INDENT.size() : 0;
  if (columns != 0 && room >= MIN_WINDOW_COLUMNS && room < line_columns) {
    // The error about in the middle, or its start when the span alone is wider.
    const std::size_t shown_under = std::min(under, room - 2 * ELLIPSIS_COLUMNS);
    const std::size_t margin = (room - shown_under) / 2;
    from = before > margin ? before - margin : 0;
    from = std::min(from, to - room);
    to = from + room;
    if (from > 0) from += ELLIPSIS_COLUMNS;
    if (to < line_columns) to -= ELLIPSIS_COLUMNS;
  }

  std::u16string shown;
  std::size_t shown_before = 0;  // columns on the text line before the caret
  std::size_t shown_span = 0;    // and under it
  if (from > 0) {
    shown += ELLIPSIS;
    shown_before = ELLIPSIS_COLUMNS;
  }
  for (const Cell& cell : cells) {
    if (cell.column < from || cell.column + cell.columns > to) continue;  // a wide one cut
    AppendCodePoint(shown, cell.picture);
    if (cell.column < before) {
      shown_before += cell.columns;
    } else if (cell.column < before + under) {
      shown_span += cell.columns;
    }
  }
  if (to < line_columns) shown += ELLIPSIS;
  gloss += INDENT;
  gloss += Utf16ToUtf8(shown);
  gloss += '\n';
  gloss += INDENT;
  gloss.append(shown_before, ' ');
  gloss.append(shown_span == 0 ? 1 : shown_span, '^');
  return gloss;
}

}  // namespace vandrelcalc::cli
